// From package to draft: statement blocks found the way the engine finds them,
// include records taken from the front of the parameter section.

#include "authoring/setupbuilder/package_printer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/command_headers.h"
#include "authoring/setupbuilder/package_writer.h"
#include "authoring/setupbuilder/script_expansion.h"
#include "authoring/setupbuilder/script_source.h"
#include "authoring/setupbuilder/source_printer.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/numbers.h"
#include "common/text.h"
#include "engine/startup/package_appendix.h"

namespace pellion::authoring {

namespace {

// Each include record takes five consecutive parameter lines, in the order writePackage emits
// them: id, file, result, first statement, depth.
constexpr size_t includeRecordLines = 5;

// The include records written before the first statement block: id, file,
// result, first statement, depth. Empty when the lines are not such records.
std::optional<std::vector<DraftInclude>> includeRecords(const std::vector<std::u16string>& lines, size_t count,
                                                        size_t statementCount)
{
    // A zero count yields an empty list rather than nullopt, so a package without includes gets no
    // warning.
    std::vector<DraftInclude> records;
    // A count that is not a multiple of five cannot be whole records; for example, 7 lines before
    // the first block reject everything.
    if (count % includeRecordLines != 0)
        return std::nullopt;
    for (size_t at = 0; at < count; at += includeRecordLines) {
        DraftInclude record;
        record.id = lines[at];
        record.file = lines[at + 1];
        record.result = lines[at + 2];
        const auto first = parseInt64(lines[at + 3]);
        const auto depth = parseInt32(lines[at + 4]);
        // One bad record rejects the whole list. The id must be a braced GUID, the first statement
        // must lie in 0 to statementCount inclusive (an include may stand after the last
        // statement), and the depth must be at least 1.
        if (!isBracedGuid(record.id) || !first || *first < 0 || static_cast<uint64_t>(*first) > statementCount ||
            !depth || *depth < 1)
            return std::nullopt;
        record.firstStatement = static_cast<size_t>(*first);
        record.depth = *depth;
        records.push_back(std::move(record));
    }
    return records;
}

std::string firstDifference(std::string_view a, std::string_view b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const size_t line = static_cast<size_t>(std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    return "line " + std::to_string(line) + " of the package";
}

// The command headers and header groups, as far as the source can carry them:
// the source names files per statement, and the headers follow from the
// statements.
void payloadFromPackage(const TScriptPackage& package, PackageDraft& draft, std::vector<std::string>& warnings)
{
    auto& statements = draft.statements;
    const auto& headers = package.commandHeaders.lines();
    // Section 22 must be pairs of header and statement number, so an odd count keeps nothing.
    bool headersKept = headers.size() % 2 == 0;
    for (size_t i = 0; headersKept && i < headers.size(); i += 2) {
        // The number must name an existing statement and be written canonically (the formatInt
        // round trip rejects forms such as "007"). Each statement takes at most one header.
        const auto number = parseInt64(headers[i + 1]);
        if (!number || *number < 0 || static_cast<uint64_t>(*number) >= statements.size() ||
            formatInt(*number) != headers[i + 1] || !statements[static_cast<size_t>(*number)].commandHeader.empty())
            headersKept = false;
        else
            statements[static_cast<size_t>(*number)].commandHeader = headers[i];
    }
    // Some headers may already be assigned when a later pair fails, so every statement is cleared
    // and nothing partial survives.
    if (!headersKept) {
        warnings.push_back("the package's command headers are no pairs of header and statement number; left out");
        for (auto& statement : statements)
            statement.commandHeader.clear();
    }

    const auto& groups = package.fileHeaders.lines();
    // The statement whose header group is being read. A NEWHEADER pair opens it, and each later
    // pair adds a media path and target subfolder.
    DraftStatement* group = nullptr;
    bool groupsKept = groups.size() % 2 == 0;
    for (size_t i = 0; groupsKept && i < groups.size(); i += 2) {
        // Groups are matched by command header, so if the headers were dropped above, every
        // NEWHEADER fails here and the groups are dropped too.
        if (groups[i + 1] == u"NEWHEADER") {
            const auto owner = std::find_if(statements.begin(), statements.end(), [&](const DraftStatement& s) {
                return !s.commandHeader.empty() && s.commandHeader == groups[i];
            });
            // The owner must exist and still have no files, so a header group that appears twice
            // rejects the whole section.
            group = owner == statements.end() || !owner->files.empty() ? nullptr : &*owner;
            if (!group)
                groupsKept = false;
        } else if (!group) {
            groupsKept = false;
        } else {
            group->files.push_back({groups[i], groups[i + 1], {}});
        }
    }
    if (!groupsKept) {
        warnings.push_back("the package's file headers are no header groups of its statements; left out");
        for (auto& statement : statements)
            statement.files.clear();
    }
    // Only file statements can print @files lines, so files kept for any other statement are lost
    // with a warning.
    for (auto& statement : statements) {
        if (!statement.files.empty() && !isFileStatement(statement.name)) {
            warnings.push_back("the files of statement " + toUtf8(statement.id) + " (" + toUtf8(statement.name) +
                               ") cannot be written as source and are left out");
            statement.files.clear();
        }
    }
    // The writer derives the offline list from the kept files, so a mismatch only warns. The
    // printed source will rebuild the derived list, not the stored one.
    if (package.offlineFiles.lines() != offlineFileLines(draft))
        warnings.push_back("the package's offline file list does not follow its file headers; the printed source "
                           "gives the list that does");
    // Kept even without files, so the rebuilt package carries the same size; the warning below
    // flags that the source cannot carry it.
    draft.payloadSize = package.payloadSize;
    const bool anyFile = std::any_of(statements.begin(), statements.end(),
                                     [](const DraftStatement& s) { return !s.files.empty(); });
    if (!anyFile && package.payloadSize != 0)
        warnings.push_back("the package's payload size cannot be written as source without its files; left out");
}

// The payload as the printed source's check sees it: every file the printed
// @files lines name, at the path they name. Only the sum of the sizes reaches
// the package, so the first file carries it all.
PayloadLister printedPayload(const PackageDraft& draft)
{
    // The key uses '/' between folders so lookups match whatever path the printed @files lines
    // produce after the check normalises them.
    std::map<std::u16string, FoundFile> files;  // printed path, "/" between folders -> file
    int64_t size = draft.payloadSize;
    for (const auto& statement : draft.statements) {
        for (const auto& file : statement.files) {
            std::u16string path = printedPayloadPath(file.mediaPath);
            std::replace(path.begin(), path.end(), u'\\', u'/');
            FoundFile found;
            // If there is no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole
            // path becomes the name.
            found.name = file.mediaPath.substr(file.mediaPath.rfind(u'\\') + 1);
            // The first file, in statement then file order, gets the whole payload size and every
            // later file gets 0, so the sum the rebuild computes equals draft.payloadSize.
            found.size = std::exchange(size, 0);
            files.emplace(std::move(path), std::move(found));
        }
    }
    // The lister answers only the recorded paths, each with one file. Any other path throws
    // BuildError, which printPackage turns into a "does not build" warning.
    return [files = std::move(files)](std::u16string_view path) -> std::vector<FoundFile> {
        const auto found = files.find(std::u16string(path));
        if (found == files.end())
            throw BuildError("no such file in the printed package");
        return {found->second};
    };
}

}  // namespace

std::string_view packageTextOf(std::string_view bytes)
{
    // appendixOf returning nothing means the bytes are not an executable and are taken as bare
    // package text. An empty appendix means an executable that carries no package.
    const auto appendix = appendixOf(bytes);
    if (!appendix)
        return bytes;
    if (appendix->empty())
        throw BuildError("the executable carries no script package");
    return *appendix;
}

PackageDraft draftFromPackage(const TScriptPackage& package, std::vector<std::string>& warnings)
{
    PackageDraft draft;
    auto& header = draft.header;
    header.productCode = package.productCode;
    header.title = package.title;
    header.publisher = package.publisher;
    header.contact = package.contact;
    header.helpLink = package.helpLink;
    header.updateInfoLink = package.updateInfoLink;
    header.comments = package.comments;
    header.productVersion = package.productVersion;
    header.mediaMode = package.mediaMode;
    header.revisionCode = package.revisionCode;
    header.languageSelection = package.languageSelection;
    header.defaultLanguage = package.defaultLanguage;
    // The narrowing cast is checked by the comparison below; a value the cast altered is kept
    // truncated with a warning.
    header.codePage = static_cast<int32_t>(package.codePage);
    header.pluginCommands = package.pluginCommands;
    header.compilerVariables = package.compilerVariablePairs();
    if (package.codePage != header.codePage)
        warnings.push_back("the code page does not fit 32 bits");

    // Adds a warning only when the section held something.
    const auto notKept = [&warnings](bool filled, const char* what) {
        if (filled)
            warnings.push_back(std::string("the package's ") + what + " cannot be written as source and are left out");
    };
    // The writer always emits section 14 empty, so any passwords in the package are lost.
    notKept(!package.webMediaPasswords.empty(), "web media passwords");
    // Component sizes print as name and size pairs; a list that is not made
    // of such pairs cannot be written as source.
    bool sizesKept = package.componentSizes.size() % 2 == 0;
    for (size_t i = 0; sizesKept && i < package.componentSizes.size(); i += 2) {
        const auto size = parseInt64(package.componentSizes[i + 1]);
        // Same canonical check as for statement numbers: a size written as "012" or with a sign
        // cannot round-trip and rejects the whole list.
        if (!size || *size < 0 || formatInt(*size) != package.componentSizes[i + 1])
            sizesKept = false;
        else
            header.componentSizes.emplace_back(package.componentSizes[i], *size);
    }
    // Pairs accepted before a failure are removed too, so the draft keeps either all sizes or
    // none.
    if (!sizesKept)
        header.componentSizes.clear();
    notKept(!sizesKept, "component sizes");

    // Where each statement's block starts: the first line equal to its id, as
    // the engine finds it. A block runs to the next start.
    static const THashedStringList noParameters;
    // Only the first parameter list is read. A package without one uses an empty list, so no
    // statement gets parameters and firstBlock is 0.
    const THashedStringList& parameters = package.parameterLists.empty() ? noParameters : package.parameterLists[0];
    const auto& lines = parameters.lines();
    std::vector<size_t> starts;
    // Only ids that occur in the parameters start a block. Sorting is needed because blocks may
    // stand out of statement order, and unique is needed because equal ids find the same index.
    for (size_t i = 0; i < package.statementCount(); ++i)
        if (const auto at = parameters.indexOf(package.statementId(i)))
            starts.push_back(*at);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // Every line before the first block is treated as an include record. With no blocks at all,
    // every line is.
    const size_t firstBlock = starts.empty() ? lines.size() : starts.front();

    for (size_t i = 0; i < package.statementCount(); ++i) {
        DraftStatement statement;
        statement.name = package.statementName(i);
        statement.id = package.statementId(i);
        statement.disabled = package.statementDisabled(i);
        // A disabled statement prints as disabled. Any other non-empty state cannot be carried and
        // prints as active.
        if (!statement.disabled && !package.statementState(i).empty())
            warnings.push_back("statement " + std::to_string(i) + " has the state \"" + toUtf8(package.statementState(i)) +
                               "\", printed as active");
        statement.mediaFolder = package.statementMediaFolder(i);
        const auto location = package.sourceLocation(i);
        statement.sourceFile = location.file;
        statement.sourceNumber = location.number;
        const auto level = package.includeLevel(i);
        statement.includeResult = level.result;
        statement.includeDepth = level.depth;
        if (const auto at = parameters.indexOf(statement.id)) {
            const auto next = std::upper_bound(starts.begin(), starts.end(), *at);
            const size_t end = next == starts.end() ? lines.size() : *next;
            statement.params.assign(lines.begin() + static_cast<std::ptrdiff_t>(*at + 1),
                                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // The main script's name comes from the first statement outside every include, and stays
        // empty if all statements are included.
        if (draft.sourceName.empty() && statement.includeDepth == 0)
            draft.sourceName = statement.sourceFile;
        draft.statements.push_back(std::move(statement));
    }

    // Must follow the statement loop, because headers and groups are attached to draft.statements
    // by index.
    payloadFromPackage(package, draft, warnings);

    // Records are checked against the statement count, so a first statement beyond the last one
    // rejects them.
    if (auto records = includeRecords(lines, firstBlock, package.statementCount()))
        draft.includes = std::move(*records);
    else
        warnings.push_back("the " + std::to_string(firstBlock) +
                           " parameter lines before the first statement's block are no include records and are left out");
    return draft;
}

PrintedPackage printPackage(std::string_view bytes)
{
    const std::string_view text = packageTextOf(bytes);
    // Set to how much of the text the loader consumed. The comparison below uses only that prefix,
    // so bytes after the package do not count as a difference.
    size_t bytesRead = 0;
    TScriptPackage package;
    try {
        package = LoadScriptPackage(text, &bytesRead);
    } catch (const TScriptPackageError& error) {
        throw BuildError("the script package cannot be loaded: " + toUtf8(error.text()) + " (section " +
                         std::to_string(error.section()) + ", line " + std::to_string(error.line()) + ")");
    }
    PrintedPackage printed;
    const PackageDraft draft = draftFromPackage(package, printed.warnings);
    // printSource adds its own warnings to the same list, after those from the draft.
    printed.source = printSource(draft, printed.warnings);
    for (const auto& statement : draft.statements)
        for (const auto& file : statement.files)
            printed.payloadFiles.push_back(printedPayloadPath(file.mediaPath));

    // The printed source must give this package again.
    std::string rebuilt;
    try {
        const SourceScript script = parseScriptSource(printed.source, u"printed source");
        // The check sees only the printed source: any request for another script file throws and
        // ends the check with a warning.
        const ScriptLoader noFiles = [](std::u16string_view file) -> LoadedScript {
            throw BuildError("no script file " + toUtf8(file) + " beside printed source");
        };
        // printedPayload stands in for the disk, so the check needs none of the payload files to
        // exist.
        rebuilt = writePackage(expandScript(script, draft.sourceName, noFiles, printedPayload(draft)));
    } catch (const BuildError& error) {
        // A failed build is reported and the printed source is still returned, without the byte
        // comparison.
        printed.warnings.push_back(std::string("the printed source does not build: ") + error.what());
        return printed;
    }
    const std::string_view original = text.substr(0, bytesRead);
    // Compared byte for byte, BOM and line ends included.
    if (rebuilt != original)
        printed.warnings.push_back("the printed source builds a different package (from " +
                                   firstDifference(original, rebuilt) + ")");
    return printed;
}

}  // namespace pellion::authoring
