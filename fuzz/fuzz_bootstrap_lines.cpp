// Fuzz target: the bootloader console flasher's handling of the device's status lines. The first
// byte gives the size of the reads the bytes after it arrive in; however they are split, the
// lines must report the same, and only what the device's texts allow.
#include "FuzzCheck.h"

#include "Quillon/protocols/BootstrapFlash.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Stages as they are, progress as 1000 + percent.
class CRecorder : public IBootstrapFlashUser
{
public:
    void OnStage(int stage) override { events.push_back(stage); }
    void OnUploadProgress(int, int) override { std::abort(); }
    void OnProgrammingProgress(int percent) override { events.push_back(1000 + percent); }
    void OnFailed(FlashFailure) override { std::abort(); }

    std::vector<int> events;
};

using Verdict = CBootstrapStatusLines::Verdict;

// Feeds `bytes` in reads of `readSize` until a verdict, as the flasher does.
Verdict Feed(std::string_view bytes, size_t readSize, CRecorder& recorder)
{
    CBootstrapStatusLines lines(&recorder);
    Verdict verdict = Verdict::Continue;
    for (size_t at = 0; at < bytes.size() && verdict == Verdict::Continue; at += readSize) {
        const size_t n = std::min(readSize, bytes.size() - at);
        verdict = lines.Take(reinterpret_cast<const BYTE*>(bytes.data() + at), static_cast<int>(n));
    }
    return verdict;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    // 1 to 100 bytes a read, as the flasher's buffer takes them.
    const size_t readSize = 1 + data[0] % 100;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    CRecorder whole;
    const Verdict once = Feed(bytes, bytes.size() + 1, whole);
    CRecorder split;
    const Verdict inReads = Feed(bytes, readSize, split);
    Check(once == inReads && whole.events == split.events);

    // What a line reports must be in the bytes, read without the CRs that lines drop.
    std::string text(bytes);
    std::erase(text, '\r');
    const auto said = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    for (size_t i = 0; i < whole.events.size(); ++i) {
        const int e = whole.events[i];
        if (e > 1000) {
            Check(e % 10 == 0 && e <= 1100 && said("PROGRESS "));
        } else if (e == kFlashStageSucceeded) {
            Check(once == Verdict::Succeeded && i + 1 == whole.events.size() && said("OK"));
        } else {
            Check((e == kFlashStageOpening && said("OPENING")) ||
                  (e == kFlashStageMd5Check && said("MD5 CHECK")) ||
                  (e == kFlashStageProgramming && said("PROGRAMMING")));
        }
    }
    Check(once != Verdict::Succeeded ||
          (!whole.events.empty() && whole.events.back() == kFlashStageSucceeded));
    Check(once != Verdict::Failed || said("ERROR"));
    return 0;
}
