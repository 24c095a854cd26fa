// Small text helpers shared by the settings readers of the stand-in libraries and the device.
#pragma once

#include <charconv>
#include <string_view>
#include <vector>

namespace settingstext {

// `s` without blanks, tabs, CR and LF at both ends.
inline std::string_view Trim(std::string_view s)
{
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The trimmed parts of `s` between any of `separators` (an empty `s` gives one empty part).
inline std::vector<std::string_view> Split(std::string_view s, std::string_view separators)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find_first_of(separators, start);
        parts.push_back(Trim(s.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A whole decimal number of 0 or more; false for anything else.
inline bool ParseCount(std::string_view text, long long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "major.minor.build", each a number from 0 to 255, into `major`, `minor` and `build`.
template <class Byte>
bool ParseVersion(std::string_view text, Byte& major, Byte& minor, Byte& build)
{
    const std::vector<std::string_view> parts = Split(text, ".");
    long long v[3] = {};
    if (parts.size() != 3) {
        return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        if (!ParseCount(parts[i], v[i]) || v[i] > 255) {
            return false;
        }
    }
    major = static_cast<Byte>(v[0]);
    minor = static_cast<Byte>(v[1]);
    build = static_cast<Byte>(v[2]);
    return true;
}

// Calls `parse` for each part of "a:b:c" in turn; false as soon as one part is refused.
template <class Parse>
bool ForEachOption(std::string_view options, Parse&& parse)
{
    while (!options.empty()) {
        const size_t colon = options.find(':');
        if (!parse(options.substr(0, colon))) {
            return false;
        }
        options = colon == std::string_view::npos ? std::string_view() : options.substr(colon + 1);
    }
    return true;
}

} // namespace settingstext
