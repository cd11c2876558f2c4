// Removing a folder with everything inside it, the one way every part of the
// engine does it. A directory junction or symbolic link inside the tree (or
// the tree's own root) is removed as a link and never entered: a standard user
// can plant one under a folder an elevated run later removes, and following it
// would delete whatever it points at. Read-only and hidden files are cleared
// first, which std::filesystem::remove_all does not do on Windows.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellion {

// True when nothing is left at the path (also when nothing was there). A root
// (see below) is refused: false, nothing removed.
bool removeFolderTree(std::u16string_view path);

// How much of the path is its root: "C:\" (or "C:"), "\\server\share\",
// "\\?\C:\", "\\?\UNC\server\share\" or a lone leading "\", with the
// separator that ends it; 0 for a relative path. A share path that stops
// before its share name is all root. Folder levels below it are the ones a
// program may create or remove.
size_t fileSystemRootLength(std::u16string_view path);

// An empty path, "\", a drive ("C:", "C:\"), or a share ("\\server\share"),
// with or without the "\\?\" or "\\?\UNC\" prefix and trailing separators:
// nothing any removal may take whole.
bool isFileSystemRoot(std::u16string_view path);

}  // namespace pellion
