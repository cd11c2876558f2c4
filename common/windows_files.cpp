// Whole-file reads and writes.

#include "common/windows_files.h"

#include <windows.h>

#include "common/folder_tree.h"
#include "common/wide.h"

namespace pellion {

// Every share mode is granted, so a file another process has open can still be read.
std::optional<std::string> readWholeFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(longPathForm(toWide(path)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER size{};
    std::optional<std::string> content;
    // Sizes of 0x7FFFFFFF bytes or more, or a failed size query, give nullopt; any other size fits
    // the DWORD count of one ReadFile call.
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF) {
        std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
        DWORD got = 0;
        // An empty file needs no read; otherwise a read that returns fewer bytes than the size
        // leaves content empty.
        if (bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size()))
            content = std::move(bytes);
    }
    CloseHandle(file);
    return content;
}

bool writeWholeFile(const std::u16string& path, std::string_view bytes)
{
    HANDLE file = CreateFileW(longPathForm(toWide(path)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::wstring longPathForm(std::wstring path)
{
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    // Under 248 characters the path only has its forward slashes turned to backslashes; a longer
    // "C:\x..." becomes "\\?\C:\x..." and a longer "\\srv\share\x..." becomes
    // "\\?\UNC\srv\share\x...".
    if (path.size() < MAX_PATH - 12 || path.starts_with(L"\\\\?\\"))
        return path;
    if (path.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + path.substr(2);
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return L"\\\\?\\" + path;
    return path;
}

bool createFolderPath(const std::u16string& path)
{
    const std::wstring wide = toWide(path);
    size_t end = wide.size();
    while (end > 0 && (wide[end - 1] == L'\\' || wide[end - 1] == L'/'))
        --end;
    const size_t root = fileSystemRootLength(path);
    if (end <= root)
        return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
    // Each separator past the root, and the end itself, marks a level that is created in turn:
    // with a 3-character root, "C:\a\b\" creates "C:\a" and then "C:\a\b".
    for (size_t level = root; level <= end; ++level) {
        if (level != end && wide[level] != L'\\' && wide[level] != L'/')
            continue;
        if (level == root)
            continue;
        // The result is ignored because levels that already exist fail here too; only the
        // attribute check below decides.
        CreateDirectoryW(longPathForm(wide.substr(0, level)).c_str(), nullptr);
    }
    const DWORD attributes = GetFileAttributesW(longPathForm(wide.substr(0, end)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace pellion
