// The comma-separated line reader of the layout texts.
#include "Quillon/config/CsvTokenizer.h"

namespace {

// Cuts one line of text into cells from the front. The line splitter keeps asking the tokenizer
// for a field, and each call removes that field and its comma from the remaining text, then passes
// the raw piece through the unquoting step. Calls therefore depend on the order in which they are
// made, and text already taken cannot be read again.
void TrimBlanks(std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    // The tail goes first because cutting it leaves the index in `first` valid.
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, first);
}

} // namespace

std::string CCsvTokenizer::NextField()
{
    TrimBlanks(m_rest);
    const std::size_t comma = m_rest.find(m_separator);
    const std::size_t open = m_rest.find('"');
    std::string field;
    // With `"a,""b""",c` the search skips the pairs at 3 and 6 and stops at 8, so the field
    // becomes `a,"b"` and `c` remains.
    if (open != std::string::npos && open < comma) {
        // Quoted: the field runs to the first quote after the opening one that is not one of a
        // doubled pair, or to the end.
        std::size_t close = m_rest.find('"', open + 1);
        while (close != std::string::npos && close + 1 < m_rest.size() &&
               m_rest[close + 1] == '"') {
            close = m_rest.find('"', close + 2);
        }
        if (close == std::string::npos) {
            field.swap(m_rest);
        } else {
            field = m_rest.substr(0, close + 1);
            m_rest.erase(0, close + 1);
            TrimBlanks(m_rest);
            if (!m_rest.empty() && m_rest[0] == m_separator) {
                m_rest.erase(0, 1);
            }
        }
    } else if (comma == std::string::npos) {
        field.swap(m_rest);
    } else {
        field = m_rest.substr(0, comma);
        m_rest.erase(0, comma + 1);
    }
    return UnquoteCsvField(std::move(field));
}

std::string UnquoteCsvField(std::string field)
{
    TrimBlanks(field);
    if (field.size() < 2) {
        return field;
    }
    if (field.front() == '"') {
        field.erase(0, 1);
    }
    if (!field.empty() && field.back() == '"') {
        field.pop_back();
    }
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        out += field[i];
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') {
            ++i;
        }
    }
    return out;
}

void SplitCsvLine(CCsvTokenizer& tokenizer, EvaLayoutRow& row)
{
    row.clear();
    // Ends because each call on non-empty text removes at least one character.
    while (tokenizer.HasMore()) {
        row.push_back(tokenizer.NextField());
    }
}

EvaLayoutRow ParseCsvLine(const char* text)
{
    CCsvTokenizer tokenizer(text);
    EvaLayoutRow row;
    SplitCsvLine(tokenizer, row);
    return row;
}
