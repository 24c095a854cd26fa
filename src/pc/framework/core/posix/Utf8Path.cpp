// Wide paths to UTF-8 for the POSIX file system calls.
#include "framework/core/posix/Utf8Path.h"

namespace {

// Turns a wide path into UTF-8 one code point at a time: WidePathToUtf8 reads the units and joins
// surrogate pairs, then this function writes one to four bytes depending on the size of the value.
// A null path gives an empty string.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string WidePathToUtf8(const wchar_t* path)
{
    std::string utf8;
    for (const wchar_t* p = path; p != nullptr && *p != 0; ++p) {
        char32_t cp = static_cast<char32_t>(*p);
        // A path built from UTF-16 units keeps its meaning here.
        if (cp >= 0xD800 && cp < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            // The pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0
            // 9F 98 80.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(p[1]) - 0xDC00);
            ++p;
        }
        AppendUtf8(utf8, cp);
    }
    return utf8;
}
