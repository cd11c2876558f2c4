// Planning the payload: checking the @files lines, listing what they name,
// naming the media folders and catching files that would land on each other.

#include "authoring/setupbuilder/payload.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/command_headers.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/letter_case.h"
#include "common/text.h"

namespace pellion::authoring {

namespace {

// Wraps the text in double quotes as UTF-8 for error messages; the text goes in as it is, so a
// quote inside it stays unescaped.
std::string quotedText(std::u16string_view text) { return "\"" + toUtf8(text) + "\""; }

// The parts of a relative path ("\" or "/" between them): empty parts and "."
// dropped, ".." taking back the part before it. Nothing when the path is
// absolute, names a drive, or goes above where it starts.
std::optional<std::vector<std::u16string>> relativeParts(std::u16string_view path)
{
    // A leading "\" or "/" makes the path rooted rather than relative to the source folder.
    if (!path.empty() && (path.front() == u'\\' || path.front() == u'/'))
        return std::nullopt;
    if (path.find(u':') != std::u16string_view::npos)
        return std::nullopt;  // "C:\x", "C:x" or a stream name: never below the source folder
    std::vector<std::u16string> parts;
    size_t start = 0;
    // The loop runs while start <= size so that the part after the last separator gets its own
    // pass, and an empty path gives an empty list, meaning the source folder itself. Example:
    // "a/./../b\" gives {"b"}, and "../x" gives nothing.
    while (start <= path.size()) {
        size_t end = path.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view part = path.substr(start, end - start);
        if (part == u"..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.emplace_back(part);
        }
        // After the last part, end equals the size, so start passes it and the loop ends.
        start = end + 1;
    }
    return parts;
}

// Example: {"bin", "x86"} with '\\' and trailing gives "bin\x86\". No parts give "" even with
// trailing, so no lone separator is ever produced.
std::u16string joined(const std::vector<std::u16string>& parts, char16_t separator, bool trailing)
{
    std::u16string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    if (trailing && !text.empty())
        text += separator;
    return text;
}

// Media folder names: eight hex digits per header and target subfolder, the
// same for every file of that subfolder, different for every other pair, so
// that "<folder>\<name>" alone tells the files of the whole package apart.
class MediaFolders {
public:
    // The key joins the header with the upper-cased subfolder, so "Bin\" and "bin\" share one
    // folder. If the derived name is already held by another pair, the attempt number goes into
    // the derivation and the loop tries again until it finds an unused name. Each Planner owns one
    // MediaFolders, so names stay distinct across every statement of one plan.
    std::u16string nameFor(const std::u16string& header, const std::u16string& targetSubfolder)
    {
        const std::u16string key = header + u"|" + upperCase(targetSubfolder);
        const auto known = names_.find(key);
        if (known != names_.end())
            return known->second;
        for (uint32_t attempt = 0;; ++attempt) {
            const uint32_t number = derivedNumber(
                "media folder", {header, upperCase(targetSubfolder), fromAscii(std::to_string(attempt))});
            std::u16string name;
            // Eight nibbles, most significant first: 0x1A2B3C4D gives "1A2B3C4D".
            for (int shift = 28; shift >= 0; shift -= 4)
                name += u"0123456789ABCDEF"[(number >> shift) & 0xF];
            // insert reports false when another header and subfolder pair already holds this name.
            if (taken_.insert(name).second)
                return names_[key] = name;
        }
    }

private:
    std::map<std::u16string, std::u16string> names_;
    std::set<std::u16string> taken_;
};

class Planner {
public:
    Planner(PackageDraft& draft, const PayloadLister& lister) : draft_(draft), lister_(lister) {}

    void run()
    {
        // Command headers come first because every media path below is built from
        // statement.commandHeader.
        assignCommandHeaders(draft_);
        int64_t total = 0;
        bool anyFile = false;
        for (auto& statement : draft_.statements) {
            // Cleared so that planning the same draft again rebuilds the file list instead of
            // adding to it.
            statement.files.clear();
            checkSelections(statement);
            // Two @files lines must not put two files on the same target.
            std::map<std::u16string, std::string> targets;  // upper-case target path -> where from
            for (const auto& selection : statement.fileSelections) {
                for (auto& found : listed(selection)) {
                    // Both parts are "" or end with "\", so they join cleanly. Example: target
                    // "tools\" plus listed "bin\" and name "a.exe" gives the target
                    // "tools\bin\a.exe".
                    const std::u16string subfolder = targetSubfolder(selection) + found.subfolder;
                    const std::u16string target = subfolder + found.name;
                    const auto [at, added] = targets.emplace(upperCase(target), selection.where);
                    if (!added)
                        throw BuildError(selection.where + ": " + quotedText(target) +
                                         " is installed by this statement already (" + at->second + ")");
                    DraftFile file;
                    // Example: "OFFLINE\<header>\1A2B3C4D\a.exe". The folder depends on the full
                    // target subfolder, so the same name in two subfolders still gets two media
                    // paths.
                    file.mediaPath = std::u16string(offlineBlock) + u"\\" + statement.commandHeader + u"\\" +
                                     folders_.nameFor(statement.commandHeader, subfolder) + u"\\" + found.name;
                    file.targetSubfolder = subfolder;
                    file.sourceFile = std::move(found.sourceFile);
                    statement.files.push_back(std::move(file));
                    // Files of disabled statements are listed here too, so they count toward the
                    // payload size.
                    total += found.size;
                    anyFile = true;
                }
            }
        }
        draft_.payloadSize = total;
        // The script's own component sizes win. Only with no @component-size line and at least one
        // file does the engine's component get the whole total.
        if (anyFile && draft_.header.componentSizes.empty())
            draft_.header.componentSizes.emplace_back(predefinedComponent, total);
    }

private:
    bool servedByPlugin(const DraftStatement& statement) const
    {
        const auto& plugins = draft_.header.pluginCommands;
        return std::find(plugins.begin(), plugins.end(), statement.name) != plugins.end();
    }

    void checkSelections(const DraftStatement& statement) const
    {
        // A plug-in listed for the name takes the command over, so even Install Files is then no
        // file statement.
        const bool installsFiles = isFileStatement(statement.name) && !servedByPlugin(statement);
        if (!installsFiles && !statement.fileSelections.empty()) {
            const std::string& where = statement.fileSelections.front().where;
            if (servedByPlugin(statement))
                throw BuildError(where + ": @files does not belong to " + toUtf8(statement.name) +
                                 ": a plug-in serves that command here");
            throw BuildError(where + ": @files belongs to Install Files, Install Assembly, Install Service or "
                                     "Install ODBC Driver, not to " + toUtf8(statement.name));
        }
        // A statement that never runs needs nothing; its files are kept when
        // it names some, so that enabling it again needs no other change.
        if (installsFiles && !statement.disabled && statement.fileSelections.empty())
            throw BuildError(statement.where + ": " + toUtf8(statement.name) +
                             " installs nothing; name its files with @files |<path>");
    }

    // Steps, in order: refuse paths outside the source folder, refuse when the lister is empty,
    // add the script and line to the lister's error, refuse an empty result, then check every
    // listed name and folder part.
    std::vector<FoundFile> listed(const FileSelection& selection) const
    {
        const auto parts = relativeParts(selection.path);
        if (!parts)
            throw BuildError(selection.where + ": @files " + quotedText(selection.path) +
                             " leaves the source folder; name a file or folder below it");
        if (!lister_)
            throw BuildError(selection.where + ": @files " + quotedText(selection.path) +
                             ": no payload files can be read here");
        std::vector<FoundFile> found;
        try {
            // The lister takes the cleaned parts joined with "/": "bin\.\x86" becomes "bin/x86".
            found = lister_(joined(*parts, u'/', false));
        } catch (const BuildError& error) {
            throw BuildError(selection.where + ": @files " + quotedText(selection.path) + ": " + error.what());
        }
        if (found.empty())
            throw BuildError(selection.where + ": @files " + quotedText(selection.path) + " holds no files");
        for (const auto& file : found) {
            if (!isUsableFileName(file.name))
                throw BuildError(selection.where + ": @files " + quotedText(selection.path) + ": " +
                                 quotedText(file.subfolder + file.name) + " is no name Windows can give a file");
            // Each folder of the subfolder is followed by "\".
            for (size_t start = 0; start < file.subfolder.size();) {
                const size_t end = file.subfolder.find(u'\\', start);
                // A subfolder not ending in "\" has no end here and is refused. A doubled "\\"
                // yields an empty part, which isUsableFileName also refuses.
                if (end == std::u16string::npos || !isUsableFileName(file.subfolder.substr(start, end - start)))
                    throw BuildError(selection.where + ": @files " + quotedText(selection.path) + ": " +
                                     quotedText(file.subfolder) + " is no name Windows can give a folder");
                start = end + 1;
            }
        }
        return found;
    }

    // Gives "" or a subfolder ending in "\": "a/./b" becomes "a\b\". An empty value stays "", the
    // statement's target folder itself.
    static std::u16string targetSubfolder(const FileSelection& selection)
    {
        const auto parts = relativeParts(selection.targetSubfolder);
        if (!parts)
            throw BuildError(selection.where + ": the target subfolder " + quotedText(selection.targetSubfolder) +
                             " leaves the statement's target folder");
        for (const auto& part : *parts)
            if (!isUsableFileName(part))
                throw BuildError(selection.where + ": the target subfolder " + quotedText(selection.targetSubfolder) +
                                 " holds " + quotedText(part) + ", no name Windows can give a folder");
        return joined(*parts, u'\\', true);
    }

    PackageDraft& draft_;
    const PayloadLister& lister_;
    MediaFolders folders_;
};

}  // namespace

void planPayload(PackageDraft& draft, const PayloadLister& lister)
{
    // A fresh Planner each call means media folder names are chosen anew for every plan.
    Planner(draft, lister).run();
}

// Traced on "OFFLINE\6218127C\79CCEA70\Lexwiz.exe": first marks the end of the block, last marks
// the start of the name, and folder is the "\" before "79CCEA70". With a single "\", folder is
// npos and the relative path is everything after the block. With none, npos + 1 wraps to 0, so the
// relative path is the whole text and the holding folder is "".
OfflineEntry offlineEntryOf(std::u16string_view mediaPath)
{
    OfflineEntry entry;
    const size_t first = mediaPath.find(u'\\');
    const size_t last = mediaPath.rfind(u'\\');
    entry.block = std::u16string(mediaPath.substr(0, first));
    const size_t folder = last == std::u16string_view::npos || last == 0 ? std::u16string_view::npos
                                                                          : mediaPath.rfind(u'\\', last - 1);
    entry.relativePath = std::u16string(folder == std::u16string_view::npos ? mediaPath.substr(first + 1)
                                                                             : mediaPath.substr(folder + 1));
    entry.holdingFolder = std::u16string(mediaPath.substr(0, last + 1));
    return entry;
}

bool isUsableFileName(std::u16string_view name)
{
    // Examples: "a." and " a" are refused, while "a .txt" passes because only the two ends are
    // checked.
    if (name.empty() || name.front() == u' ' || name.back() == u' ' || name.back() == u'.')
        return false;
    for (const char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos)
            return false;
    return true;
}

}  // namespace pellion::authoring
