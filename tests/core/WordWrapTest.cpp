// Tests of the word-wrap under the HTML text control: where words and breaks put lines and words.
#include "kits/text/WordWrap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<std::vector<WrapPlace>>;

// The third member marks a break, which takes an item number but gets no place of its own; words
// leave it out.
constexpr WrapItem kBreak{0, 0, true};

struct WrapCase
{
    const char* name;
    std::vector<WrapItem> items; // words as {width, blank}
    int width;
    Lines lines; // places as {item, x}
};

// A word's blank lies before it and is dropped at the start of a line. In the second case the
// words start at 0, 0 + 10 + 5 = 15 and 15 + 20 + 6 = 41. At width 100, 40 + 10 + 50 = 100 still
// fits, while 40 + 10 + 51 = 101 wraps, and the word after it starts at 51 + 3 = 54.
const WrapCase kCases[] = {
    {"nothing", {}, 100, {}},
    {"words that fit share a line past their blanks",
     {{10, 4}, {20, 5}, {30, 6}},
     100,
     {{{0, 0}, {1, 15}, {2, 41}}}},
    {"a word that ends exactly at the width stays", {{40, 4}, {50, 10}}, 100, {{{0, 0}, {1, 50}}}},
    {"one more and it starts the next line, without its blank",
     {{40, 4}, {51, 10}, {5, 3}},
     100,
     {{{0, 0}}, {{1, 0}, {2, 54}}}},
    {"each word's own blank counts, not the one of the word before",
     {{40, 50}, {50, 10}},
     100,
     {{{0, 0}, {1, 50}}}},
    {"a word wider than the line stands alone on its own line",
     {{10, 4}, {150, 4}, {10, 4}},
     100,
     {{{0, 0}}, {{1, 0}}, {{2, 0}}}},
    {"a wide first word stays on the first line", {{150, 4}}, 100, {{{0, 0}}}},
    {"at width zero every word has a line", {{1, 1}, {1, 1}}, 0, {{{0, 0}}, {{1, 0}}}},
    {"a break ends the line and the next one starts at the left",
     {{10, 4}, kBreak, {20, 4}},
     100,
     {{{0, 0}}, {{2, 0}}}},
    {"breaks in a row and a first break leave empty lines",
     {kBreak, {10, 4}, kBreak, kBreak, {20, 4}},
     100,
     {{}, {{1, 0}}, {}, {{4, 0}}}},
    {"nothing follows a last break", {{10, 4}, kBreak}, 100, {{{0, 0}}}},
    {"a lone break is one empty line", {kBreak}, 100, {{}}},
};

TEST(WordWrapTest, PlacesWordsAndBreaksOnLines)
{
    for (const WrapCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapWords(c.items, c.width), c.lines);
    }
}

} // namespace
