// The folder tree lists a folder's subfolders only when the folder is opened
// or selected, so a tree over whole drives costs no more than what the user
// looks at. Hidden folders are left out, as the shell leaves them out; the
// path box reaches them, and selecting by path adds the folders it passes
// through. What the user leaves in the path box is the answer: the tree is a
// way to fill it.

#include "folder_tree.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstring>

namespace pellion {

namespace {

// Compares ordinally and ignoring case (the TRUE argument). The lengths are passed explicitly, so
// the views need no terminating null.
bool sameName(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

// Brings a folder to the form every stored path keeps: forward slashes become backslashes, and one
// backslash ends it. The trailing check runs before the conversion, so "C:/a" and "C:/a/" both
// give "C:\a\". An empty folder stays empty.
std::wstring withBackslash(std::wstring_view folder)
{
    std::wstring path(folder);
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    for (auto& c : path)
        if (c == L'/')
            c = L'\\';
    return path;
}

// "C:\" of "C:\a\b\", "\\server\share\" of "\\server\share\a\"; empty for
// anything else.
std::wstring rootOf(const std::wstring& path)
{
    // Only the colon and backslash are checked, not that the first character is a letter.
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return path.substr(0, 3);
    // For "\\srv\pub\a\", server is 5 and share is 9, giving "\\srv\pub\". A share with no
    // backslash after it, or an empty share name, gives the empty result.
    if (path.starts_with(L"\\\\")) {
        const size_t server = path.find(L'\\', 2);
        const size_t share = server == std::wstring::npos ? server : path.find(L'\\', server + 1);
        if (share != std::wstring::npos && share > server + 1)
            return path.substr(0, share + 1);
    }
    return {};
}

// Returns the index of the small icon in the system image list, or 0 when the shell call fails;
// callers read 0 as no icon. The display name is requested, and written, only when displayName is
// given. With SHGFI_USEFILEATTRIBUTES in flags the shell works from the attributes and does not
// touch the path.
int systemIcon(const wchar_t* path, DWORD attributes, UINT flags, std::wstring* displayName = nullptr)
{
    SHFILEINFOW info{};
    const UINT more = displayName ? SHGFI_DISPLAYNAME : 0;
    if (!SHGetFileInfoW(path, attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags | more))
        return 0;
    if (displayName)
        *displayName = info.szDisplayName;
    return info.iIcon;
}

// Names a drive by its kind when it has no label of its own; unknown kinds are just "Drive".
const wchar_t* driveKindName(UINT type)
{
    switch (type) {
    case DRIVE_REMOVABLE:
        return L"Removable Disk";
    case DRIVE_FIXED:
        return L"Local Disk";
    case DRIVE_REMOTE:
        return L"Network Drive";
    case DRIVE_CDROM:
        return L"CD Drive";
    case DRIVE_RAMDISK:
        return L"RAM Disk";
    }
    return L"Drive";
}

// The folder must already end in a backslash, because "*" is appended directly. A search that
// cannot start gives an empty list. The result is sorted case-insensitively with lstrcmpiW.
std::vector<std::wstring> subfolderNames(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = data.cFileName;
        // FindExSearchLimitToDirectories is only a request, so files are filtered here as well;
        // hidden folders and the "." and ".." entries are left out too.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
            || name == L"." || name == L"..")
            continue;
        names.emplace_back(name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    std::sort(names.begin(), names.end(),
              [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    return names;
}

}  // namespace

// The image list and the two generic folder icons must be set before any item is inserted, because
// insertItem reads folderImage_ and openFolderImage_. Roots are added in order: special folders
// first, then drives.
void FolderTree::create(HWND parent, int id, RECT place, HFONT font)
{
    tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT
                                | TVS_SHOWSELALWAYS,
                            place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    SHFILEINFOW info{};
    // Asking for the icon index of any path with SHGFI_SYSICONINDEX returns the handle of the
    // system image list itself.
    const auto images = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(
        L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    // The system's image list is shared: the tree view never destroys it.
    if (images)
        TreeView_SetImageList(tree_, images, TVSIL_NORMAL);
    // The name "folder" with SHGFI_USEFILEATTRIBUTES gets the generic folder icon without any file
    // being read.
    folderImage_ = systemIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES);
    openFolderImage_ = systemIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON);

    // The user's own folders first, as the shell's folder pickers show them.
    for (const int folder : {CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_PROFILE})
        insertSpecialFolder(folder);
    wchar_t drives[512] = {};
    // When the buffer is too small, the call returns the size it needs, which is at least the
    // buffer size; no drives are listed then.
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(drives) - 1), drives);
    if (length == 0 || length >= std::size(drives))
        return;
    // The buffer holds strings like "C:\", each ending in a null, with an empty string at the end.
    for (const wchar_t* root = drives; *root; root += wcslen(root) + 1)
        insertItem(TVI_ROOT, L"", root, ItemKind::drive);
}

// Runs after create, so the box starts with the tree's selection, or empty when there is none.
void FolderTree::createPathBox(HWND parent, int id, RECT place, HFONT font)
{
    pathBox_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                               place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(pathBox_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Folder names complete as they are typed, network paths included.
    SHAutoComplete(pathBox_, SHACF_FILESYS_DIRS);
    showInPathBox(treeSelection());
}

void FolderTree::insertSpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // A folder the shell cannot report, or one that is not a directory, gets no item.
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) || !path[0])
        return;
    const DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    const std::wstring folder = withBackslash(path);
    // The same folder reached through two CSIDLs is listed once.
    for (HTREEITEM item = TreeView_GetRoot(tree_); item; item = TreeView_GetNextSibling(tree_, item))
        if (sameName(pathOf(item), folder))
            return;
    insertItem(TVI_ROOT, L"", folder, ItemKind::special);
}

// name is only used for ItemKind::folder; special folders and drives compute their own text. Each
// item's lParam is its index in folders_. Nothing is ever removed from folders_, so these indexes
// stay valid.
HTREEITEM FolderTree::insertItem(HTREEITEM parent, const std::wstring& name, const std::wstring& path, ItemKind kind)
{
    std::wstring text = name;
    int image = folderImage_;
    int selectedImage = openFolderImage_;
    if (kind == ItemKind::special) {
        std::wstring displayName;
        image = selectedImage = systemIcon(path.c_str(), 0, 0, &displayName);
        if (image == 0)
            image = folderImage_, selectedImage = openFolderImage_;
        text = displayName;
        if (text.empty()) {
            // Falls back to the last part of the path. For "D:\Work\Notes\", end is 13 and the
            // previous backslash is at 7, giving "Notes".
            const size_t end = path.size() - 1;
            text = path.substr(path.rfind(L'\\', end - 1) + 1, end - path.rfind(L'\\', end - 1) - 1);
        }
    }
    if (kind == ItemKind::drive) {
        // Drives that may hold no medium are not touched while listing them.
        const UINT type = GetDriveTypeW(path.c_str());
        // Removable and CD drives are given attributes instead of being read, and no display name
        // is asked for, so they always get their kind name.
        const bool mayBeEmpty = type == DRIVE_REMOVABLE || type == DRIVE_CDROM;
        std::wstring displayName;
        image = selectedImage = systemIcon(path.c_str(), mayBeEmpty ? FILE_ATTRIBUTE_DIRECTORY : 0,
                                           mayBeEmpty ? SHGFI_USEFILEATTRIBUTES : 0, mayBeEmpty ? nullptr : &displayName);
        const std::wstring letter = path.substr(0, path.size() - 1);  // "C:"
        // A drive without a label is named by its kind, as the shell does.
        const bool labelled = !displayName.empty() && displayName.front() != L'(' && displayName != path;
        if (!labelled)
            text = std::wstring(driveKindName(type)) + L" (" + letter + L")";
        else if (displayName.find(letter) == std::wstring::npos)
            text = displayName + L" (" + letter + L")";
        else
            text = displayName;
    }
    folders_.push_back({withBackslash(path), false});

    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // The tree view copies the text on insertion, so pointing into the local string is enough.
    insert.item.pszText = text.data();
    insert.item.lParam = static_cast<LPARAM>(folders_.size() - 1);
    // Setting the child count to 1 shows the expand button before the folder is listed;
    // loadChildren clears it when no subfolders turn up.
    insert.item.cChildren = 1;  // until the folder is listed
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    return TreeView_InsertItem(tree_, &insert);
}

// Returns a static empty string for a null item, an item that cannot be read, or an index outside
// folders_. The returned reference points into folders_, so it holds only until folders_ next
// grows.
const std::wstring& FolderTree::pathOf(HTREEITEM item) const
{
    static const std::wstring none;
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (!item || !TreeView_GetItem(tree_, &data) || data.lParam < 0
        || static_cast<size_t>(data.lParam) >= folders_.size())
        return none;
    return folders_[static_cast<size_t>(data.lParam)].path;
}

void FolderTree::loadChildren(HTREEITEM item)
{
    TVITEMW data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    // A negative lParam turns into a huge size_t and is caught by the same bound.
    if (!item || !TreeView_GetItem(tree_, &data) || static_cast<size_t>(data.lParam) >= folders_.size())
        return;
    const size_t index = static_cast<size_t>(data.lParam);
    if (folders_[index].listed)
        return;
    // Marked as listed before listing, so a folder whose listing fails or is empty is not searched
    // again.
    folders_[index].listed = true;
    // Copied rather than referenced, because insertItem below grows folders_ and would move the
    // string.
    const std::wstring folder = folders_[index].path;
    const auto names = subfolderNames(folder);
    // Children that selectFolder inserted earlier are not added a second time.
    for (const auto& name : names)
        if (!childNamed(item, name))
            insertItem(item, name, folder + name, ItemKind::folder);
    if (!TreeView_GetChild(tree_, item)) {
        data.mask = TVIF_CHILDREN;
        data.cChildren = 0;
        TreeView_SetItem(tree_, &data);
    }
}

HTREEITEM FolderTree::childNamed(HTREEITEM parent, std::wstring_view name) const
{
    // Compares the last part of each child's path; for "C:\a\Docs\" that is "Docs". The search is
    // a linear scan of the children.
    for (HTREEITEM child = TreeView_GetChild(tree_, parent); child; child = TreeView_GetNextSibling(tree_, child)) {
        const std::wstring& path = pathOf(child);
        // The last part of "...\name\".
        const size_t end = path.size() - 1;
        const size_t start = path.rfind(L'\\', end - 1) + 1;
        if (sameName(std::wstring_view(path).substr(start, end - start), name))
            return child;
    }
    return nullptr;
}

std::wstring FolderTree::treeSelection() const
{
    return pathOf(TreeView_GetSelection(tree_));
}

std::wstring FolderTree::selectedFolder() const
{
    // Before the path box exists, the tree's selection stands in for it.
    if (!pathBox_)
        return treeSelection();
    const int length = GetWindowTextLengthW(pathBox_);
    // The extra character leaves room for the terminating null. The string is then cut to the
    // count actually copied, and the text is returned exactly as typed, without normalising.
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(pathBox_, text.data(), length + 1)));
    return text;
}

// Folders show as Explorer's address bar shows them: without the trailing
// "\" except at a drive's root.
void FolderTree::showInPathBox(const std::wstring& folder)
{
    if (!pathBox_)
        return;
    std::wstring text = folder;
    // The size > 3 test keeps the backslash of a drive root such as "C:\", while "C:\a\" shows as
    // "C:\a".
    if (text.size() > 3 && text.back() == L'\\')
        text.pop_back();
    SetWindowTextW(pathBox_, text.c_str());
}

HTREEITEM FolderTree::rootHolding(const std::wstring& path) const
{
    HTREEITEM best = nullptr;
    size_t bestLength = 0;
    for (HTREEITEM item = TreeView_GetRoot(tree_); item; item = TreeView_GetNextSibling(tree_, item)) {
        const std::wstring& root = pathOf(item);
        // Roots end in a backslash, so a match always falls on a folder boundary: "C:\Work\" holds
        // "C:\Work\a\" but not "C:\Workshop\". With roots "C:\" and "C:\Work\", the longer one
        // wins.
        if (root.size() > bestLength && root.size() <= path.size()
            && sameName(std::wstring_view(path).substr(0, root.size()), root)) {
            best = item;
            bestLength = root.size();
        }
    }
    return best;
}

void FolderTree::selectFolder(std::wstring_view folder)
{
    const std::wstring path = withBackslash(folder);
    // When the folder is already selected, only the path box is rewritten, which replaces what the
    // user typed with the normalised form.
    if (!treeSelection().empty() && sameName(treeSelection(), path)) {
        showInPathBox(treeSelection());
        return;
    }
    HTREEITEM item = rootHolding(path);
    if (!item) {
        // An empty folder finds no root, and neither does a relative path. Either one clears the
        // selection.
        const std::wstring root = rootOf(path);
        if (root.empty()) {
            clearSelection();
            return;
        }
        // A drive or share outside every root gets a new top item, shown without its trailing
        // backslash, as in "\\srv\pub".
        item = insertItem(TVI_ROOT, root.substr(0, root.size() - 1), root, ItemKind::folder);
    }

    std::vector<HTREEITEM> ancestors;
    size_t start = pathOf(item).size();
    // Walks the parts after the root. For "C:\Work\a\b\" under "C:\Work\", start goes 8, 10, 12,
    // giving "a", then "b"; the loop stops when start reaches the size. Doubled backslashes give
    // empty names, which are skipped.
    while (item && start < path.size()) {
        const size_t end = path.find(L'\\', start);
        const std::wstring name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        loadChildren(item);
        HTREEITEM child = childNamed(item, name);
        // Adds a folder the listing left out, such as a hidden one. The parent's button is
        // restored, because loadChildren may just have cleared it.
        if (!child) {
            child = insertItem(item, name, pathOf(item) + name, ItemKind::folder);
            TVITEMW data{};
            data.mask = TVIF_CHILDREN;
            data.hItem = item;
            data.cChildren = 1;
            TreeView_SetItem(tree_, &data);
        }
        ancestors.push_back(item);
        item = child;
    }
    // Expanding comes after the whole chain is built. The expand notifications then find each
    // ancestor already listed.
    for (HTREEITEM ancestor : ancestors)
        TreeView_Expand(tree_, ancestor, TVE_EXPAND);
    // Selecting sends TVN_SELCHANGED, and handleNotify answers it by listing the folder and
    // filling the path box.
    TreeView_SelectItem(tree_, item);
    TreeView_EnsureVisible(tree_, item);
    // Keep the drives in sight when the folder's name fits without scrolling sideways.
    RECT text{};
    RECT client{};
    // On input, TVM_GETITEMRECT reads the item handle from the start of the rectangle. TRUE asks
    // for the rectangle of the text alone.
    std::memcpy(&text, &item, sizeof item);  // the message takes the item in the rectangle
    // The text's right edge plus the current scroll position measures it from the unscrolled left.
    // If that fits in the client area, the tree scrolls fully left.
    if (SendMessageW(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)) && GetClientRect(tree_, &client)
        && text.right + GetScrollPos(tree_, SB_HORZ) <= client.right)
        SendMessageW(tree_, WM_HSCROLL, SB_LEFT, 0);
}

void FolderTree::clearSelection()
{
    TreeView_SelectItem(tree_, nullptr);
    showInPathBox(L"");
}

bool FolderTree::handleNotify(const NMHDR& header)
{
    // Notifications from other controls are left to the caller.
    if (header.hwndFrom != tree_)
        return false;
    // Tree view notifications begin with an NMHDR, so the header can be read as the larger
    // structure.
    const auto& change = reinterpret_cast<const NMTREEVIEWW&>(header);
    switch (header.code) {
    case TVN_ITEMEXPANDINGW:
        // Only expanding lists children; collapsing needs nothing.
        if (change.action & TVE_EXPAND)
            loadChildren(change.itemNew.hItem);
        return true;
    case TVN_SELCHANGEDW:
        // A selected folder shows at once whether it has subfolders.
        loadChildren(change.itemNew.hItem);
        showInPathBox(pathOf(change.itemNew.hItem));
        return true;
    }
    return false;
}

}  // namespace pellion
