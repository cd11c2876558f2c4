// Splitting a UTF-8 text file into lines.

#include "common/text_lines.h"

#include "common/text.h"

namespace pellion {

std::vector<std::u16string> utf8Lines(std::string_view fileText)
{
    std::u16string text = toUtf16(fileText);
    // Every leading byte-order mark goes: a file that got a second one (an
    // editor adding its own) would otherwise carry it into its first line.
    const size_t start = text.find_first_not_of(u'\uFEFF');
    text.erase(0, start == std::u16string::npos ? text.size() : start);
    std::vector<std::u16string> lines;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.push_back(text.substr(lineStart, i - lineStart));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lineStart = i + 1;
        }
    }
    if (lineStart < text.size())
        lines.push_back(text.substr(lineStart));
    return lines;
}

}  // namespace pellion
