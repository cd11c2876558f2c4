// The project page's folder chooser: an explorer-style tree view of the
// user's common folders (Desktop, Documents, the home folder) and the drives,
// filled from the file system as the user opens folders, and below it a path
// box that shows the selected folder and takes a typed or pasted one (hidden
// folders and network paths the tree does not show included).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <string_view>
#include <vector>

namespace pellion {

class FolderTree {
public:
    // Creates the tree view and lists its roots; the path box comes with
    // createPathBox.
    void create(HWND parent, int id, RECT place, HFONT font);
    void createPathBox(HWND parent, int id, RECT place, HFONT font);
    HWND handle() const { return tree_; }
    HWND pathBox() const { return pathBox_; }

    // The path box's text as the user left it: the selected folder unless
    // the user typed over it. Empty when nothing is selected or typed.
    std::wstring selectedFolder() const;
    // Opens the tree down to the folder and selects it, unless it is selected
    // already; the path box shows it. A folder under none of the roots (a
    // network share) gets an item of its own at the top.
    void selectFolder(std::wstring_view folder);
    void clearSelection();

    // Notifications from the tree view; true when handled.
    bool handleNotify(const NMHDR& header);

private:
    enum class ItemKind { folder, drive, special };
    HTREEITEM insertItem(HTREEITEM parent, const std::wstring& name, const std::wstring& path, ItemKind kind);
    void insertSpecialFolder(int csidl);
    // The top item whose folder holds the path, the deepest one when several do.
    HTREEITEM rootHolding(const std::wstring& path) const;
    std::wstring treeSelection() const;
    void showInPathBox(const std::wstring& folder);
    // Lists the subfolders of the item once.
    void loadChildren(HTREEITEM item);
    const std::wstring& pathOf(HTREEITEM item) const;
    HTREEITEM childNamed(HTREEITEM parent, std::wstring_view name) const;

    struct Folder {
        std::wstring path;  // with a trailing "\"
        bool listed = false;
    };

    HWND tree_ = nullptr;
    HWND pathBox_ = nullptr;
    int folderImage_ = 0;
    int openFolderImage_ = 0;
    std::vector<Folder> folders_;  // item data: index into this list
};

}  // namespace pellion
