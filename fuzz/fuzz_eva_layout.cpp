// Fuzz target: arbitrary layout texts laid out over a few fake windows in arbitrary client sizes;
// the cached grid must lay out as a fresh one does, and quote-free lines split at every comma.
#include "FuzzCheck.h"

#include "Quillon/config/EvaLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Records what the layout asks for instead of doing it. Size queries are answered from the
// registered rectangle, which MoveWindow leaves alone, so one layout's placements can't feed into
// the next.
class CFakeWindows : public IEvaWindows
{
public:
    struct Window
    {
        EvaRect rect;
        bool shown = false;
        bool moved = false;
        int x = 0, y = 0, width = 0, height = 0;
        // The placement: where a window was moved to this time; its size stays as registered.
        bool operator==(const Window& o) const
        {
            // Coordinates count only for a moved window, because Forget clears the flags and
            // leaves old numbers behind: after a pass that moved it to x 10, an unmoved window
            // still holds x 10.
            return shown == o.shown && moved == o.moved &&
                   (!moved || (x == o.x && y == o.y && width == o.width && height == o.height));
        }
    };

    std::vector<Window> windows;

    // A handle is the index plus one, so index 0 becomes handle 1 and no window has a null handle.
    // There is no range check here.
    Window& At(HWND handle) { return windows[reinterpret_cast<std::uintptr_t>(handle) - 1]; }
    static HWND Handle(size_t index) { return reinterpret_cast<HWND>(index + 1); }
    void Forget()
    {
        for (Window& w : windows) {
            w.shown = w.moved = false;
        }
    }

    EvaRect GetWindowRect(HWND handle) override { return At(handle).rect; }
    void ShowWindow(HWND handle, bool show) override { At(handle).shown = show; }
    void MoveWindow(HWND handle, int x, int y, int width, int height) override
    {
        // This must hold for negative client and window sizes too, since both come from signed
        // input numbers.
        Check(x >= 0 && y >= 0 && width >= 0 && height >= 0);
        Window& w = At(handle);
        w.moved = true;
        w.x = x;
        w.y = y;
        w.width = width;
        w.height = height;
    }
};

// LayOut names indexes 4 and 5, the repeated and the empty name, so reordering this list means
// changing it there.
const char* const kNames[] = {"a", "b", "c", "vehlabel", "a", ""};
constexpr size_t kWindows = sizeof(kNames) / sizeof(kNames[0]);

struct Reader
{
    const uint8_t* data;
    size_t size;
    // Gives 0 once fewer than two bytes are left, and leaves an odd last byte unread. A 9-byte
    // input fills the four client sizes, makes every window size 0 and keeps one byte as layout
    // text.
    int Next16()
    {
        int16_t value = 0;
        if (size >= 2) {
            std::memcpy(&value, data, 2);
            data += 2;
            size -= 2;
        }
        return value;
    }
};

// A line without quotes is its comma-separated pieces, blanks trimmed, less an empty last piece.
void CheckQuoteFreeLine(const std::string& line, const EvaLayoutRow& cells)
{
    if (line.find('"') != std::string::npos) {
        return;
    }
    auto trim = [](std::string text) {
        const size_t first = text.find_first_not_of(" \t");
        // Blank text has to return here, as substr would throw on npos.
        return first == std::string::npos
                   ? std::string()
                   : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    };
    EvaLayoutRow pieces;
    if (!line.empty()) {
        // Trimming comes before splitting, so "a, " ends in its comma and gives just "a". An empty
        // line has no cells, but a line of blanks has one empty cell.
        const std::string trimmed = trim(line);
        size_t start = 0;
        for (;;) {
            const size_t comma = trimmed.find(',', start);
            pieces.push_back(trim(trimmed.substr(start, comma - start)));
            if (comma == std::string::npos) {
                break;
            }
            start = comma + 1;
            if (start == trimmed.size()) {
                break;
            }
        }
    }
    Check(pieces == cells);
}

std::vector<CFakeWindows::Window> LayOut(CFakeWindows& fake, CEvaLayout& layout, int width,
                                         int height)
{
    // Without this, marks from the previous layout would pass for this one's.
    fake.Forget();
    Check(layout.DoLayout(width, height) == static_cast<int>(kWindows));
    // The second window of a name and the unnamed one are never placed.
    Check(!fake.windows[4].shown && !fake.windows[5].shown);
    for (const auto& w : fake.windows) {
        Check(w.shown || !w.moved);
    }
    return fake.windows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader reader{data, size};
    const int width1 = reader.Next16();
    const int height1 = reader.Next16();
    const int width2 = reader.Next16();
    const int height2 = reader.Next16();
    CFakeWindows fake;
    for (size_t i = 0; i < kWindows; ++i) {
        CFakeWindows::Window window;
        // Braces evaluate left to right, so the input bytes map to the same fields on any
        // compiler.
        window.rect = EvaRect{100, 100, 100 + reader.Next16(), 100 + reader.Next16()};
        fake.windows.push_back(window);
    }

    EvaNamedLayout text("fuzz");
    const std::string rest(reinterpret_cast<const char*>(reader.data), reader.size);
    size_t start = 0;
    // The <= lets text that is empty or ends in a newline add a last empty row.
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find('\n', start), rest.size());
        const std::string raw = rest.substr(start, end - start);
        const std::string line(raw.c_str()); // what a C text of it holds
        EvaLayoutRow cells = ParseCsvLine(line.c_str());
        CheckQuoteFreeLine(line, cells);
        text.AddRow(std::move(cells));
        start = end + 1;
    }

    CEvaLayout cached(fake);
    for (size_t i = 0; i < kWindows; ++i) {
        cached.AddComponent(CFakeWindows::Handle(i), kNames[i]);
    }
    cached.SetLayout(text);
    // Going to a second size and back shows whether anything kept from either layout leaks into
    // the result.
    const auto first = LayOut(fake, cached, width1, height1);
    LayOut(fake, cached, width2, height2);
    Check(LayOut(fake, cached, width1, height1) == first);

    CEvaLayout fresh(fake);
    for (size_t i = 0; i < kWindows; ++i) {
        fresh.AddComponent(CFakeWindows::Handle(i), kNames[i]);
    }
    fresh.SetLayout(text);
    Check(LayOut(fake, fresh, width1, height1) == first);
    return 0;
}
