// The in-memory machine of the native engine's host tests.

#include "fake_machine.h"

#include "common/letter_case.h"
#include "common/numbers.h"
#include "common/text.h"

namespace pellion::testing {

namespace {

// Folds ASCII letters to upper case and strips trailing backslashes while the key is longer than
// three characters. "c:\dir\" and "C:\DIR" therefore share the key "C:\DIR", while a drive root
// "C:\" keeps its backslash.
std::u16string upper(std::u16string_view text)
{
    std::u16string result = asciiUpperCase(text);
    while (result.size() > 3 && result.back() == u'\\')
        result.pop_back();
    return result;
}

// Returns everything before the last backslash, or empty if there is none: "C:\DIR\A" gives
// "C:\DIR", and "C:\DIR" gives "C:".
std::u16string parentOf(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// Works recursively. A '*' either matches nothing or consumes one name character and stays in
// place. A '?' matches any one character, and other characters compare ASCII letters
// case-insensitively.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    if (pattern.empty())
        return name.empty();
    if (pattern[0] == u'*')
        return wildcardMatch(pattern.substr(1), name) || (!name.empty() && wildcardMatch(pattern, name.substr(1)));
    if (name.empty())
        return false;
    if (pattern[0] == u'?' || asciiUpper(pattern[0]) == asciiUpper(name[0]))
        return wildcardMatch(pattern.substr(1), name.substr(1));
    return false;
}

}  // namespace

// Creates every missing parent folder first, then stores or replaces the entry under its folded
// key. names keeps the spelling given, for listings.
void FakeMachine::addFile(const std::u16string& path, std::string content, uint64_t modified,
                          std::optional<std::array<uint16_t, 4>> version)
{
    addFolder(parentOf(path));
    FakeFile file;
    file.content = std::move(content);
    file.modified = modified;
    file.version = version;
    files[upper(path)] = file;
    names[upper(path)] = path;
}

// Recursion stops at two characters or fewer, such as "C:" or an empty parent. emplace leaves an
// existing entry untouched, so a file already at that path stays a file.
void FakeMachine::addFolder(const std::u16string& path)
{
    if (path.size() <= 2)
        return;
    addFolder(parentOf(path));
    FakeFile folder;
    folder.folder = true;
    files.emplace(upper(path), folder);
    names.emplace(upper(path), path);
}

bool FakeMachine::hasFile(const std::u16string& path) const
{
    const auto found = files.find(upper(path));
    return found != files.end() && !found->second.folder;
}

bool FakeMachine::hasFolder(const std::u16string& path) const
{
    const auto found = files.find(upper(path));
    return found != files.end() && found->second.folder;
}

// The pointer refers to the entry inside the map and is valid until that entry is erased.
const FakeFile* FakeMachine::file(const std::u16string& path) const
{
    const auto found = files.find(upper(path));
    return found == files.end() ? nullptr : &found->second;
}

// Flattens the machine's state into one sorted map with a kind prefix per entry, so a test can
// compare whole states. A file shows as content/attributes and a folder as "<folder>". A registry
// value shows as its data bytes/type. names, locks and shortcut fields are left out.
std::map<std::u16string, std::string> FakeMachine::snapshot() const
{
    std::map<std::u16string, std::string> all;
    for (const auto& [path, file] : files)
        all[u"file " + path] = file.folder ? "<folder>" : file.content + "/" + std::to_string(file.attributes);
    for (const auto& [key, values] : keys) {
        all[u"key " + key] = "";
        for (const auto& [name, value] : values)
            all[u"value " + key + u"\\" + name] = std::string(value.data.begin(), value.data.end()) + "/" +
                                                    std::to_string(value.type);
    }
    for (const auto& [entry, value] : ini)
        all[u"ini " + entry] = toUtf8(value);
    for (const auto& service : services)
        all[u"service " + service] = "";
    return all;
}

// A missing path returns default facts. The size is the content's length in bytes.
FileFacts FakeMachine::fileFacts(std::u16string_view path)
{
    FileFacts facts;
    const auto found = files.find(upper(path));
    if (found == files.end())
        return facts;
    facts.exists = true;
    facts.folder = found->second.folder;
    facts.size = found->second.content.size();
    facts.modified = found->second.modified;
    return facts;
}

std::optional<std::array<uint16_t, 4>> FakeMachine::fileVersion(std::u16string_view path)
{
    // Counted before the lookup, so reads of missing files count too.
    ++versionReads;
    const auto found = files.find(upper(path));
    return found == files.end() ? std::nullopt : found->second.version;
}

// An existing folder counts as success, and an existing file gives 183. A denied parent is checked
// before whether the parent exists. A parent of two characters or fewer, such as a drive, counts
// as present. Otherwise the parent must already exist: unlike addFolder, this never creates
// ancestors.
uint32_t FakeMachine::createFolder(std::u16string_view folder)
{
    const std::u16string key = upper(folder);
    if (const auto found = files.find(key); found != files.end())
        return found->second.folder ? 0 : 183;  // ERROR_ALREADY_EXISTS
    const std::u16string parent = parentOf(key);
    if (deniedFolders.count(parent))
        return errorAccessDenied;
    if (parent.size() > 2 && !hasFolder(parent))
        return 3;  // ERROR_PATH_NOT_FOUND
    addFolder(std::u16string(folder));
    return 0;
}

uint32_t FakeMachine::removeEmptyFolder(std::u16string_view folder)
{
    // A folder that does not exist counts as already removed.
    if (!hasFolder(std::u16string(folder)))
        return 0;
    if (!folderIsEmpty(folder))
        return 145;  // ERROR_DIR_NOT_EMPTY
    files.erase(upper(folder));
    return 0;
}

// Any key under the prefix, whether file or folder, makes the folder non-empty.
bool FakeMachine::folderIsEmpty(std::u16string_view folder)
{
    const std::u16string prefix = upper(folder) + u"\\";
    for (const auto& [path, file] : files)
        if (path.rfind(prefix, 0) == 0)
            return false;
    return true;
}

uint32_t FakeMachine::setAttributes(std::u16string_view path, uint32_t attributes)
{
    const auto found = files.find(upper(path));
    if (found == files.end())
        return errorFileNotFound;
    found->second.attributes = attributes;
    return 0;
}

// The checks run in this order: missing, then locked, then read-only.
uint32_t FakeMachine::deleteFile(std::u16string_view path)
{
    const std::u16string key = upper(path);
    if (!hasFile(key))
        return errorFileNotFound;
    if (locked.count(key))
        return 32;  // ERROR_SHARING_VIOLATION
    if (files[key].attributes & attributeReadOnly)
        return errorAccessDenied;
    files.erase(key);
    return 0;
}

bool FakeMachine::canOpenExclusively(std::u16string_view path)
{
    return locked.count(upper(path)) == 0;
}

// An unmovable source fails with 32. Any existing target, folder or file, fails with 183. The
// entry is copied to the new key before the old key is erased.
uint32_t FakeMachine::renameFile(std::u16string_view from, std::u16string_view to)
{
    const std::u16string source = upper(from);
    if (!hasFile(source))
        return errorFileNotFound;
    if (unmovable.count(source))
        return 32;
    if (files.count(upper(to)))
        return 183;
    files[upper(to)] = files[source];
    names[upper(to)] = std::u16string(to);
    files.erase(source);
    // Whoever holds the file open keeps holding it under its new name.
    if (locked.erase(source))
        locked.insert(upper(to));
    return 0;
}

uint32_t FakeMachine::replaceAtRestart(std::u16string_view from, std::u16string_view to)
{
    // Only recorded in restartMoves; no file entry changes.
    restartMoves.emplace_back(from, to);
    return 0;
}

bool FakeMachine::sameVolume(std::u16string_view first, std::u16string_view second)
{
    // Only the first characters are compared, so two paths on the same drive letter count as one
    // volume.
    return !first.empty() && !second.empty() && asciiUpper(first[0]) == asciiUpper(second[0]);
}

uint32_t FakeMachine::hardLink(std::u16string_view source, std::u16string_view target)
{
    // copies is shared with copyFile and counted only while failCopyNumber is set. With
    // failCopyNumber 2, the second link or copy of either kind fails.
    if (failCopyNumber != 0 && ++copies == failCopyNumber)
        return 29;  // ERROR_WRITE_FAULT
    if (!hasFile(std::u16string(source)))
        return errorFileNotFound;
    if (files.count(upper(target)))
        return 183;
    // The target's folder must exist and not be denied, and the link's attributes reset to normal.
    if (deniedFolders.count(parentOf(upper(target))) || !hasFolder(parentOf(upper(target))))
        return errorAccessDenied;
    ++hardLinks;
    files[upper(target)] = files[upper(source)];
    files[upper(target)].attributes = attributeNormal;
    names[upper(target)] = std::u16string(target);
    return 0;
}

// Unlike hardLink, an existing target is overwritten unless it is locked. progress is called at
// half and at full size, and a false answer cancels before the target is written.
uint32_t FakeMachine::copyFile(std::u16string_view source, std::u16string_view target, const CopyProgress& progress)
{
    if (failCopyNumber != 0 && ++copies == failCopyNumber)
        return 29;
    if (!hasFile(std::u16string(source)))
        return errorFileNotFound;
    const std::u16string key = upper(target);
    if (locked.count(key))
        return 32;
    if (deniedFolders.count(parentOf(key)) || !hasFolder(parentOf(key)))
        return errorAccessDenied;
    const FakeFile copy = files[upper(source)];
    // Two steps, so a stop request between them is seen.
    if (progress && !progress(copy.content.size() / 2))
        return errorCancelled;
    if (progress && !progress(copy.content.size()))
        return errorCancelled;
    files[key] = copy;
    files[key].attributes = attributeNormal;
    names[key] = std::u16string(target);
    return 0;
}

// Returns paths relative to folder, in the spelling given when each file was added. For example,
// folder "C:\A" with file "C:\a\Sub\x.txt" yields "Sub\x.txt", but only when recursive. The
// pattern is matched against the last component only.
std::vector<std::u16string> FakeMachine::matchingFiles(std::u16string_view folder, std::u16string_view pattern,
                                                       bool recursive)
{
    std::vector<std::u16string> found;
    std::u16string prefix = upper(folder);
    prefix += u"\\";
    for (const auto& [path, file] : files) {
        if (file.folder || path.rfind(prefix, 0) != 0)
            continue;
        const std::u16string relative = names[path].substr(prefix.size());
        const bool nested = relative.find(u'\\') != std::u16string::npos;
        if (nested && !recursive)
            continue;
        const size_t slash = relative.rfind(u'\\');
        if (wildcardMatch(pattern, slash == std::u16string::npos ? relative : relative.substr(slash + 1)))
            found.push_back(relative);
    }
    return found;
}

std::u16string FakeMachine::keyName(const RegistryKeyPath& key) const
{
    // HKEY_LOCAL_MACHINE\Software has two views; the rest is shared here.
    const bool split = key.root == rootLocalMachine;
    // For the local-machine root the name starts with "64:" or "32:" depending on x64. Every root
    // then adds its number, a colon and the folded key.
    return std::u16string(split && x64 ? u"64:" : split ? u"32:" : u"") + formatInt(key.root) + u":" + upper(key.key);
}

bool FakeMachine::keyExists(const RegistryKeyPath& key)
{
    return keys.count(keyName(key)) != 0;
}

// A missing key returns true, and a key that holds values returns false. Otherwise the key is
// empty only if no other key name starts with it followed by a backslash.
bool FakeMachine::keyIsEmpty(const RegistryKeyPath& key)
{
    const std::u16string name = keyName(key);
    const auto found = keys.find(name);
    if (found == keys.end() || !found->second.empty())
        return found == keys.end();
    const std::u16string prefix = name + u"\\";
    for (const auto& [other, values] : keys)
        if (other.rfind(prefix, 0) == 0)
            return false;
    return true;
}

std::optional<StoredValue> FakeMachine::readValue(const RegistryKeyPath& key, std::u16string_view name)
{
    const auto found = keys.find(keyName(key));
    if (found == keys.end())
        return std::nullopt;
    const auto value = found->second.find(upper(name));
    if (value == found->second.end())
        return std::nullopt;
    return value->second;
}

uint32_t FakeMachine::writeValue(const RegistryKeyPath& key, std::u16string_view name, const StoredValue& value)
{
    std::u16string path;
    // Splits the key path on backslashes and skips empty segments from doubled or trailing
    // separators. Each prefix is created as a key: "A\\B" creates "A", then "A\B". The value
    // itself is then stored under the full key.
    for (const auto& part : [&] {
             std::vector<std::u16string> parts;
             size_t at = 0;
             const std::u16string& text = key.key;
             while (at <= text.size()) {
                 size_t end = text.find(u'\\', at);
                 if (end == std::u16string::npos)
                     end = text.size();
                 if (end > at)
                     parts.push_back(text.substr(at, end - at));
                 at = end + 1;
             }
             return parts;
         }()) {
        path += (path.empty() ? u"" : u"\\") + part;
        keys[keyName({key.root, key.computer, path})];
    }
    keys[keyName(key)][upper(name)] = value;
    return 0;
}

uint32_t FakeMachine::deleteValue(const RegistryKeyPath& key, std::u16string_view name)
{
    // A missing key or value still returns 0.
    const auto found = keys.find(keyName(key));
    if (found != keys.end())
        found->second.erase(upper(name));
    return 0;
}

// A missing key counts as deleted. A key with values or subkeys is refused with access denied.
uint32_t FakeMachine::deleteEmptyKey(const RegistryKeyPath& key)
{
    if (!keyExists(key))
        return 0;
    if (!keyIsEmpty(key))
        return errorAccessDenied;
    keys.erase(keyName(key));
    return 0;
}

// The parent folder must exist. Besides recording the fields, a file entry holding "link to" and
// the target is added, so the link shows up in snapshots and file queries.
uint32_t FakeMachine::writeShortcut(const ShortcutFields& shortcut)
{
    const std::u16string key = upper(shortcut.link);
    if (!hasFolder(parentOf(key)))
        return 3;
    shortcuts[key] = shortcut;
    FakeFile link;
    link.content = "link to " + toUtf8(shortcut.target);
    files[key] = link;
    names[key] = shortcut.link;
    return 0;
}

std::optional<std::u16string> FakeMachine::readIniEntry(std::u16string_view file, std::u16string_view section,
                                                        std::u16string_view key)
{
    // The file, section and key are folded and joined with "|", so each entry matches
    // case-insensitively.
    const auto found = ini.find(upper(file) + u"|" + upper(section) + u"|" + upper(key));
    if (found == ini.end())
        return std::nullopt;
    return found->second;
}

uint32_t FakeMachine::writeIniEntry(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                                    std::u16string_view value)
{
    ini[upper(file) + u"|" + upper(section) + u"|" + upper(key)] = std::u16string(value);
    return 0;
}

uint32_t FakeMachine::deleteIniEntry(std::u16string_view file, std::u16string_view section, std::u16string_view key)
{
    ini.erase(upper(file) + u"|" + upper(section) + u"|" + upper(key));
    return 0;
}

uint32_t FakeMachine::runRegistrationServer(std::u16string_view file, bool unregister)
{
    (unregister ? unregistered : registered).emplace_back(file);
    return 0;
}

uint32_t FakeMachine::startProgram(std::u16string_view commandLine)
{
    started.emplace_back(commandLine);
    return 0;
}

uint32_t FakeMachine::createService(const ServiceFields& service)
{
    // Service names are folded, so a second name differing only in letter case counts as a
    // duplicate.
    if (!services.insert(upper(service.name)).second)
        return 1073;  // ERROR_SERVICE_EXISTS
    return 0;
}

uint32_t FakeMachine::deleteService(std::u16string_view name)
{
    return services.erase(upper(name)) ? 0 : 1060;  // ERROR_SERVICE_DOES_NOT_EXIST
}

namespace {

// Logs "take" when constructed and "restore" when destroyed, so securityEvents shows when a caller
// releases the saved security. The events vector must outlive every instance.
class RecordedSecurity final : public SavedSecurity {
public:
    RecordedSecurity(std::vector<std::u16string>& events, std::u16string name) : events_(events), name_(std::move(name))
    {
        events_.push_back(u"take " + name_);
    }
    ~RecordedSecurity() override { events_.push_back(u"restore " + name_); }

private:
    std::vector<std::u16string>& events_;
    std::u16string name_;
};

}  // namespace

// The bool argument is ignored; each call only records the path.
std::unique_ptr<SavedSecurity> FakeMachine::takeOverFile(std::u16string_view path, bool)
{
    return std::make_unique<RecordedSecurity>(securityEvents, std::u16string(path));
}

std::unique_ptr<SavedSecurity> FakeMachine::takeOverKey(const RegistryKeyPath& key, bool)
{
    return std::make_unique<RecordedSecurity>(securityEvents, key.key);
}

std::u16string FakeMachine::errorText(uint32_t code)
{
    return u"System error " + formatInt(code) + u".";
}

}  // namespace pellion::testing
