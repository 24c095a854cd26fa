// The comma-separated line reader of the layout texts: fields, quotes and blanks.
#pragma once

#include <string>
#include <vector>

// One line's cells (8-bit text).
using EvaLayoutRow = std::vector<std::string>;

// Cuts fields off the front of a text, always at commas.
class CCsvTokenizer
{
public:
    explicit CCsvTokenizer(const char* text) : m_rest(text != nullptr ? text : "") {}

    bool HasMore() const { return !m_rest.empty(); }
    // The next field, unquoted; what follows it remains. Blanks (spaces, tabs) around a field go,
    // blanks inside quotes stay, and a doubled quote inside quotes neither ends the field nor
    // stays doubled.
    std::string NextField();

private:
    std::string m_rest;
    char m_separator = ',';
};

// The cells of one line: a comma at the end adds no empty cell, two commas in a row do; a line
// of blanks is one empty cell, an empty line none.
EvaLayoutRow ParseCsvLine(const char* text);
// Empties `row`, then appends fields while text remains.
void SplitCsvLine(CCsvTokenizer& tokenizer, EvaLayoutRow& row);
// Blanks off both ends; then, for two characters or more, one leading and one trailing quote
// off and every doubled quote made one.
std::string UnquoteCsvField(std::string field);
