// The layout texts' line reader: lines against cells.
#include "Quillon/config/CsvTokenizer.h"

#include <gtest/gtest.h>

// Pins the comma-line parser with a table that pairs raw lines with expected cells, then calls its
// two helpers directly. ParseCsvLine turns a line into a row, SplitCsvLine fills a caller's row
// from a tokenizer, and UnquoteCsvField cleans a single field. The cases fix blanks, commas at the
// end, doubled quotes and quotes that never close.
TEST(CsvTokenizerTest, LinesGiveTheseCells)
{
    const struct
    {
        const char* line;
        EvaLayoutRow cells;
    } cases[] = {
        {" EvaLayout, 10, 10, 5, 5", {"EvaLayout", "10", "10", "5", "5"}},
        {"  30,           ,            ", {"30", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a"}}, // a comma at the end adds no cell
        {"a, \t", {"a"}},
        {"a, ,", {"a", ""}},
        {",a", {"", "a"}},
        {"   ", {""}},
        {"", {}},
        {"\ta\t,\tb\t", {"a", "b"}},
        {"\"x, y\"", {"x, y"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\" padded \" , next", {" padded ", "next"}},
        {"\"a\"\"b\",c", {"a\"b", "c"}},
        {"\"\"\"\"", {"\""}},
        {"\"\"", {""}},
        {"\"", {"\""}}, // one character stays as it is
        {"\"open, never closed", {"open, never closed"}},
        {"\"q\"tail, z", {"q", "tail", "z"}},
        {"x\"y,z\", w", {"x\"y,z", "w"}}, // a quote before the first comma starts a quoted field
        {"\xE9t\xE9, \xFF", {"\xE9t\xE9", "\xFF"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cells, ParseCsvLine(c.line)) << "line [" << c.line << "]";
    }
    // A null line gives the same empty row as an empty string, so callers need no check of their
    // own.
    EXPECT_EQ(EvaLayoutRow{}, ParseCsvLine(nullptr));
}

TEST(CsvTokenizerTest, SplitEmptiesTheRowFirstAndUnquoteTakesOneQuoteEachSide)
{
    CCsvTokenizer tokenizer("a, b");
    // The old cell must be gone after the split, which shows that the row is replaced and not
    // appended to.
    EvaLayoutRow row{"stale"};
    SplitCsvLine(tokenizer, row);
    EXPECT_EQ((EvaLayoutRow{"a", "b"}), row);
    EXPECT_FALSE(tokenizer.HasMore());

    EXPECT_EQ("x", UnquoteCsvField("  \"x\"\t"));
    // One quote goes from each side, so two on each side leave one on each side.
    EXPECT_EQ("\"x\"", UnquoteCsvField("\"\"x\"\""));
    EXPECT_EQ("x", UnquoteCsvField("x\""));
    EXPECT_EQ("x", UnquoteCsvField("\"x"));
    EXPECT_EQ("\"", UnquoteCsvField(" \" "));
}
