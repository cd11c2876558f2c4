// Parsing the readable pack source. Errors name the file and line so an
// author can find them; duplicate lookup texts and well-known sources are
// refused because only the first of them could ever be used.

#include "pack_source.h"

#include <cstdio>
#include <set>
#include <vector>

#include "common/numbers.h"
#include "common/text.h"
#include "wizard/ansi_code_page.h"
#include "wizard/language_table.h"

namespace pellion {

namespace {

// Carries one finished message, already prefixed with file and line, from any depth of the parsers
// up to parsePackSource, which turns it into the returned error; nothing else in this file catches
// it.
struct SourceError {
    std::string message;
};

// Strips only spaces and tabs from both ends; setting names and values are trimmed, but entry text
// after ">" or "=" never is.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Rows are counted from zero inside the parsers and shown from one, so row 0 gives "pack.txt:1: ".
std::string where(std::string_view file, size_t row)
{
    return std::string(file) + ":" + std::to_string(row + 1) + ": ";
}

// A "#" counts only in the first column: "  # note" is not ignored, and in an entry file it fails
// as a line with no known marker.
bool ignored(std::string_view line)
{
    return trimmed(line).empty() || line.front() == '#';
}

std::optional<int32_t> number(std::string_view text)
{
    return parseInt32(toUtf16(text));
}

// Splits each remaining line at its first "=", so a value may itself contain "="; each name may
// appear once and unknown names are refused. The name and extension checks after the loop run
// whether or not those lines were given, so their errors carry no line number.
void parseSettings(std::string_view bytes, PackSource& pack)
{
    constexpr std::string_view file = "pack.txt";
    const ProjectList lines = ProjectList::fromBytes(std::string(bytes));
    // Holds trimmed names, so "name=x" and " name = y" count as the same setting given twice.
    std::set<std::string> seen;
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::string_view line = lines.line(row);
        if (ignored(line))
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            throw SourceError{where(file, row) + "expected \"name = value\""};
        const std::string name(trimmed(line.substr(0, equals)));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (!seen.insert(name).second)
            throw SourceError{where(file, row) + "\"" + name + "\" is given twice"};
        if (name == "name") {
            pack.name = toUtf16(value);
        } else if (name == "extension") {
            pack.extension = toUtf16(value);
        } else if (name == "format") {
            const auto format = number(value);
            if (!format || (*format != 3 && *format != 4))
                throw SourceError{where(file, row) + "the format is 3 or 4"};
            pack.format = *format;
        } else if (name == "version") {
            // Example "1.20.3": first is 1 and second is 4, so major is "1", minor is the two
            // characters "20" between the dots, and build is "3". "1.2" finds no second dot and is
            // refused before any number is read; the build takes all text after the second dot.
            const size_t first = value.find('.');
            const size_t second = first == std::string_view::npos ? first : value.find('.', first + 1);
            if (second == std::string_view::npos)
                throw SourceError{where(file, row) + "the version is major.minor.build"};
            const auto major = number(value.substr(0, first));
            const auto minor = number(value.substr(first + 1, second - first - 1));
            const auto build = number(value.substr(second + 1));
            if (!major || !minor || !build)
                throw SourceError{where(file, row) + "the version is major.minor.build"};
            pack.major = *major;
            pack.minor = *minor;
            pack.build = *build;
        } else {
            throw SourceError{where(file, row) + "unknown setting \"" + name + "\""};
        }
    }
    if (pack.name.empty())
        throw SourceError{std::string(file) + ": the pack needs a name"};
    // An extension that LanguageCodeOf maps to 0 is refused; this check is also reached when no
    // extension line was given.
    if (LanguageCodeOf(pack.extension) == 0)
        throw SourceError{std::string(file) + ": \"" + toUtf8(pack.extension)
                          + "\" is not a language extension Lexwiz knows"};
}

// One entry as read: its lookup lines with, in parallel, the zero-based rows they came from (used
// for error positions), its translation lines, and the rows of its first ">" and first "=" line.
struct Block {
    std::vector<std::u16string> lookup;
    std::vector<size_t> lookupRows;
    std::vector<std::u16string> translation;
    size_t firstRow = 0;
    size_t firstTranslationRow = 0;
};

// A ">" line opens a new block unless the current block has no translation yet, so consecutive ">"
// lines share a block; "=" lines join the current one. Example: ">a", ">b", "=x", "=y", ">c", "=z"
// gives {a,b | x,y} and {c | z}, and comment lines in between change nothing.
std::vector<Block> parseBlocks(std::string_view file, std::string_view bytes)
{
    const ProjectList lines = ProjectList::fromBytes(std::string(bytes));
    std::vector<Block> blocks;
    for (size_t row = 0; row < lines.size(); ++row) {
        const std::string_view line = lines.line(row);
        if (ignored(line))
            continue;
        // Everything after the one-character marker, untrimmed; a bare ">" gives an empty lookup
        // line.
        const std::u16string text = toUtf16(line.substr(1));
        if (line.front() == '>') {
            if (blocks.empty() || !blocks.back().translation.empty())
                blocks.push_back({{}, {}, {}, row});
            blocks.back().lookup.push_back(text);
            blocks.back().lookupRows.push_back(row);
        } else if (line.front() == '=') {
            if (blocks.empty())
                throw SourceError{where(file, row) + "a translation (\"=\") needs its lookup lines (\">\") first"};
            if (blocks.back().translation.empty())
                blocks.back().firstTranslationRow = row;
            blocks.back().translation.push_back(text);
        } else {
            throw SourceError{where(file, row) + "a line starts with \">\", \"=\" or \"#\""};
        }
    }
    // Only the last block can lack a translation, since a new block is opened only after the
    // previous one got "=" lines.
    if (!blocks.empty() && blocks.back().translation.empty())
        throw SourceError{where(file, blocks.back().firstRow) + "the entry has no translation (\"=\") lines"};
    return blocks;
}

// Puts the separator only between items: {"a","b"} with "\n" gives "a\nb", and an empty list gives
// empty text.
std::u16string joined(const std::vector<std::u16string>& lines, std::u16string_view separator)
{
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += separator;
        text += lines[i];
    }
    return text;
}

// "U+0100 "Ā"": the character at the position, a surrogate pair as one.
std::string describeCharacter(std::u16string_view text, size_t position)
{
    char32_t code = text[position];
    size_t length = 1;
    // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, printed "U+1F600" with both units. A lone surrogate is shown as its own
    // unit.
    if (code >= 0xD800 && code <= 0xDBFF && position + 1 < text.size() && text[position + 1] >= 0xDC00
        && text[position + 1] <= 0xDFFF) {
        code = 0x10000 + ((code - 0xD800) << 10) + (text[position + 1] - 0xDC00);
        length = 2;
    }
    // Sixteen bytes hold the longest form, "U+10FFFF", with its terminator.
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
    return std::string(number) + " \"" + toUtf8(text.substr(position, length)) + "\"";
}

// Lexwiz on Windows fingerprints a lookup text in the system's code page, and
// Windows replaces a character outside it by a look-alike of its own choosing
// (or "?"): the builder cannot know which, so an entry with such a character
// would be keyed by a fingerprint Lexwiz never computes.
void checkCodePage(std::string_view file, const Block& block)
{
    // Only lookup lines are checked, and the error points at the row of the offending line, not at
    // the entry's first row.
    for (size_t line = 0; line < block.lookup.size(); ++line) {
        const size_t outside = firstOutsideWindows1252(block.lookup[line]);
        if (outside != std::u16string::npos)
            throw SourceError{where(file, block.lookupRows[line]) + describeCharacter(block.lookup[line], outside)
                              + " is outside the Windows-1252 code page that lookup texts are fingerprinted in"};
    }
}

enum class GroupKind { dialog, statement };

// The number of project rows an entry's lookup text stands for, as Lexwiz
// forms lookup texts: a dialog gives one line per control row; a statement
// its id in braces, then a map line and a text line per row. Lexwiz replaces
// a group's rows by the translation's lines only when their numbers agree,
// so an entry of another shape could never be used.
size_t rowsOf(std::string_view file, const Block& block, GroupKind kind)
{
    // A dialog entry may have any number of lookup lines; each stands for one row.
    if (kind == GroupKind::dialog)
        return block.lookup.size();
    // front() always has an element, because every block is opened by a ">" line.
    const std::u16string& id = block.lookup.front();
    if (id.empty() || id.front() != u'{' || id.back() != u'}')
        throw SourceError{where(file, block.firstRow) + "the lookup text of a statement starts with its id in braces"};
    // One line (id only) and any even count are refused. Example: 5 lookup lines are the id plus 2
    // rows, so the result is 2.
    if (block.lookup.size() < 3 || block.lookup.size() % 2 == 0)
        throw SourceError{where(file, block.firstRow)
                          + "after the statement's id come two lookup lines per row: its map line and its text"};
    return (block.lookup.size() - 1) / 2;
}

// Checks each block in this order: code page, shape and row count, then duplicate; the first
// failure in file order stops parsing. Duplicates are compared on the joined lookup text within
// this file only, so the same text in dialogs.txt and scripts.txt is not refused here.
std::vector<PackEntrySource> parseEntries(std::string_view file, std::string_view bytes, GroupKind kind)
{
    std::vector<PackEntrySource> entries;
    std::set<std::u16string> seen;
    for (const auto& block : parseBlocks(file, bytes)) {
        checkCodePage(file, block);
        const size_t rows = rowsOf(file, block, kind);
        // Example: a dialog entry with 2 ">" lines and 3 "=" lines reports "stands for 2 rows but
        // the translation has 3 lines" at the row of its first "=" line.
        if (block.translation.size() != rows)
            throw SourceError{where(file, block.firstTranslationRow) + "the lookup text stands for "
                              + std::to_string(rows) + (rows == 1 ? " row" : " rows") + " but the translation has "
                              + std::to_string(block.translation.size())
                              + (block.translation.size() == 1 ? " line" : " lines") + ": one \"=\" line per row"};
        // Lookup lines are joined by "\n" and translation lines by "\r\n".
        PackEntrySource entry{joined(block.lookup, u"\n"), joined(block.translation, u"\r\n")};
        if (!seen.insert(entry.lookupText).second)
            throw SourceError{where(file, block.firstRow) + "the same lookup text is given twice"};
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Uses the same block grouping but neither the code-page check nor the row count; each block must
// be exactly one nonempty line on each side, and each source may appear once.
std::vector<WellKnownPair> parseWellKnown(std::string_view bytes)
{
    constexpr std::string_view file = "wellknown.txt";
    std::vector<WellKnownPair> pairs;
    std::set<std::u16string> seen;
    for (const auto& block : parseBlocks(file, bytes)) {
        if (block.lookup.size() != 1 || block.translation.size() != 1)
            throw SourceError{where(file, block.firstRow) + "a well-known pair is one \">\" line and one \"=\" line"};
        if (block.lookup[0].empty() || block.translation[0].empty())
            throw SourceError{where(file, block.firstRow) + "neither side of a well-known pair may be empty"};
        if (!seen.insert(block.lookup[0]).second)
            throw SourceError{where(file, block.firstRow) + "the same source is given twice"};
        pairs.push_back({block.lookup[0], block.translation[0]});
    }
    return pairs;
}

}  // namespace

// Parses in a fixed order (settings, dialogs, scripts, well-known) and stops at the first
// SourceError; on error the partly filled pack is dropped and only the message is returned.
// Exceptions of other types are not caught here.
ParsedPackSource parsePackSource(std::string_view settings, std::string_view dialogs, std::string_view scripts,
                                 std::string_view wellKnown)
{
    try {
        PackSource pack;
        parseSettings(settings, pack);
        pack.dialogs = parseEntries("dialogs.txt", dialogs, GroupKind::dialog);
        pack.scripts = parseEntries("scripts.txt", scripts, GroupKind::statement);
        pack.wellKnown = parseWellKnown(wellKnown);
        return {std::move(pack), {}};
    } catch (const SourceError& error) {
        return {std::nullopt, error.message};
    }
}

ParsedPackSource readPackSource(FileSystem& files, std::u16string_view sourceFolder)
{
    // The trailing backslash lets each file name be appended directly.
    const std::u16string folder = withTrailingBackslash(sourceFolder);
    const auto settings = readWholeFile(files, folder + std::u16string(packSettingsFileName));
    if (!settings)
        return {std::nullopt, "pack.txt: cannot be read"};
    // A missing entry file reads as empty text, which parses to no entries; an existing file that
    // readWholeFile fails on yields no value.
    auto optional = [&](std::u16string_view name) -> std::optional<std::string> {
        const std::u16string path = folder + std::u16string(name);
        if (files.entryInfo(path).kind == EntryKind::missing)
            return std::string();
        return readWholeFile(files, path);
    };
    const auto dialogs = optional(dialogSourceFileName);
    const auto scripts = optional(scriptSourceFileName);
    const auto wellKnown = optional(wellKnownSourceFileName);
    // Unlike the parse errors, this message names no file.
    if (!dialogs || !scripts || !wellKnown)
        return {std::nullopt, "a source file exists but cannot be read"};
    return parsePackSource(*settings, *dialogs, *scripts, *wellKnown);
}

}  // namespace pellion
