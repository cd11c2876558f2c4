// The recursive delete over the wide Win32 calls (Windows) or std::filesystem
// (host builds, whose remove_all removes symbolic links without following them).

#include "common/folder_tree.h"

#ifdef _WIN32
#include <windows.h>

#include <string>

#include "common/wide.h"
#include "common/windows_files.h"
#else
#include <filesystem>
#include <string>
#include <system_error>
#endif

namespace pellion {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The end of `count` more name parts from `at`, with the separator after the
// last one when there is one.
size_t afterParts(std::u16string_view path, size_t at, int count)
{
    for (int part = 0; part < count; ++part) {
        while (at < path.size() && !isSeparator(path[at]))
            ++at;
        if (at < path.size())
            ++at;
    }
    return at;
}

}  // namespace

size_t fileSystemRootLength(std::u16string_view path)
{
    if (path.starts_with(u"\\\\?\\UNC\\"))
        return afterParts(path, 8, 2);
    size_t start = 0;
    // A four-character "\\?\" or "\\.\" prefix stays part of the root, and the drive test runs on
    // what follows: "\\?\C:\x" gives 4 + 3 = 7.
    if (path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\"))
        start = 4;
    else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]))
        return afterParts(path, 2, 2);
    const std::u16string_view rest = path.substr(start);
    if (rest.size() >= 2 && rest[1] == u':')
        return start + (rest.size() >= 3 && isSeparator(rest[2]) ? 3 : 2);
    // A lone leading separator counts only without a prefix. "\\?\foo" gives 4.
    if (start == 0 && !rest.empty() && isSeparator(rest[0]))
        return 1;
    return start;
}

bool isFileSystemRoot(std::u16string_view path)
{
    size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    // Trailing separators are ignored before comparing. "C:\\\" trims to an end of 2, and its root
    // length of 3 reaches that, so it is a root; "C:\a" has end 4 and root 3, so it is not.
    return end == 0 || fileSystemRootLength(path) >= end;
}

#ifdef _WIN32

namespace {

constexpr DWORD noAttributes = INVALID_FILE_ATTRIBUTES;

// A link (junction, symbolic link, any reparse point) goes as itself. Its
// attributes are left alone: on some file systems changing them reaches the
// target.
bool removeLink(const std::wstring& path, DWORD attributes)
{
    // A directory link tries RemoveDirectoryW first and a file link tries DeleteFileW first, each
    // falling back to the other call. Neither call enters the target.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str());
    return DeleteFileW(path.c_str()) || RemoveDirectoryW(path.c_str());
}

bool removeFile(const std::wstring& path, DWORD attributes)
{
    // DeleteFileW fails on a read-only file, so these attributes are reset to normal first.
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != 0;
}

bool removeEntry(const std::wstring& path, DWORD attributes);

bool removeContents(const std::wstring& folder)
{
    bool allGone = true;
    WIN32_FIND_DATAW found;
    // The "\*" pattern lists every entry of the folder, including "." and "..", which the loop
    // skips.
    HANDLE search = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // removeEntry is called before the && so that one failed entry does not stop the remaining
        // entries from being tried.
        allGone = removeEntry(folder + L"\\" + found.cFileName, found.dwFileAttributes) && allGone;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return allGone;
}

bool removeEntry(const std::wstring& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return removeLink(path, attributes);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return removeFile(path, attributes);
    // The contents go first because RemoveDirectoryW removes only empty folders. Setting the
    // attributes to FILE_ATTRIBUTE_DIRECTORY clears read-only, hidden and system.
    const bool contentsGone = removeContents(path);
    if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_DIRECTORY);
    return RemoveDirectoryW(path.c_str()) && contentsGone;
}

}  // namespace

bool removeFolderTree(std::u16string_view path)
{
    std::wstring folder = longPathForm(toWide(path));
    // A root ("C:\", "\\server\share\") keeps its separator; anything else loses it.
    while (folder.size() > 1 && (folder.back() == L'\\') && folder[folder.size() - 2] != L':')
        folder.pop_back();
    if (isFileSystemRoot(fromWide(folder)))
        return false;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == noAttributes)
        return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
    return removeEntry(folder, attributes);
}

#else

bool removeFolderTree(std::u16string_view path)
{
    std::u16string folder(path);
    while (folder.size() > 1 && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.pop_back();
    if (isFileSystemRoot(folder))
        return false;
    const std::filesystem::path native(folder);
    std::error_code error;
    // The error from remove_all is not used. The result is judged by what is left, and
    // symlink_status makes a dangling link that is still there count as present.
    std::filesystem::remove_all(native, error);
    return !std::filesystem::exists(std::filesystem::symlink_status(native, error));
}

#endif

}  // namespace pellion
