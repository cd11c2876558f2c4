// Listing payload files in the source folder and copying them into the media
// folder of the built setup.

#include "authoring/setupbuilder/media_folder.h"

#include <algorithm>
#include <fstream>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/file_paths.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace pellion::authoring {

namespace {

// Makes both paths canonical as far as they exist, which resolves symbolic links, then compares
// them lexically. Example: with folder /src, path /src/a/b gives "a/b" and is inside; /other gives
// "../other" and is outside; an unrelated root gives an empty path and is outside. The folder
// itself gives "." and counts as inside.
bool isInside(const fs::path& path, const fs::path& folder)
{
    const fs::path inside = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !inside.empty() && *inside.begin() != "..";
}

// A name is refused when converting its bytes to UTF-16 and back does not give the same bytes.
std::u16string nameText(const fs::path& name)
{
    const std::u8string bytes = name.u8string();
    const std::string utf8(bytes.begin(), bytes.end());
    std::u16string text = toUtf16(utf8);
    if (toUtf8(text) != utf8)
        throw BuildError("the name " + utf8 + " is no UTF-8");
    return text;
}

std::vector<FoundFile> listPath(const fs::path& root, std::u16string_view relative)
{
    // An empty relative path lists the whole source folder.
    const fs::path path = relative.empty() ? root : root / pathFromUtf8(toUtf8(relative));
    std::error_code error;
    // With the error_code overload, a path that cannot be examined yields a non-existing status
    // instead of throwing, so it is reported as missing.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        throw BuildError("there is no such file or folder");
    // A symbolic link may lead anywhere; the payload stays inside the source folder.
    if (!isInside(path, root))
        throw BuildError("leads out of the source folder through a link");
    if (fs::is_regular_file(status))
        return {FoundFile{u"", nameText(path.filename()), static_cast<int64_t>(fs::file_size(path)), path}};
    if (!fs::is_directory(status))
        throw BuildError("is neither a file nor a folder");

    std::vector<std::pair<std::string, FoundFile>> files;  // relative path ("/" between folders), file
    // is_regular_file follows a link, so a link to a file is listed; this is why such an entry's
    // target is checked to lie inside the root.
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (!entry.is_regular_file())
            continue;  // folders are walked; links to folders are not
        if (entry.is_symlink() && !isInside(entry.path(), root))
            throw BuildError(utf8Of(entry.path()) + " leads out of the source folder through a link");
        const fs::path inner = entry.path().lexically_relative(path);
        FoundFile file;
        // Each folder part is followed by "\": "a/b/c.txt" gives subfolder "a\b\" and name
        // "c.txt".
        for (const auto& part : inner.parent_path())
            file.subfolder += nameText(part) + u"\\";
        file.name = nameText(inner.filename());
        file.size = static_cast<int64_t>(entry.file_size());
        file.sourceFile = entry.path();
        files.emplace_back(utf8Of(inner), std::move(file));
    }
    // Sorting by the "/"-separated UTF-8 path in byte order makes the listing independent of the
    // order the directory walk returns; the paths are distinct, so sort stability does not matter.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FoundFile> found;
    found.reserve(files.size());
    for (auto& [name, file] : files)
        found.push_back(std::move(file));
    return found;
}

}  // namespace

PayloadLister sourceFolderLister(const fs::path& sourceFolder)
{
    // The lambda holds its own copy of the folder path. A filesystem_error becomes a BuildError,
    // and a BuildError from listPath passes through unchanged.
    return [sourceFolder](std::u16string_view relative) {
        try {
            return listPath(sourceFolder, relative);
        } catch (const fs::filesystem_error& error) {
            throw BuildError(std::string("cannot be read: ") + error.what());
        }
    };
}

void writeMediaFolder(const fs::path& dataFolder, const PackageDraft& draft)
{
    const std::u16string& productCode = draft.header.productCode;
    // Checked before anything is deleted, so an unusable product code leaves an existing media
    // folder as it was.
    if (!isUsableFileName(productCode))
        throw BuildError("the product code \"" + toUtf8(productCode) +
                         "\" cannot name the file by which the engine recognises the setup's media folder");
    try {
        // Every source is checked before remove_all, which would otherwise delete a payload file
        // before it is copied.
        for (const auto& statement : draft.statements)
            for (const auto& file : statement.files)
                if (isInside(file.sourceFile, dataFolder))
                    throw BuildError(utf8Of(file.sourceFile) + " lies in " + utf8Of(dataFolder) +
                                     ", which the build replaces; build into another output folder");
        fs::remove_all(dataFolder);
        fs::create_directories(dataFolder);
        for (const auto& statement : draft.statements) {
            for (const auto& file : statement.files) {
                // Media paths use "\", turned into "/" here. When two files share a media path,
                // the later copy overwrites the earlier one.
                std::string relative = toUtf8(file.mediaPath);
                std::replace(relative.begin(), relative.end(), '\\', '/');
                const fs::path target = dataFolder / pathFromUtf8(relative);
                fs::create_directories(target.parent_path());
                fs::copy_file(file.sourceFile, target, fs::copy_options::overwrite_existing);
                // The engine compares modification times when a target exists,
                // and an unchanged payload should give an unchanged media folder.
                fs::last_write_time(target, fs::last_write_time(file.sourceFile));
            }
        }
        // The empty marker is written last, only after every payload copy has succeeded.
        const fs::path marker = dataFolder / pathFromUtf8(toUtf8(productCode));
        std::ofstream out(marker, std::ios::binary | std::ios::trunc);
        if (!out.flush())
            throw BuildError("cannot write " + utf8Of(marker));
    } catch (const fs::filesystem_error& error) {
        throw BuildError(std::string("cannot write the media folder: ") + error.what());
    }
}

}  // namespace pellion::authoring
