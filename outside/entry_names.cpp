// Entry name safety, the compared form of names, and wildcard selection.

#include "outside/entry_names.h"

#include "common/letter_case.h"

#include <array>

namespace pellion::archive {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}

bool isForbiddenCharacter(char16_t c)
{
    // Values below 0x20 are control characters. ":" also refuses drive letters such as "C:"
    // anywhere in a name.
    return c < 0x20 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// CON, PRN, AUX, NUL, the console's CONIN$ and CONOUT$, COM1..9 and LPT1..9
// name devices on Windows whatever the extension ("nul.txt" too) and with
// trailing blanks before it; Windows also reads the superscript digits
// ¹ ² ³ as port numbers ("COM¹").
bool isDeviceName(std::u16string_view part)
{
    // Only the text before the first "." counts, with trailing blanks cut: "nul .txt" gives "nul"
    // and "com1.tar.gz" gives "com1".
    auto base = part.substr(0, part.find(u'.'));
    while (!base.empty() && base.back() == u' ')
        base.remove_suffix(1);
    static constexpr std::array<std::u16string_view, 6> plain = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$",
                                                                 u"CONOUT$"};
    for (const auto device : plain) {
        if (equalsAsciiNoCase(base, device))
            return true;
    }
    // Numbered devices are exactly three letters and one port digit, so "COM10" and "COM0" pass.
    if (base.size() != 4)
        return false;
    const char16_t port = base[3];
    if ((port < u'1' || port > u'9') && port != u'\u00B9' && port != u'\u00B2' && port != u'\u00B3')
        return false;
    const auto stem = base.substr(0, 3);
    return equalsAsciiNoCase(stem, u"COM") || equalsAsciiNoCase(stem, u"LPT");
}

bool isSafePart(std::u16string_view part)
{
    for (const char16_t c : part) {
        if (isForbiddenCharacter(c))
            return false;
    }
    // part is never empty here because splitParts drops empty parts. Refusing a trailing "." also
    // refuses ".." and "...".
    return part.back() != u'.' && part.back() != u' ' && !isDeviceName(part);
}

std::vector<std::u16string_view> splitParts(std::u16string_view name)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // Runs up to size inclusive so the last part is flushed. Empty parts from "a//b" or a trailing
    // "/" are dropped.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || isSeparator(name[i])) {
            if (i > start)
                parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool sameCharacter(char16_t patternChar, char16_t textChar)
{
    if (isSeparator(patternChar))
        return isSeparator(textChar);
    return toUpper(patternChar) == toUpper(textChar);
}

}  // namespace

std::optional<std::vector<std::u16string>> safeNameParts(std::u16string_view name)
{
    // A leading separator marks an absolute path.
    if (name.empty() || isSeparator(name.front()))
        return std::nullopt;
    std::vector<std::u16string> parts;
    for (const auto part : splitParts(name)) {
        if (part == u".")
            continue;
        if (!isSafePart(part))
            return std::nullopt;
        parts.emplace_back(part);
    }
    // A name made only of "." parts and separators leaves nothing to write.
    if (parts.empty())
        return std::nullopt;
    return parts;
}

// Unlike safeNameParts this keeps "." and ".." and letter case; it only joins the non-empty parts
// with "/".
std::u16string comparableName(std::u16string_view name)
{
    std::u16string result;
    for (const auto part : splitParts(name)) {
        if (!result.empty())
            result += u'/';
        result += part;
    }
    return result;
}

bool wildcardMatch(std::u16string_view pattern, std::u16string_view text)
{
    // Greedy scan that backtracks only to the last "*": linear in practice and
    // never recursive, so hostile patterns cannot exhaust the stack.
    size_t p = 0;
    size_t t = 0;
    size_t starAt = std::u16string_view::npos;
    size_t resumeAt = 0;
    // Trace of "*.txt" against "a.txt": "*" sets starAt 0 and resumeAt 0. Then "." fails against
    // "a", so the scan restarts after the star at t 1, where ".txt" matches to the end.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameCharacter(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (starAt != std::u16string_view::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a". An empty pattern matches only
    // empty text.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool patternSelects(std::u16string_view pattern, std::u16string_view name)
{
    const auto cleanPattern = comparableName(pattern);
    const auto cleanName = comparableName(name);
    if (cleanPattern.empty())
        return false;
    // A pattern without "/" is tried on each part alone: "*.txt" selects "docs/a.txt", and "docs"
    // selects everything below "docs".
    if (cleanPattern.find(u'/') == std::u16string::npos) {
        for (const auto part : splitParts(cleanName)) {
            if (wildcardMatch(cleanPattern, part))
                return true;
        }
        return false;
    }
    for (size_t end = 0; end <= cleanName.size(); ++end) {
        if ((end == cleanName.size() || cleanName[end] == u'/') &&
            wildcardMatch(cleanPattern, std::u16string_view(cleanName).substr(0, end)))
            return true;
    }
    return false;
}

}  // namespace pellion::archive
