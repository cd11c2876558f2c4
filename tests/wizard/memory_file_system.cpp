// The in-memory file system of the tests.

#include "memory_file_system.h"

#include <algorithm>
#include <memory>

#include "common/folder_tree.h"
#include "common/letter_case.h"

namespace pellion {

namespace {

// "\" as the only separator, no trailing separator, and, as Windows reads a
// path, a run of separators after the root counts as one.
std::u16string normalized(std::u16string_view path)
{
    // The view is copied so the caller's text stays untouched, and forward slashes become
    // backslashes first so that root detection and collapsing see only one separator kind.
    std::u16string result(path);
    for (auto& c : result)
        if (c == u'/')
            c = u'\\';
    const size_t root = fileSystemRootLength(result);
    // Collapsing starts past whatever fileSystemRootLength counts as the root, so separators
    // inside the root are kept. The floor of 1 keeps result[i - 1] in range. On an erase the index
    // does not advance, so a run of three separators shrinks to one.
    for (size_t i = std::max<size_t>(root, 1); i < result.size();)
        if (result[i] == u'\\' && result[i - 1] == u'\\')
            result.erase(i, 1);
        else
            ++i;
    // The size check keeps a lone "\" intact. Any other trailing separators are dropped, so
    // "C:\a\" and "C:\a" map to one key.
    while (result.size() > 1 && result.back() == u'\\')
        result.pop_back();
    return result;
}

// "\\", "\\server" and "\\server\": a share path without its share, which
// Windows never finds as a folder.
bool incompleteShare(std::u16string_view path)
{
    // Paths starting with "\\?\" are never treated as shares.
    if (!path.starts_with(u"\\\\") || path.starts_with(u"\\\\?\\"))
        return false;
    const std::u16string_view rest = path.substr(2);
    const size_t separator = rest.find(u'\\');
    // For "\\server\", rest is "server\", the separator is at 6 and 6 + 1 >= 7, so the result is
    // true. For "\\server\share", 7 < 12 gives false.
    return separator == std::u16string_view::npos || separator + 1 >= rest.size();
}

// Keys are normalized and upper-cased, so lookups ignore letter case and slash style, while each
// Node keeps the normalized path with its letter case for reporting names.
std::u16string keyOf(std::u16string_view path)
{
    return upperCase(normalized(path));
}

class MemoryInputFile final : public InputFile {
public:
    // The file holds its own shared snapshot of the bytes, so a later setFile on the same path
    // does not change what an open reader sees.
    explicit MemoryInputFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_->size(); }
    size_t readAt(uint64_t offset, std::span<char> into) override
    {
        // A read at or past the end yields 0. Otherwise the count is clipped to what remains, so a
        // short read means the end was reached.
        if (offset >= bytes_->size())
            return 0;
        const size_t count = std::min<uint64_t>(into.size(), bytes_->size() - offset);
        std::copy_n(bytes_->data() + offset, count, into.data());
        return count;
    }

private:
    std::shared_ptr<const std::string> bytes_;
};

}  // namespace

void MemoryFileSystem::setFile(std::u16string_view path, std::string bytes)
{
    const std::u16string key = keyOf(path);
    // On an existing key only the bytes and the folder flag change, so the stored path keeps the
    // spelling it was first given. A folder node at this key becomes a file.
    auto found = nodes_.find(key);
    if (found != nodes_.end()) {
        found->second.bytes = std::move(bytes);
        found->second.folder = false;
    } else {
        nodes_[key] = Node{normalized(path), std::move(bytes), false};
    }
}

void MemoryFileSystem::addFolder(std::u16string_view path)
{
    // This overwrites whatever sits under the key, including a file, whose bytes are dropped.
    nodes_[keyOf(path)] = Node{normalized(path), {}, true};
}

void MemoryFileSystem::remove(std::u16string_view path)
{
    // Only this exact key is erased. Nodes below it stay, so entryInfo still reports an implied
    // folder while any of them remain.
    nodes_.erase(keyOf(path));
}

// Folders and absent paths both give nullopt. A file's bytes are returned as a copy.
std::optional<std::string> MemoryFileSystem::file(std::u16string_view path) const
{
    const auto found = nodes_.find(keyOf(path));
    if (found == nodes_.end() || found->second.folder)
        return std::nullopt;
    return found->second.bytes;
}

std::vector<std::u16string> MemoryFileSystem::fileNames(std::u16string_view folder) const
{
    std::vector<std::u16string> names;
    const std::u16string prefix = keyOf(folder) + u"\\";
    for (const auto& [key, node] : nodes_)
        if (!node.folder && key.starts_with(prefix) && key.find(u'\\', prefix.size()) == std::u16string::npos)
            names.push_back(node.path.substr(node.path.rfind(u'\\') + 1));
    return names;
}

EntryInfo MemoryFileSystem::entryInfo(std::u16string_view path)
{
    std::u16string given(path);
    // The empty and incomplete-share checks run on the given text with only slashes swapped,
    // before normalizing rewrites it.
    std::replace(given.begin(), given.end(), u'/', u'\\');
    if (given.empty() || incompleteShare(given))
        return {};
    const std::u16string key = keyOf(path);
    const auto found = nodes_.find(key);
    if (found != nodes_.end())
        return found->second.folder ? EntryInfo{EntryKind::folder, 0} : EntryInfo{EntryKind::file, found->second.bytes.size()};
    // A path with no node of its own is still a folder when some key lies below it. The first key
    // at or after "key\" is the only candidate that needs checking.
    const auto inside = nodes_.lower_bound(key + u"\\");
    if (inside != nodes_.end() && inside->first.starts_with(key + u"\\"))
        return {EntryKind::folder, 0};
    return {};
}

std::optional<std::vector<FolderEntry>> MemoryFileSystem::listFolder(std::u16string_view folder)
{
    // This also accepts folders implied only by deeper keys.
    if (entryInfo(folder).kind != EntryKind::folder)
        return std::nullopt;
    const std::u16string prefix = keyOf(folder) + u"\\";
    std::map<std::u16string, FolderEntry> children;
    for (const auto& [key, node] : nodes_) {
        if (!key.starts_with(prefix))
            continue;
        // Each key under the prefix is cut to its first component. A cut key, meaning there is a
        // deeper path, marks the child as a folder even if it has no node of its own.
        const size_t separator = key.find(u'\\', prefix.size());
        const std::u16string childKey = key.substr(0, separator);
        // The first key seen for a child decides its entry. Because children is a std::map,
        // entries come out sorted by upper-case key.
        if (children.count(childKey))
            continue;
        const size_t nameStart = prefix.size();
        const size_t nameLength = separator == std::u16string::npos ? std::u16string::npos : separator - nameStart;
        // The name is sliced from node.path at the key's offsets, which relies on the stored path
        // lining up character for character with its key.
        children[childKey] = FolderEntry{node.path.substr(nameStart, nameLength),
                                         separator != std::u16string::npos || node.folder};
    }
    std::vector<FolderEntry> entries;
    for (auto& [key, entry] : children)
        entries.push_back(std::move(entry));
    return entries;
}

std::unique_ptr<InputFile> MemoryFileSystem::openForReading(std::u16string_view path)
{
    const auto found = nodes_.find(keyOf(path));
    if (found == nodes_.end() || found->second.folder)
        return nullptr;
    // Paths listed in unreadable are compared by key, so a different letter case or slash style
    // still blocks the open.
    for (const auto& locked : unreadable)
        if (keyOf(locked) == found->first)
            return nullptr;
    // Each successful open is recorded under its stored path, in call order.
    opened.push_back(found->second.path);
    return std::make_unique<MemoryInputFile>(std::make_shared<const std::string>(found->second.bytes));
}

bool MemoryFileSystem::writeFile(std::u16string_view path, std::span<const std::string_view> pieces)
{
    // Writing onto a folder, real or implied, fails, as does any write while failWrite is set. The
    // pieces are joined in order into one file.
    if (failWrite || entryInfo(path).kind == EntryKind::folder)
        return false;
    std::string bytes;
    for (const auto piece : pieces)
        bytes += piece;
    setFile(path, std::move(bytes));
    changed.push_back(normalized(path));
    return true;
}

bool MemoryFileSystem::copyFile(std::u16string_view from, std::u16string_view to)
{
    // file gives nullopt for a missing source and for a folder, so both make the copy fail. A
    // successful copy is recorded in changed like a write.
    const auto bytes = file(from);
    if (failCopy || !bytes || entryInfo(to).kind == EntryKind::folder)
        return false;
    setFile(to, *bytes);
    changed.push_back(normalized(to));
    return true;
}

}  // namespace pellion
