// Splitting, path parts and replacement.

#include "engine/commands/text_parts.h"

#include <algorithm>

#include "common/letter_case.h"
#include "common/numbers.h"

namespace pellion {

namespace {

// 1-based start of the first (or last) occurrence; 0 when there is none.
size_t occurrence(std::u16string_view text, std::u16string_view part, bool last)
{
    // An empty part counts as not found, so splitting on "" acts as if no delimiter is present.
    if (part.empty() || part.size() > text.size())
        return 0;
    // Adding 1 makes the 0-based index a 1-based position, which leaves 0 free to mean not found.
    const size_t at = last ? text.rfind(part) : text.find(part);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

// Characters from..to (1-based, inclusive) of text, clipped.
std::u16string slice(std::u16string_view text, int64_t from, int64_t to)
{
    // Example: slice("abcdef", 0, 10) clips to 1..6 and gives the whole text, while
    // slice("abcdef", 4, 3) gives an empty text.
    if (from < 1)
        from = 1;
    if (to > static_cast<int64_t>(text.size()))
        to = static_cast<int64_t>(text.size());
    if (to < from)
        return {};
    return std::u16string(text.substr(static_cast<size_t>(from - 1), static_cast<size_t>(to - from + 1)));
}

}  // namespace

std::pair<std::u16string, std::u16string> splitText(std::u16string_view source, std::u16string_view delimiter,
                                                    int64_t mode, bool anyCase)
{
    const int64_t length = static_cast<int64_t>(source.size());
    std::u16string searchedSource;
    std::u16string searchedDelimiter;
    // Searching happens in the lowered copies, but the parts are cut from the original source, so
    // its letter case is kept.
    if (anyCase) {
        searchedSource = lowerCase(source);
        searchedDelimiter = lowerCase(delimiter);
    } else {
        searchedSource = source;
        searchedDelimiter = delimiter;
    }
    int64_t position = 0;
    int64_t offset = 0;
    int64_t delimiterLength = 1;
    switch (mode) {
    // Mode 0 splits at the first delimiter: "a,b,c" with "," gives "a" and "b,c". When the
    // delimiter is not found, the whole source becomes the first part and the second is empty.
    case 0:
        position = static_cast<int64_t>(occurrence(searchedSource, searchedDelimiter, false));
        offset = 1;
        delimiterLength = static_cast<int64_t>(delimiter.size());
        if (position == 0)
            position = length + 1;
        break;
    // Mode 1 splits at the last delimiter: "a,b,c" with "," gives "a,b" and "c". When the
    // delimiter is not found, the first part is empty and the whole source becomes the second.
    case 1:
        position = static_cast<int64_t>(occurrence(searchedSource, searchedDelimiter, true));
        offset = 1;
        delimiterLength = static_cast<int64_t>(delimiter.size());
        if (position == 0) {
            position = 1;
            delimiterLength = 0;
        }
        break;
    case 2:
    case 3: {
        auto count = parseInt64(delimiter);
        // A count that is not an integer gives two empty parts.
        if (!count)
            return {};
        // Counts beyond the source cut as the nearest count that still
        // lies outside it, so the arithmetic below cannot overflow.
        *count = std::clamp<int64_t>(*count, -1, length + 1);
        // Mode 2 cuts after count characters: "abcdef" with 2 gives "ab" and "cdef". A count of 0
        // gives "" and the whole source.
        if (mode == 2) {
            position = *count;
            if (*count == 0) {
                position = 1;
                offset = 1;
                delimiterLength = -1;
            }
        } else {
            // Mode 3 keeps count characters at the end: "abcdef" with 2 gives "abcd" and "ef", and
            // a count of 0 gives the whole source and "".
            position = length - *count;
        }
        break;
    }
    default:
        // Any other mode gives two empty parts.
        return {};
    }
    if (position == 0)
        return {};
    // The delimiter lies between the two slices and appears in neither part.
    return {slice(source, 1, position - offset), slice(source, position + delimiterLength, length)};
}

std::u16string trimmed(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Every unit up to U+0020 counts as blank, so tabs, line breaks and other control characters
    // are trimmed too.
    while (begin < end && text[begin] <= u' ')
        ++begin;
    while (end > begin && text[end - 1] <= u' ')
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

std::u16string drivePart(std::u16string_view path)
{
    // Only the colon is checked, not the letter: "C:\x" gives "C:".
    if (path.size() >= 2 && path[1] == u':')
        return std::u16string(path.substr(0, 2));
    if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
        // "\\server\share": up to the separator after the share.
        const size_t server = path.find(u'\\', 2);
        // A UNC path needs a server name and a separator after it, so "\\\x" and "\\server" both
        // give an empty result.
        if (server == std::u16string_view::npos || server == 2)
            return {};
        const size_t share = path.find(u'\\', server + 1);
        // An empty share name, as in "\\srv\\x", gives an empty result.
        if (share == server + 1)
            return {};
        // With no separator after the share, find returns npos and substr keeps the whole path:
        // "\\srv\share" gives itself, while "\\srv\share\a" gives "\\srv\share".
        return std::u16string(path.substr(0, share));
    }
    return {};
}

namespace {

// Folder results end in "\". A folder split off at a drive's ":" (the parent
// of "C:\app.exe", or the folder of "C:") becomes "C:\", the drive's root.
std::u16string asFolder(std::u16string_view folder)
{
    std::u16string out(folder);
    if (!out.empty() && out.back() == u':')
        out.push_back(u'\\');
    return out;
}

}  // namespace

std::u16string extractPathPart(std::u16string_view path, int64_t code)
{
    // The last "\" or ":" ends the folder part: "C:\dir\app.exe" splits into "C:\dir\" and
    // "app.exe", and "C:app.exe" splits into "C:" and "app.exe".
    const size_t separator = path.find_last_of(u"\\:");
    const std::u16string_view folder = separator == std::u16string_view::npos ? std::u16string_view()
                                                                                : path.substr(0, separator + 1);
    const std::u16string_view fileName = path.substr(folder.size());
    // Only the file name's last dot counts, so "a.tar.gz" has base "a.tar" and extension "gz"; a
    // name without a dot has no extension.
    const size_t dot = fileName.rfind(u'.');
    switch (code) {
    case 0:
        return std::u16string(fileName);
    case 1:
        return std::u16string(dot == std::u16string_view::npos ? fileName : fileName.substr(0, dot));
    case 2:
        return dot == std::u16string_view::npos ? std::u16string() : std::u16string(fileName.substr(dot + 1));
    case 3:
        return asFolder(folder);
    // Example: "C:\dir\sub\f" gives "C:\dir\", "C:\f" gives "C:\" through asFolder, and "dir\f"
    // gives an empty result.
    case 4: {
        if (folder.empty())
            return {};
        const std::u16string_view withoutSeparator = folder.substr(0, folder.size() - 1);
        const size_t parent = withoutSeparator.find_last_of(u"\\:");
        return parent == std::u16string_view::npos ? std::u16string()
                                                   : asFolder(withoutSeparator.substr(0, parent + 1));
    }
    case 5: {
        // Example: "C:x" gives "C:\", and "\\srv\share\a" gives "\\srv\share\".
        const std::u16string drive = drivePart(path);
        return drive.empty() ? drive : drive + u"\\";
    }
    case 6: {
        std::u16string out;
        // Scanning left to right, each pair of backslashes becomes one: "\\srv" becomes "\srv",
        // and three backslashes become two.
        for (size_t i = 0; i < path.size(); ++i) {
            out.push_back(path[i]);
            if (path[i] == u'\\' && i + 1 < path.size() && path[i + 1] == u'\\')
                ++i;
        }
        return out;
    }
    default:
        // Unknown codes return the path unchanged.
        return std::u16string(path);
    }
}

std::u16string replaceText(std::u16string_view value, std::u16string_view find, std::u16string_view replacement,
                           bool anyCase, bool everyOccurrence)
{
    // An empty search text would match everywhere, so the value comes back as it is.
    if (find.empty())
        return std::u16string(value);
    const std::u16string searched = anyCase ? lowerCase(value) : std::u16string(value);
    const std::u16string wanted = anyCase ? lowerCase(find) : std::u16string(find);
    std::u16string out;
    size_t from = 0;
    // from moves past each match, so inserted text is never searched again. Example: replacing
    // "aa" in "aaa" everywhere makes one replacement and keeps the final "a".
    while (from <= value.size()) {
        const size_t at = searched.find(wanted, from);
        if (at == std::u16string::npos)
            break;
        out.append(value.substr(from, at - from));
        out.append(replacement);
        from = at + wanted.size();
        if (!everyOccurrence)
            break;
    }
    // Appends the text after the last match, or the whole value when nothing matched.
    out.append(value.substr(std::min(from, value.size())));
    return out;
}

std::u16string markLineBreaks(std::u16string_view text)
{
    // Only CR LF pairs become $NEWLINE$, and a lone CR or LF stays as it is.
    return replaceText(text, u"\r\n", u"$NEWLINE$", false, true);
}

}  // namespace pellion
