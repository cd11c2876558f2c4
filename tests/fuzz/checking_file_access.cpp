// The checking file layer: the Windows path rules and the in-memory files.

#include "tests/fuzz/checking_file_access.h"

#include <array>
#include <cstring>

#include "common/letter_case.h"
#include "common/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace pellion::fuzz {

namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Builds the map key: upper-cases, turns every "/" into "\" and drops trailing "\" so that, for
// example, "c:/Out/" and "C:\OUT" share the key "C:\OUT". A lone "\" is kept so the key is never
// emptied.
std::u16string keyOf(std::u16string_view path)
{
    std::u16string key = upperCase(path);
    for (auto& c : key)
        if (c == u'/')
            c = u'\\';
    while (key.size() > 1 && key.back() == u'\\')
        key.pop_back();
    return key;
}

// The names Windows opens as devices, whatever extension follows a dot and
// with blanks before it: the list Python's ntpath.isreserved keeps, which
// includes the superscript port numbers and the console names.
bool isDeviceName(std::u16string_view part)
{
    // Only the text before the first dot counts, and trailing blanks are cut, so "nul .txt" reads
    // as "NUL". With no dot, find gives npos and the whole part is taken.
    std::u16string base = upperCase(part.substr(0, part.find(u'.')));
    while (!base.empty() && base.back() == u' ')
        base.pop_back();
    for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (base == device)
            return true;
    // COM and LPT count only with exactly one port digit after them, 1 to 9 or superscript one to
    // three, so "COM0" and "COM10" pass.
    if (base.size() != 4 || (base.substr(0, 3) != u"COM" && base.substr(0, 3) != u"LPT"))
        return false;
    const char16_t digit = base[3];
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

// Expects a non-empty part, since back() is read; unsafeTargetPath only passes parts with i >
// start.
std::optional<std::string> unsafePart(std::u16string_view part)
{
    if (part == u"." || part == u"..")
        return "a part that names the folder itself or its parent";
    if (part.back() == u'.' || part.back() == u' ')
        return "a part ending in a dot or blank, which Windows drops";
    for (const char16_t c : part) {
        if (c == u':')
            return "a colon: drive letter or alternate data stream";
        if (c < 0x20 || std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos)
            return "a character no Windows file name holds";
    }
    if (isDeviceName(part))
        return "a device name";
    return std::nullopt;
}

// Reads from its own copy of the bytes. The bounds test compares size minus offset with count, so
// a huge offset plus count cannot wrap. With size 10, offset 8 and count 3, 2 < 3 refuses the
// read.
class MemoryInput final : public archive::InputFile {
public:
    explicit MemoryInput(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_->size(); }
    bool readAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (offset > bytes_->size() || bytes_->size() - offset < count)
            return false;
        if (count != 0)
            std::memcpy(buffer, bytes_->data() + offset, count);
        return true;
    }

private:
    std::shared_ptr<std::string> bytes_;
};

// Shares the node's byte string, so written bytes show in the map at once and close has nothing to
// flush. position is always the end, and writeAt may only overwrite bytes already written, never
// extend them.
class MemoryOutput final : public archive::OutputFile {
public:
    explicit MemoryOutput(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    bool write(const void* data, size_t count) override
    {
        bytes_->append(static_cast<const char*>(data), count);
        return true;
    }
    bool writeAt(uint64_t offset, const void* data, size_t count) override
    {
        if (offset > bytes_->size() || bytes_->size() - offset < count)
            return false;
        bytes_->replace(static_cast<size_t>(offset), count, static_cast<const char*>(data), count);
        return true;
    }
    uint64_t position() const override { return bytes_->size(); }
    bool close() override { return true; }

private:
    std::shared_ptr<std::string> bytes_;
};

}  // namespace

// The target's length is used on the raw path, so "C:\Out" allows "C:\Out\a" but not "C:\Outer\x",
// where the character after the prefix is no separator. After that, each part of the rest is
// checked: "C:\Out\a\..\b" fails on "..".
std::optional<std::string> unsafeTargetPath(std::u16string_view path, std::u16string_view targetFolder)
{
    const std::u16string target = keyOf(targetFolder);
    if (keyOf(path) == target)
        return std::nullopt;
    if (path.size() <= target.size() + 1 || keyOf(path.substr(0, target.size())) != target
        || !isSeparator(path[target.size()]))
        return "a path outside the target folder";
    const std::u16string_view rest = path.substr(target.size() + 1);
    size_t start = 0;
    // Runs one step past the end so the last part, which has no separator after it, is checked
    // too.
    for (size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && !isSeparator(rest[i]))
            continue;
        // Empty parts (doubled separators) Windows merges: harmless.
        if (i > start)
            if (auto why = unsafePart(rest.substr(start, i - start)))
                return why;
        start = i + 1;
    }
    return std::nullopt;
}

// Until this runs, target_ is empty, checkWrite lets everything through and changes_ stays at
// zero.
void CheckingFileAccess::startChecking(std::u16string targetFolder)
{
    target_ = std::move(targetFolder);
}

// fail aborts, so only allowed writes are counted. The count is taken before the operation tests
// its own conditions, so a call that then returns false still counts.
void CheckingFileAccess::checkWrite(std::u16string_view path)
{
    if (!target_)
        return;
    if (const auto why = unsafeTargetPath(path, *target_)) {
        const std::string message = "write outside the target folder: " + toUtf8(path) + " (" + *why + ")";
        fail(message.c_str());
    }
    ++changes_;
}

const CheckingFileAccess::Node* CheckingFileAccess::find(std::u16string_view path) const
{
    const auto found = nodes_.find(keyOf(path));
    return found == nodes_.end() ? nullptr : &found->second;
}

// The parent is everything before the last "\". A key with no "\" has no parent. For "C:\X" the
// parent is the drive root, which has no node.
bool CheckingFileAccess::parentIsFolder(std::u16string_view path) const
{
    const std::u16string key = keyOf(path);
    const size_t at = key.rfind(u'\\');
    if (at == std::u16string::npos)
        return false;
    // "C:" is the root of its drive and always there.
    if (at == 2 && key[1] == u':')
        return true;
    const Node* parent = find(std::u16string_view(key).substr(0, at));
    return parent && parent->folder;
}

std::optional<std::string> CheckingFileAccess::contents(std::u16string_view path) const
{
    const Node* node = find(path);
    if (!node || node->folder)
        return std::nullopt;
    return *node->bytes;
}

// Setup only: no check and no count, no parent needed, and any node under the same key is
// replaced, a folder included. The fresh node has its own bytes, so writers still holding the old
// buffer no longer reach the map.
void CheckingFileAccess::putFile(std::u16string_view path, std::string bytes)
{
    Node node;
    node.path = std::u16string(path);
    *node.bytes = std::move(bytes);
    nodes_[keyOf(path)] = std::move(node);
}

// Matches the upper-case suffix against the key but returns the path as spelled.
std::vector<std::u16string> CheckingFileAccess::filesEndingWith(std::u16string_view suffix) const
{
    std::vector<std::u16string> found;
    const std::u16string upperSuffix = upperCase(suffix);
    for (const auto& [key, node] : nodes_)
        if (!node.folder && key.ends_with(upperSuffix))
            found.push_back(node.path);
    return found;
}

std::unique_ptr<archive::InputFile> CheckingFileAccess::openRead(std::u16string_view path)
{
    const Node* node = find(path);
    if (!node || node->folder)
        return nullptr;
    // A copy: the archive must not change under a reader when the same path is written.
    return std::make_unique<MemoryInput>(std::make_shared<std::string>(*node->bytes));
}

// An existing file is replaced by an empty node with the new spelling, which truncates it. Earlier
// writers keep writing to the old, now detached buffer. A folder under the key refuses the call.
std::unique_ptr<archive::OutputFile> CheckingFileAccess::createFile(std::u16string_view path)
{
    checkWrite(path);
    if (!parentIsFolder(path))
        return nullptr;
    const std::u16string key = keyOf(path);
    if (const auto found = nodes_.find(key); found != nodes_.end() && found->second.folder)
        return nullptr;
    Node node;
    node.path = std::u16string(path);
    auto bytes = node.bytes;
    nodes_[key] = std::move(node);
    return std::make_unique<MemoryOutput>(bytes);
}

// A drive root such as "C:" or "C:\" has no node; keyOf shortens both to two characters, and they
// report an existing folder of size 0.
archive::FileFacts CheckingFileAccess::facts(std::u16string_view path)
{
    archive::FileFacts facts;
    if (const Node* node = find(path)) {
        facts.exists = true;
        facts.folder = node->folder;
        facts.size = node->folder ? 0 : node->bytes->size();
        facts.modified = node->modified;
    } else if (keyOf(path).size() == 2 && path.size() >= 2 && path[1] == u':') {
        facts.exists = facts.folder = true;
    }
    return facts;
}

// Walks every prefix that ends at a "\", plus the whole key. For "C:\Out\a" that is "C:" (skipped
// as the drive), "C:\OUT" and "C:\OUT\A". A file in the way returns false, and folders made before
// it stay.
bool CheckingFileAccess::createFolders(std::u16string_view path)
{
    checkWrite(path);
    const std::u16string key = keyOf(path);
    for (size_t i = 0; i <= key.size(); ++i) {
        if (i < key.size() && key[i] != u'\\')
            continue;
        const std::u16string_view prefix = std::u16string_view(key).substr(0, i);
        if (prefix.size() <= 2)
            continue;  // "C:"
        const auto found = nodes_.find(std::u16string(prefix));
        if (found != nodes_.end()) {
            if (!found->second.folder)
                return false;
            continue;
        }
        Node folder;
        folder.path = std::u16string(path.substr(0, i));
        folder.folder = true;
        nodes_.emplace(std::u16string(prefix), std::move(folder));
    }
    return true;
}

bool CheckingFileAccess::removeFile(std::u16string_view path)
{
    checkWrite(path);
    const auto found = nodes_.find(keyOf(path));
    if (found == nodes_.end() || found->second.folder)
        return false;
    nodes_.erase(found);
    return true;
}

// Both paths are checked before anything is tested. The source must be a file and the target's
// parent a folder; an existing file at the target is overwritten. The node keeps its shared bytes,
// so open writers follow the file to its new name.
bool CheckingFileAccess::replaceFile(std::u16string_view from, std::u16string_view to)
{
    checkWrite(from);
    checkWrite(to);
    const auto source = nodes_.find(keyOf(from));
    if (source == nodes_.end() || source->second.folder || !parentIsFolder(to))
        return false;
    const std::u16string toKey = keyOf(to);
    if (const auto found = nodes_.find(toKey); found != nodes_.end() && found->second.folder)
        return false;
    // Moved out before the erase, which would destroy it. When both keys are the same, the node
    // goes back under that key with the new spelling.
    Node moved = std::move(source->second);
    nodes_.erase(source);
    moved.path = std::u16string(to);
    nodes_[toKey] = std::move(moved);
    return true;
}

// Applies to folders as well as files.
bool CheckingFileAccess::setModified(std::u16string_view path, int64_t modified)
{
    checkWrite(path);
    const auto found = nodes_.find(keyOf(path));
    if (found == nodes_.end())
        return false;
    found->second.modified = modified;
    return true;
}

// Lists direct children only: the key, then "\", then no further "\". For "C:\OUT", "C:\OUT\A" is
// listed, while "C:\OUT\A\B" and "C:\OUTER" are not. A drive root may be listed without a node.
std::optional<std::vector<archive::FolderItem>> CheckingFileAccess::listFolder(std::u16string_view path)
{
    const std::u16string key = keyOf(path);
    const Node* folder = find(path);
    if (!(folder && folder->folder) && !(key.size() == 2 && key[1] == u':'))
        return std::nullopt;
    std::vector<archive::FolderItem> items;
    for (const auto& [itemKey, node] : nodes_) {
        const bool below = itemKey.size() > key.size() + 1 && itemKey.compare(0, key.size(), key) == 0
            && itemKey[key.size()] == u'\\';
        if (!below)
            continue;
        if (itemKey.find(u'\\', key.size() + 1) != std::u16string::npos)
            continue;
        // The name is cut from the spelled path after its last separator of either kind.
        const size_t at = node.path.find_last_of(u"\\/");
        items.push_back({node.path.substr(at == std::u16string::npos ? 0 : at + 1), node.folder});
    }
    return items;
}

// Adds "\" only when the folder is non-empty and has no separator at its end: "C:\Out" and "a"
// give "C:\Out\a", and "" and "a" give "a".
std::u16string CheckingFileAccess::join(std::u16string_view folder, std::u16string_view name) const
{
    std::u16string path(folder);
    if (!path.empty() && !isSeparator(path.back()))
        path += u'\\';
    path += name;
    return path;
}

}  // namespace pellion::fuzz
