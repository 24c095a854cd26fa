// The word-wrap under the HTML text control: a pure function of the measured widths.
#include "kits/text/WordWrap.h"

#include <utility>

std::vector<std::vector<WrapPlace>> WrapWords(const std::vector<WrapItem>& items, int width)
{
    std::vector<std::vector<WrapPlace>> lines;
    std::vector<WrapPlace> line;
    for (size_t i = 0; i < items.size(); ++i) {
        const WrapItem& item = items[i];
        if (item.lineBreak) {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        int x = 0;
        if (!line.empty()) {
            const int end = line.back().x + items[line.back().item].width;
            if (end + item.blank + item.width > width) {
                lines.push_back(std::move(line));
                line.clear();
            } else {
                x = end + item.blank;
            }
        }
        line.push_back(WrapPlace{i, x});
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}
