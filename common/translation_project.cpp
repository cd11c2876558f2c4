// Translation project files and the native file-system seam they go through.

#include "translation_project.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "letter_case.h"
#include "text.h"
#ifdef _WIN32
#include <windows.h>

#include "wide.h"
#endif

namespace pellion {

namespace fs = std::filesystem;

namespace {

// Windows file systems ignore letter case; on Linux the last part of a path is
// looked up without letter case when the exact name is absent, so a project
// written as "translations.Map" is found as "translations.map" on both.
fs::path nativePath(std::u16string_view path)
{
#ifdef _WIN32
    return fs::path(toWide(path));
#else
    // Backslashes become slashes, so Windows-style project paths resolve here.
    std::u16string slashed(path);
    for (auto& c : slashed)
        if (c == u'\\')
            c = u'/';
    fs::path exact(toUtf8(slashed));
    std::error_code error;
    // The exact path is kept when anything is there, a dangling link included, or when it has no
    // last part to match, such as a path ending in a slash.
    if (fs::symlink_status(exact, error).type() != fs::file_type::not_found || !exact.has_filename())
        return exact;
    const fs::path parent = exact.has_parent_path() ? exact.parent_path() : fs::path(".");
    const std::u16string wanted = toUtf16(exact.filename().string());
    // The first name that matches without case wins, in listing order. A listing error ends the
    // search and falls back to the exact path.
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        if (equalsNoCase(toUtf16(it->path().filename().string()), wanted))
            return exact.has_parent_path() ? it->path() : it->path().filename();
    }
    return exact;
#endif
}

std::u16string nameOf(const fs::path& path)
{
#ifdef _WIN32
    return fromWide(path.filename().wstring());
#else
    return toUtf16(path.filename().string());
#endif
}

class NativeInputFile final : public InputFile {
public:
    // The size is fixed at open, and readAt never reads at or past it.
    NativeInputFile(std::ifstream stream, uint64_t size) : stream_(std::move(stream)), size_(size) {}

    uint64_t size() const override { return size_; }

    size_t readAt(uint64_t offset, std::span<char> into) override
    {
        if (offset >= size_ || into.empty())
            return 0;
        // A previous short read leaves eof and fail set, which would make seekg fail; clear()
        // resets them.
        stream_.clear();
        stream_.seekg(static_cast<std::streamoff>(offset));
        if (!stream_)
            return 0;
        stream_.read(into.data(), static_cast<std::streamsize>(into.size()));
        const auto count = stream_.gcount();
        // At the end of the file the count is shorter than asked; an error gives 0.
        return count > 0 ? static_cast<size_t>(count) : 0;
    }

private:
    std::ifstream stream_;
    uint64_t size_;
};

}  // namespace

EntryInfo NativeFileSystem::entryInfo(std::u16string_view path)
{
    std::error_code error;
    const fs::path native = nativePath(path);
    const auto status = fs::status(native, error);
    // Any status error gives the default EntryInfo. A file whose size cannot be read is reported
    // with size 0.
    if (error)
        return {};
    if (fs::is_directory(status))
        return {EntryKind::folder, 0};
    if (!fs::exists(status))
        return {};
    const auto size = fs::file_size(native, error);
    return {EntryKind::file, error ? 0 : static_cast<uint64_t>(size)};
}

std::optional<std::vector<FolderEntry>> NativeFileSystem::listFolder(std::u16string_view folder)
{
    std::error_code error;
    fs::directory_iterator it(nativePath(folder), error);
    if (error)
        return std::nullopt;
    std::vector<FolderEntry> entries;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        // An error while stepping ends the listing with nullopt, so a partial list is never
        // returned. An entry whose kind cannot be read counts as a file.
        if (error)
            return std::nullopt;
        std::error_code kindError;
        entries.push_back({nameOf(it->path()), it->is_directory(kindError)});
    }
    if (error)
        return std::nullopt;
    return entries;
}

std::unique_ptr<InputFile> NativeFileSystem::openForReading(std::u16string_view path)
{
    const fs::path native = nativePath(path);
    std::error_code error;
    if (!fs::is_regular_file(native, error))
        return nullptr;
    const auto size = fs::file_size(native, error);
    if (error)
        return nullptr;
    std::ifstream stream(native, std::ios::binary);
    if (!stream)
        return nullptr;
    return std::make_unique<NativeInputFile>(std::move(stream), static_cast<uint64_t>(size));
}

// The new content goes to a temporary file beside the target, which then
// replaces the target in one step: a failure at any point (a full disk, a
// lost network share, the process ending) leaves the old file whole, and the
// temporary file does not stay behind.
bool NativeFileSystem::writeFile(std::u16string_view path, std::span<const std::string_view> pieces)
{
    // The temporary file sits beside the target, in the same folder, so the replacing rename stays
    // within one volume.
    const std::u16string temporary = std::u16string(path) + u".~new";
    const fs::path target = nativePath(path);
    const fs::path fresh = nativePath(temporary);
    std::error_code error;
    // A folder at the target path is refused.
    if (fs::is_directory(target, error))
        return false;
    bool written = false;
    {
        std::ofstream stream(fresh, std::ios::binary | std::ios::trunc);
        if (stream) {
            for (const auto piece : pieces)
                stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            stream.close();
            // The stream is closed before checking, so a failure while flushing counts as not
            // written.
            written = !stream.fail();
        }
    }
#ifdef _WIN32
    // MOVEFILE_WRITE_THROUGH makes the move return only after it has been flushed to disk.
    const bool replaced = written && MoveFileExW(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // The comma operator runs the rename first, then tests the error it set.
    const bool replaced = written && (fs::rename(fresh, target, error), !error);
#endif
    if (!replaced)
        fs::remove(fresh, error);
    return replaced;
}

// Copied through the streams rather than std::filesystem::copy_file, whose
// mingw build refuses to replace an existing target.
bool NativeFileSystem::copyFile(std::u16string_view from, std::u16string_view to)
{
    std::ifstream source(nativePath(from), std::ios::binary);
    if (!source)
        return false;
    std::ofstream target(nativePath(to), std::ios::binary | std::ios::trunc);
    if (!target)
        return false;
    std::vector<char> buffer(1 << 16);
    // Copies in 64 KiB chunks. The last, shorter read still writes its gcount bytes before end of
    // file ends the loop.
    while (source) {
        source.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = source.gcount();
        if (count > 0)
            target.write(buffer.data(), count);
    }
    // bad() marks a real read error. The fail state that end of file leaves does not count.
    if (source.bad())
        return false;
    target.close();
    return !target.fail();
}

bool fileExists(FileSystem& files, std::u16string_view path)
{
    // An empty path is refused without asking the file system.
    return !path.empty() && files.entryInfo(path).kind == EntryKind::file;
}

bool folderExists(FileSystem& files, std::u16string_view path)
{
    return !path.empty() && files.entryInfo(path).kind == EntryKind::folder;
}

namespace {

// The file opened for reading with its size, when it fits in memory.
std::optional<std::pair<std::unique_ptr<InputFile>, size_t>> openWhole(FileSystem& files, std::u16string_view path)
{
    auto file = files.openForReading(path);
    if (!file)
        return std::nullopt;
    const uint64_t size = file->size();
    // A size above std::string's max_size is refused. This also keeps the cast to size_t from
    // cutting the value.
    if (size > static_cast<uint64_t>(std::string().max_size()))
        return std::nullopt;
    return std::make_pair(std::move(file), static_cast<size_t>(size));
}

}  // namespace

std::optional<std::string> readWholeFile(FileSystem& files, std::u16string_view path)
{
    auto opened = openWhole(files, path);
    if (!opened)
        return std::nullopt;
    std::string bytes(opened->second, '\0');
    if (opened->first->readAt(0, bytes) != bytes.size())
        return std::nullopt;
    return bytes;
}

std::optional<FileBytes> readFileBytes(FileSystem& files, std::u16string_view path)
{
    auto opened = openWhole(files, path);
    if (!opened)
        return std::nullopt;
    FileBytes bytes;
    bytes.size = opened->second;
    // At least one byte is allocated, so data is never null, even for an empty file.
    bytes.data.reset(new char[bytes.size > 0 ? bytes.size : 1]);
    if (opened->first->readAt(0, std::span(bytes.data.get(), bytes.size)) != bytes.size)
        return std::nullopt;
    return bytes;
}

bool isPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

std::u16string withTrailingBackslash(std::u16string_view folder)
{
    std::u16string result(folder);
    if (result.empty() || !isPathSeparator(result.back()))
        result.push_back(u'\\');
    return result;
}

std::u16string folderOfPath(std::u16string_view path)
{
    // The result keeps the last separator: "C:\a\b.txt" gives "C:\a\". A path with no separator
    // gives an empty string.
    for (size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return std::u16string(path.substr(0, i));
    return {};
}

std::u16string translatedListName(std::u16string_view extension)
{
    return u"translations." + std::u16string(extension);
}

std::u16string translatedBackupName(std::u16string_view extension)
{
    return u"backup of translations." + std::u16string(extension);
}

std::optional<std::u16string> findKeyList(FileSystem& files, std::u16string_view folder)
{
    const auto entries = files.listFolder(folder);
    if (!entries)
        return std::nullopt;
    for (const auto& entry : *entries) {
        const std::u16string_view name = entry.name;
        // The name must be longer than the extension itself, and the first match in listing order
        // is returned.
        if (!entry.isFolder && name.size() > keyListExtension.size()
            && equalsNoCase(name.substr(name.size() - keyListExtension.size()), keyListExtension))
            return withTrailingBackslash(folder) + entry.name;
    }
    return std::nullopt;
}

namespace {

// The high bit of each byte below 14 (CR is 13, LF 10) among eight bytes
// read little-endian, the classic test for a byte below n (n up to 128):
// the lowest bit set always marks a byte below 14; bits above it may be
// false alarms.
static_assert(std::endian::native == std::endian::little, "the line scan reads eight bytes little-endian");

uint64_t bytesBelowFourteen(uint64_t eight)
{
    // For byte 0x0A, subtracting 0x0E borrows and sets the high bit, and ~0x0A also has it, so bit
    // 7 is marked. Byte 0x41 gives 0x33, which has no high bit. For byte 0x90, ~ clears the high
    // bit. A borrow only carries upward, so any false alarm lies above a true hit.
    return (eight - 0x0E0E0E0E0E0E0E0Eull) & ~eight & 0x8080808080808080ull;
}

}  // namespace

// Project lists run to hundreds of thousands of short lines and
// pre-translation reads four of them per pack: eight bytes are passed over
// at a time while none of them can be a line break.
ProjectList ProjectList::fromBytes(std::string bytes)
{
    ProjectList list;
    // Line offsets and lengths are stored as uint32_t, which sets the 4 GiB limit.
    if (bytes.size() >= 0xFFFFFFFFu)
        throw std::length_error("a project list of 4 GiB or more");
    list.bytes_ = std::move(bytes);
    list.splitLines();
    return list;
}

void ProjectList::splitLines()
{
    const std::string_view text = bytes();
    const auto* const all = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    // Only one leading byte-order mark is skipped here.
    size_t position = text.starts_with(utf8ByteOrderMark) ? utf8ByteOrderMark.size() : 0;
    lines_.clear();
    lines_.reserve(size / 16 + 1);  // reserved pages that stay unused cost nothing
    size_t lineStart = position;
    const auto addLine = [&](size_t end) {
        lines_.push_back({static_cast<uint32_t>(lineStart), static_cast<uint32_t>(end - lineStart)});
    };
    while (position < size) {
        // The last fewer than eight bytes are checked one at a time.
        if (position + 8 <= size) {
            uint64_t eight = 0;
            std::memcpy(&eight, all + position, sizeof eight);
            const uint64_t low = bytesBelowFourteen(eight);
            if (low == 0) {
                position += 8;
                continue;
            }
            // countr_zero divided by 8 gives the byte index, so bit 23 means byte 2. That byte is
            // always truly below 14.
            position += static_cast<size_t>(std::countr_zero(low)) / 8;  // the first byte below 14
        }
        const unsigned char c = all[position];
        // A byte below 14 that is not CR or LF, such as a tab, is stepped over. The eight-byte
        // scan then resumes from the next byte.
        if (c > '\r' || (c != '\r' && c != '\n')) {
            ++position;
            continue;
        }
        addLine(position);
        // CR LF counts as one break, and a lone CR or LF ends a line too. "a\r\nb" gives "a" and
        // "b".
        position += (c == '\r' && position + 1 < size && all[position + 1] == '\n') ? 2 : 1;
        lineStart = position;
    }
    // A last line without a break is kept. A trailing break adds no empty line.
    if (lineStart < size)
        addLine(size);
}

std::u16string ProjectList::text(size_t row) const
{
    return toUtf16(line(row));
}

std::vector<std::u16string> ProjectList::texts() const
{
    std::vector<std::u16string> result;
    result.reserve(lines_.size());
    for (size_t row = 0; row < lines_.size(); ++row)
        result.push_back(text(row));
    return result;
}

std::optional<ProjectList> readProjectList(FileSystem& files, std::u16string_view path)
{
    auto bytes = readFileBytes(files, path);
    // The same 4 GiB limit as fromBytes is checked before splitting.
    if (!bytes || bytes->size >= 0xFFFFFFFFu)
        return std::nullopt;
    ProjectList list;
    // The read buffer moves into the list, and splitLines then indexes its lines.
    list.file_ = std::move(*bytes);
    list.splitLines();
    return list;
}

RewriteResult rewriteTranslatedList(FileSystem& files, std::u16string_view projectFolder,
                                    std::u16string_view extension, std::string_view rows)
{
    const std::u16string folder(projectFolder);
    const std::u16string listPath = folder + translatedListName(extension);
    const EntryInfo existing = files.entryInfo(listPath);
    // A backup is made only of an existing non-empty list. A failed copy stops before the list is
    // touched. A missing or empty list leaves any older backup as it was.
    if (existing.kind == EntryKind::file && existing.size > 0
        && !files.copyFile(listPath, folder + translatedBackupName(extension)))
        return RewriteResult::backupFailed;
    // The byte-order mark and the rows go in one writeFile call, so the temporary-and-replace step
    // covers both.
    const std::string_view pieces[] = {utf8ByteOrderMark, rows};
    return files.writeFile(listPath, pieces) ? RewriteResult::rewritten : RewriteResult::createFailed;
}

}  // namespace pellion
