// Files and folders of the machine changes: facts, folders, attributes,
// renames, restart-time replacements, hard links and the copy that never
// leaves a half-written target. Deciding what to copy, and what to do with a
// target in use, is the portable engine's work.

#include <windows.h>

#include <atomic>
#include <exception>

#include "common/wide.h"
#include "common/windows_files.h"
#include "engine/install/native/fault_points.h"
#include "engine/install/native/machine_changes_windows.h"

namespace pellion {

namespace {

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The folder part of a path with its closing separator; empty for a bare name.
std::wstring folderPart(const std::wstring& path)
{
    const auto last = path.find_last_of(L"\\/");
    return last == std::wstring::npos ? std::wstring() : path.substr(0, last + 1);
}

std::wstring withSeparator(std::wstring folder)
{
    if (!folder.empty() && !isSeparator(folder.back()))
        folder += L'\\';
    return folder;
}

// A name in the target's folder for the new bytes before they take the
// target's place: in the same folder so the final move is a rename on one
// volume. The name is free when chosen; the copy itself refuses to
// overwrite, so a file appearing meanwhile only costs another name.
std::wstring temporaryBeside(const std::wstring& target)
{
    static std::atomic<unsigned> counter{0};
    const std::wstring folder = folderPart(target);
    for (;;) {
        wchar_t name[48];
        wsprintfW(name, L"~pellion%lx-%x.tmp", GetCurrentProcessId(), counter++);
        std::wstring candidate = longPathForm(folder + name);
        // Anything but an existing file (a missing folder among it) is for
        // the copy to report.
        if (GetFileAttributesW(candidate.c_str()) == INVALID_FILE_ATTRIBUTES)
            return candidate;
    }
}

// Moves the finished temporary file over the target. A read-only target
// refuses the replacement; its attribute is cleared for the move and put
// back when the move fails all the same.
uint32_t moveOver(const std::wstring& temporary, const std::wstring& target)
{
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
        return 0;
    uint32_t error = lastErrorOr(ERROR_ACCESS_DENIED);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && SetFileAttributesW(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return 0;
        error = lastErrorOr(ERROR_ACCESS_DENIED);
        SetFileAttributesW(target.c_str(), attributes);
    }
    return error;
}

struct CopyContext {
    const CopyProgress* progress = nullptr;
    uint64_t reported = 0;
    bool anyReport = false;
    bool stopped = false;
    // An exception may not cross the system's frames; it is carried out.
    std::exception_ptr failure;

    // Hands the count to the caller's progress; false when the copy is to stop.
    bool report(uint64_t bytes)
    {
        reported = bytes;
        anyReport = true;
        try {
            if (*progress && !(*progress)(bytes))
                stopped = true;
        } catch (...) {
            failure = std::current_exception();
        }
        return !stopped && !failure;
    }
};

// CopyFileEx's progress routine: a plain stdcall function, as the system calls it.
DWORD CALLBACK reportCopyProgress(LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                  DWORD, HANDLE, HANDLE, LPVOID data)
{
    auto& context = *static_cast<CopyContext*>(data);
    return context.report(static_cast<uint64_t>(transferred.QuadPart)) ? PROGRESS_CONTINUE : PROGRESS_CANCEL;
}

std::optional<std::array<uint16_t, 4>> versionOf(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed
        || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return std::nullopt;
    const std::array<uint16_t, 4> parts{
        HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
        HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    if (parts == std::array<uint16_t, 4>{})
        return std::nullopt;
    return parts;
}

void collectMatches(const std::wstring& folder, const std::wstring& relative, const std::wstring& pattern,
                    bool recursive, std::vector<std::u16string>& found)
{
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                found.push_back(fromWide(relative + entry.cFileName));
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (!recursive)
        return;
    std::vector<std::wstring> subfolders;
    search = FindFirstFileW((folder + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = entry.cFileName;
        // A junction or link is never entered: it may lead anywhere, even
        // back up the tree.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            && name != L"." && name != L"..")
            subfolders.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    for (const auto& name : subfolders)
        collectMatches(folder + name + L"\\", relative + name + L"\\", pattern, recursive, found);
}

}  // namespace

FileFacts WindowsMachineChanges::fileFacts(std::u16string_view path)
{
    const std::wstring wide = widePath(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
        return {};
    FileFacts facts;
    facts.exists = true;
    facts.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    facts.modified = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32)
                     | data.ftLastWriteTime.dwLowDateTime;
    return facts;
}

std::optional<std::array<uint16_t, 4>> WindowsMachineChanges::fileVersion(std::u16string_view path)
{
    return versionOf(widePath(path));
}

uint32_t WindowsMachineChanges::createFolder(std::u16string_view folder)
{
    const std::wstring wide = widePath(folder);
    if (CreateDirectoryW(wide.c_str(), nullptr))
        return 0;
    const uint32_t error = lastErrorOr(ERROR_CANNOT_MAKE);
    if (error == ERROR_ALREADY_EXISTS) {
        // Only a folder of that name counts; a file there blocks the path.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
    }
    return error;
}

uint32_t WindowsMachineChanges::removeEmptyFolder(std::u16string_view folder)
{
    if (RemoveDirectoryW(widePath(folder).c_str()))
        return 0;
    const uint32_t error = lastErrorOr(ERROR_ACCESS_DENIED);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

bool WindowsMachineChanges::folderIsEmpty(std::u16string_view folder)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((withSeparator(widePath(folder)) + L"*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;  // a folder that cannot be listed is no empty folder
    bool empty = true;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..")
            empty = false;
    } while (empty && FindNextFileW(search, &entry));
    FindClose(search);
    return empty;
}

uint32_t WindowsMachineChanges::setAttributes(std::u16string_view path, uint32_t attributes)
{
    return SetFileAttributesW(widePath(path).c_str(), attributes) ? 0 : lastErrorOr(ERROR_ACCESS_DENIED);
}

uint32_t WindowsMachineChanges::deleteFile(std::u16string_view path)
{
    return DeleteFileW(widePath(path).c_str()) ? 0 : lastErrorOr(ERROR_ACCESS_DENIED);
}

bool WindowsMachineChanges::canOpenExclusively(std::u16string_view path)
{
    const UniqueHandle file(CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

uint32_t WindowsMachineChanges::renameFile(std::u16string_view from, std::u16string_view to)
{
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), 0) ? 0 : lastErrorOr(ERROR_ACCESS_DENIED);
}

uint32_t WindowsMachineChanges::replaceAtRestart(std::u16string_view from, std::u16string_view to)
{
    // The session manager takes the plain form of both names.
    const std::wstring source = toWide(from);
    const std::wstring target = toWide(to);
    const DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (to.empty() ? 0 : MOVEFILE_REPLACE_EXISTING);
    return MoveFileExW(source.c_str(), to.empty() ? nullptr : target.c_str(), flags) ? 0
                                                                                    : lastErrorOr(ERROR_ACCESS_DENIED);
}

bool WindowsMachineChanges::sameVolume(std::u16string_view first, std::u16string_view second)
{
    const auto volumeOf = [](std::u16string_view path) {
        std::wstring volume(32768, L'\0');
        if (!GetVolumePathNameW(widePath(path).c_str(), volume.data(), static_cast<DWORD>(volume.size())))
            return std::wstring();
        volume.resize(wcslen(volume.c_str()));
        return volume;
    };
    const std::wstring firstVolume = volumeOf(first);
    const std::wstring secondVolume = volumeOf(second);
    return !firstVolume.empty() && !secondVolume.empty() && lstrcmpiW(firstVolume.c_str(), secondVolume.c_str()) == 0;
}

uint32_t WindowsMachineChanges::hardLink(std::u16string_view source, std::u16string_view target)
{
    if (failThisCopy())
        return faultPointError;
    // A free name is linked at once; an existing target is linked under a
    // temporary name first, then moved over, so it stays until the new one
    // is there. The link shares the source's attributes, so they are left alone.
    const std::wstring wideTarget = widePath(target);
    const std::wstring wideSource = widePath(source);
    if (CreateHardLinkW(wideTarget.c_str(), wideSource.c_str(), nullptr))
        return 0;
    const uint32_t direct = lastErrorOr(ERROR_ACCESS_DENIED);
    if (direct != ERROR_FILE_EXISTS && direct != ERROR_ALREADY_EXISTS)
        return direct;
    const std::wstring temporary = temporaryBeside(wideTarget);
    if (!CreateHardLinkW(temporary.c_str(), wideSource.c_str(), nullptr))
        return lastErrorOr(ERROR_ACCESS_DENIED);
    const uint32_t error = moveOver(temporary, wideTarget);
    if (error)
        DeleteFileW(temporary.c_str());
    return error;
}

namespace {

// Copies to a name that must not exist yet and reports the whole size when
// the system gave no report (Wine never does); the answer may still stop the
// copy. The name must have been free just before: whatever fails or stops,
// nothing is left there, unless someone else took the name meanwhile.
uint32_t copyToFreshName(const std::wstring& source, const std::wstring& destination, CopyContext& context)
{
    if (!CopyFileExW(source.c_str(), destination.c_str(), reportCopyProgress, &context, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS)) {
        const uint32_t error = lastErrorOr(ERROR_WRITE_FAULT);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            DeleteFileW(destination.c_str());
        return error;
    }
    WIN32_FILE_ATTRIBUTE_DATA copy{};
    if (GetFileAttributesExW(destination.c_str(), GetFileExInfoStandard, &copy)) {
        const uint64_t size = (static_cast<uint64_t>(copy.nFileSizeHigh) << 32) | copy.nFileSizeLow;
        if ((!context.anyReport || context.reported != size) && !context.report(size)) {
            DeleteFileW(destination.c_str());
            return errorCancelled;
        }
    }
    // The copy carries the source's attributes; the target gets the normal
    // one, so a read-only medium leaves no read-only file.
    SetFileAttributesW(destination.c_str(), FILE_ATTRIBUTE_NORMAL);
    return 0;
}

}  // namespace

uint32_t WindowsMachineChanges::copyFile(std::u16string_view source, std::u16string_view target,
                                         const CopyProgress& progress)
{
    if (failThisCopy())
        return faultPointError;
    const std::wstring wideSource = widePath(source);
    const std::wstring wideTarget = widePath(target);
    CopyContext context;
    context.progress = &progress;
    // A target that does not exist yet is copied to directly: there is no
    // old file to protect, and a failed copy removes what it made. (Only
    // then: a copy that fails for another reason must never remove a file
    // that was there before.)
    uint32_t error = ERROR_FILE_EXISTS;
    if (GetFileAttributesW(wideTarget.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = copyToFreshName(wideSource, wideTarget, context);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            if (context.failure)
                std::rethrow_exception(context.failure);
            return context.stopped && error ? errorCancelled : error;
        }
    }
    // An existing target keeps its bytes until the new ones are complete
    // beside it under a temporary name.
    std::wstring temporary;
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = temporaryBeside(wideTarget);
        error = copyToFreshName(wideSource, temporary, context);
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return error;  // every name was taken by someone else: none of them is ours to remove
    if (!error) {
        error = moveOver(temporary, wideTarget);
        if (error)
            DeleteFileW(temporary.c_str());
    }
    if (error) {
        if (context.failure)
            std::rethrow_exception(context.failure);
        if (context.stopped)
            return errorCancelled;
    }
    return error;
}

std::vector<std::u16string> WindowsMachineChanges::matchingFiles(std::u16string_view folder,
                                                                 std::u16string_view pattern, bool recursive)
{
    std::vector<std::u16string> found;
    collectMatches(withSeparator(widePath(folder)), std::wstring(), toWide(pattern), recursive, found);
    return found;
}

}  // namespace pellion
