// The word-wrap under the HTML text control: measured words onto lines of a given width.
#pragma once

#include <cstddef>
#include <vector>

// A word as measured (in pixels, say), or a forced line break.
struct WrapItem
{
    int width = 0;          // of the word
    int blank = 0;          // of the blank between it and a word before it on its line
    bool lineBreak = false; // a break: no word
};

// A word on a line: its index among the items and its left edge.
struct WrapPlace
{
    size_t item = 0;
    int x = 0;

    bool operator==(const WrapPlace&) const = default;
};

// The lines, top to bottom: a word goes after the one before, past a blank, when it ends within
// `width`, else it starts the next line, where it stands even when it is wider than that. A break
// ends its line; one on an empty line leaves that line empty, and nothing follows a last break.
std::vector<std::vector<WrapPlace>> WrapWords(const std::vector<WrapItem>& items, int width);
