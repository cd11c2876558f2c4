// Sections out, in the order the engine reads them, and the checks before.

#include "authoring/setupbuilder/package_writer.h"

#include <set>
#include <unordered_map>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/command_headers.h"
#include "authoring/setupbuilder/payload.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "common/text.h"
#include "engine/startup/script_package.h"

namespace pellion::authoring {

namespace {

// Section 17 as the engine reads it: name and size lines in turn.
std::vector<std::u16string> componentSizeLines(const PackageHeader& header)
{
    // Used only by verifyPackage to compare with section 17 as the engine loaded it.
    std::vector<std::u16string> lines;
    for (const auto& [component, size] : header.componentSizes) {
        lines.push_back(component);
        lines.push_back(formatInt(size));
    }
    return lines;
}

std::string quotedText(std::u16string_view text)
{
    std::string utf8 = toUtf8(text);
    // Texts over 60 UTF-8 bytes are cut to 57 plus "...", so a 70-byte text shows as 60 bytes.
    if (utf8.size() > 60)
        utf8 = utf8.substr(0, 57) + "...";
    return "\"" + utf8 + "\"";
}

std::string describe(const DraftStatement& statement, size_t number)
{
    return "statement " + std::to_string(number) + " (" + toUtf8(statement.name) + ", " + toUtf8(statement.sourceFile) +
           " statement " + std::to_string(statement.sourceNumber) + ")";
}

// "$" and both escape words, in any letter case, are all written as "$DOLLAR$" and expected to
// read back as "$".
bool isDollarWord(std::u16string_view text)
{
    return text == u"$" || equalsNoCase(text, u"$DOLLAR$") || equalsNoCase(text, u"$WILD_DOLLAR$");
}

// Builds the package text as UTF-8 lines ending in CRLF, in which a lone "$" line closes a list
// section.
class PackageText {
public:
    // The text starts with a UTF-8 byte order mark.
    PackageText() { text_ = "\xEF\xBB\xBF"; }

    // A line of any section; where says what it is, for the error.
    void line(std::u16string_view text, const std::string& where)
    {
        // A break would split one value into two lines and shift every later line and section the
        // engine reads.
        if (text.find_first_of(u"\r\n") != std::u16string_view::npos)
            throw BuildError(where + ": a text cannot hold a line break: " + quotedText(text));
        text_ += toUtf8(text);
        text_ += "\r\n";
    }

    // A line of a list section other than the parameters.
    void listLine(std::u16string_view text, const std::string& where)
    {
        // A lone "$" marks the end of a list. Parameters bypass this through line() only after "$"
        // has been mapped to "$DOLLAR$".
        if (text == u"$")
            throw BuildError(where + ": a lone \"$\" would end its list in the package");
        line(text, where);
    }

    void list(const std::vector<std::u16string>& lines, const std::string& where)
    {
        for (const auto& text : lines)
            listLine(text, where);
        end();
    }

    void end() { text_ += "$\r\n"; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Ids must be GUIDs, unique without letter case; no other line of the
// parameter section may equal one, or the engine would find it instead.
void checkIds(const PackageDraft& draft)
{
    // Keyed by upper-case id, so two ids that differ only in letter case collide.
    std::unordered_map<std::u16string, std::string> owners;  // upper-case id -> who has it
    auto claim = [&owners](const std::u16string& id, const std::string& who) {
        if (!isBracedGuid(id))
            throw BuildError(who + ": the id " + quotedText(id) + " is not a GUID in braces");
        const auto [at, added] = owners.emplace(upperCase(id), who);
        if (!added)
            throw BuildError(who + ": the id " + toUtf8(id) + " is already used by " + at->second);
    };
    // Include ids are claimed first, so a clash names the statement as the new claimant and the
    // include as the owner.
    for (const auto& include : draft.includes)
        claim(include.id, "include of " + toUtf8(include.file));
    for (size_t i = 0; i < draft.statements.size(); ++i)
        claim(draft.statements[i].id, describe(draft.statements[i], i));

    // The engine finds a block as the first line equal to an id, so a file, result or parameter
    // equal to any id (in any case) would be taken as that block's start.
    auto notAnId = [&owners](std::u16string_view text, const std::string& who) {
        const auto at = owners.find(upperCase(text));
        if (at != owners.end())
            throw BuildError(who + ": the text " + toUtf8(text) + " equals the id of " + at->second +
                             "; the engine would read the wrong parameters");
    };
    for (const auto& include : draft.includes) {
        notAnId(include.file, "include of " + toUtf8(include.file));
        notAnId(include.result, "include of " + toUtf8(include.file));
    }
    for (size_t i = 0; i < draft.statements.size(); ++i)
        for (size_t k = 0; k < draft.statements[i].params.size(); ++k)
            notAnId(draft.statements[i].params[k], describe(draft.statements[i], i) + " parameter " + std::to_string(k + 1));
}

// The engine finds a header by the statement number after it, and a header
// group by its id: ids must never read as numbers and never repeat.
void checkHeaders(const PackageDraft& draft)
{
    std::set<std::u16string> seen;
    for (size_t i = 0; i < draft.statements.size(); ++i) {
        const auto& statement = draft.statements[i];
        // The header group in section 27 is keyed by the command header, so files need one.
        if (statement.commandHeader.empty()) {
            if (!statement.files.empty())
                throw BuildError(describe(statement, i) + ": files without a command header");
            continue;
        }
        if (!isUsableHeaderId(statement.commandHeader))
            throw BuildError(describe(statement, i) + ": the command header " + quotedText(statement.commandHeader) +
                             " is not one to eight upper-case hex digits with a letter and no leading zero");
        // A repeated header would make two groups that the engine cannot tell apart.
        if (!seen.insert(statement.commandHeader).second)
            throw BuildError(describe(statement, i) + ": the command header " + toUtf8(statement.commandHeader) +
                             " is used twice");
    }
}

// "*" separates file from number in section 25 and result from depth in section 28, so neither
// part may hold one.
void checkPlaces(const PackageDraft& draft)
{
    for (const auto& include : draft.includes) {
        const std::string who = "include of " + toUtf8(include.file);
        if (include.file.find(u'*') != std::u16string::npos)
            throw BuildError(who + ": a script file name cannot hold \"*\"");
        if (include.result.find(u'*') != std::u16string::npos || include.result == u"0")
            throw BuildError(who + ": " + quotedText(include.result) +
                             " cannot name a result variable (\"*\" separates the entry, \"0\" marks the main script)");
        // firstStatement may equal the statement count, for an include after the last statement.
        if (include.depth < 1 || include.firstStatement > draft.statements.size())
            throw BuildError(who + ": include out of place");
    }
    for (size_t i = 0; i < draft.statements.size(); ++i) {
        const auto& statement = draft.statements[i];
        if (statement.name.empty())
            throw BuildError(describe(statement, i) + ": a statement needs a command name");
        if (statement.sourceFile.find(u'*') != std::u16string::npos)
            throw BuildError(describe(statement, i) + ": a script file name cannot hold \"*\"");
    }
}

}  // namespace

// Section 22: a header followed by its statement index, skipping statements without one. For
// example, a header "A1" on statement 3 gives "A1", "3". The printer reads the number back only in
// this canonical form.
std::vector<std::u16string> commandHeaderLines(const PackageDraft& draft)
{
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < draft.statements.size(); ++i) {
        if (draft.statements[i].commandHeader.empty())
            continue;
        lines.push_back(draft.statements[i].commandHeader);
        lines.push_back(formatUnsigned(i));
    }
    return lines;
}

// Section 19: three lines per payload file, taken from offlineEntryOf in statement then file
// order. The printer compares a loaded package against this list.
std::vector<std::u16string> offlineFileLines(const PackageDraft& draft)
{
    std::vector<std::u16string> lines;
    for (const auto& statement : draft.statements) {
        for (const auto& file : statement.files) {
            OfflineEntry entry = offlineEntryOf(file.mediaPath);
            lines.push_back(std::move(entry.block));
            lines.push_back(std::move(entry.relativePath));
            lines.push_back(std::move(entry.holdingFolder));
        }
    }
    return lines;
}

// Section 27: for each statement with files, its header and "NEWHEADER", then a media path and
// target subfolder for each file. checkHeaders ensures the header is non-empty here.
std::vector<std::u16string> fileHeaderLines(const PackageDraft& draft)
{
    std::vector<std::u16string> lines;
    for (const auto& statement : draft.statements) {
        if (statement.files.empty())
            continue;
        lines.push_back(statement.commandHeader);
        lines.push_back(u"NEWHEADER");
        for (const auto& file : statement.files) {
            lines.push_back(file.mediaPath);
            lines.push_back(file.targetSubfolder);
        }
    }
    return lines;
}

std::string writePackage(const PackageDraft& draft)
{
    // All checks run before any text is built, so an invalid draft produces no package at all.
    checkPlaces(draft);
    checkIds(draft);
    checkHeaders(draft);
    const auto& header = draft.header;
    const auto& statements = draft.statements;
    PackageText out;

    // Sections 1 and 2 give each statement's name and id, one line per statement in statement
    // order.
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].name, describe(statements[i], i) + " name");
    out.end();
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].id, describe(statements[i], i) + " id");
    out.end();

    // Section 3: the include blocks first, then one block per statement that has
    // parameters, in statement order. A parameter that is "$" travels as "$DOLLAR$".
    for (const auto& include : draft.includes) {
        const std::string who = "include of " + toUtf8(include.file);
        out.listLine(include.id, who);
        out.listLine(include.file, who);
        out.listLine(include.result, who);
        out.listLine(formatUnsigned(include.firstStatement), who);
        out.listLine(formatInt(include.depth), who);
    }
    // A statement without parameters gets no block, so the printer gives it no parameters on
    // reading back.
    for (size_t i = 0; i < statements.size(); ++i) {
        if (statements[i].params.empty())
            continue;
        out.listLine(statements[i].id, describe(statements[i], i));
        for (size_t k = 0; k < statements[i].params.size(); ++k) {
            const auto& param = statements[i].params[k];
            out.line(isDollarWord(param) ? u"$DOLLAR$" : std::u16string_view(param),
                     describe(statements[i], i) + " parameter " + std::to_string(k + 1));
        }
    }
    // A single end closes all of section 3, including the include records and every block.
    out.end();

    // Section 4: "C" for a disabled statement, an empty line otherwise.
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].disabled ? u"C" : u"", describe(statements[i], i));
    out.end();

    // Sections 5 to 13. Each is a single line except 7, the plug-in commands, which is a list.
    out.line(header.productCode, "product code");
    out.line(header.title, "title");
    out.list(header.pluginCommands, "plug-in command");
    out.line(header.publisher, "publisher");
    out.line(header.contact, "contact");
    out.line(header.helpLink, "help link");
    out.line(header.updateInfoLink, "update link");
    out.line(header.comments, "comments");
    out.line(header.productVersion, "version");
    out.end();  // 14: web media passwords
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].mediaFolder, describe(statements[i], i) + " media folder");
    out.end();
    out.line(formatInt(header.mediaMode), "media mode");
    // Section 17 is written pair by pair through listLine, so a component named "$" is rejected.
    for (const auto& [component, size] : header.componentSizes) {
        out.listLine(component, "component size " + quotedText(component));
        out.listLine(formatInt(size), "component size " + quotedText(component));
    }
    out.end();
    // Sections 18 to 28 follow in turn: revision code, offline list, language selection, default
    // language, command headers, compiler variables, code page, source places, payload size, file
    // headers and include places.
    out.line(header.revisionCode, "revision code");
    out.list(offlineFileLines(draft), "offline file list");
    out.line(header.languageSelection ? u"TRUE" : u"FALSE", "language selection");
    out.line(header.defaultLanguage, "default language");
    out.list(commandHeaderLines(draft), "command headers");
    for (const auto& [name, value] : header.compilerVariables) {
        out.listLine(name, "compiler variable " + quotedText(name));
        out.listLine(value, "compiler variable " + quotedText(name));
    }
    out.end();
    out.line(formatInt(header.codePage), "code page");
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].sourceFile + u"*" + formatInt(statements[i].sourceNumber), describe(statements[i], i));
    out.end();
    out.line(formatInt(draft.payloadSize), "payload size");
    out.list(fileHeaderLines(draft), "file headers");
    for (size_t i = 0; i < statements.size(); ++i)
        out.listLine(statements[i].includeResult + u"*" + formatInt(statements[i].includeDepth), describe(statements[i], i));
    out.end();
    return out.text();
}

void verifyPackage(const PackageDraft& draft, const std::string& packageText)
{
    // Reads the text back with the engine's own loader and compares it field by field. Any
    // difference throws BuildError marked as an internal error.
    const TScriptPackage package = LoadScriptPackage(packageText);
    auto differ = [](const std::string& what) {
        throw BuildError("internal error: the written package reads back differently (" + what + ")");
    };
    if (package.statementCount() != draft.statements.size())
        differ("statement count");
    for (size_t i = 0; i < draft.statements.size(); ++i) {
        const auto& statement = draft.statements[i];
        if (package.statementName(i) != statement.name || package.statementId(i) != statement.id ||
            package.statementDisabled(i) != statement.disabled || package.statementMediaFolder(i) != statement.mediaFolder)
            differ(describe(statement, i));
        for (size_t k = 0; k < statement.params.size(); ++k) {
            // A dollar word was written as "$DOLLAR$", which the engine reads back as "$".
            const std::u16string& expected = isDollarWord(statement.params[k]) ? u"$" : statement.params[k];
            // The engine numbers parameters from 1.
            if (package.param(i, static_cast<int>(k + 1)) != expected)
                differ(describe(statement, i) + " parameter " + std::to_string(k + 1));
        }
        const auto level = package.includeLevel(i);
        const auto location = package.sourceLocation(i);
        if (level.result != statement.includeResult || level.depth != statement.includeDepth ||
            location.file != statement.sourceFile || location.number != statement.sourceNumber)
            differ(describe(statement, i) + " place");
    }
    if (package.title != draft.header.title || package.productCode != draft.header.productCode ||
        package.revisionCode != draft.header.revisionCode || package.mediaMode != draft.header.mediaMode ||
        package.codePage != draft.header.codePage || package.languageSelection != draft.header.languageSelection ||
        package.pluginCommands != draft.header.pluginCommands ||
        package.compilerVariablePairs() != draft.header.compilerVariables ||
        package.componentSizes != componentSizeLines(draft.header))
        differ("header");
    // A statement without a header must read back as an empty header.
    for (size_t i = 0; i < draft.statements.size(); ++i)
        if (package.commandHeaderOf(i) != draft.statements[i].commandHeader)
            differ(describe(draft.statements[i], i) + " command header");
    if (package.offlineFiles.lines() != offlineFileLines(draft) || package.fileHeaders.lines() != fileHeaderLines(draft) ||
        package.payloadSize != draft.payloadSize)
        differ("payload tables");
}

}  // namespace pellion::authoring
