// The fake machine of the instance-data tests.

#include "instance_fixture.h"

#include "common/folder_tree.h"
#include "common/letter_case.h"

namespace pellion::testing {

namespace {

// Both parts are upper-cased, so lookups ignore the letter case of the key and the value name.
std::u16string valueKey(std::u16string_view key, std::u16string_view name)
{
    return upperCase(key) + u"|" + upperCase(name);
}

// Drops trailing separators but keeps at least one character: "C:\T\\" becomes "C:\T", while a
// lone "\" stays as it is.
std::u16string trimmed(std::u16string_view path)
{
    std::u16string text(path);
    while (text.size() > 1 && (text.back() == u'\\' || text.back() == u'/'))
        text.pop_back();
    return text;
}

}  // namespace

void FakeInstanceMachine::setValue(bool localMachine, std::u16string_view key, std::u16string_view name,
                                   std::u16string_view text)
{
    // Setting any value also marks its key as existing, which registryText checks first.
    keys.insert({localMachine, upperCase(key)});
    values[{localMachine, valueKey(key, name)}] = std::u16string(text);
}

void FakeInstanceMachine::setIdentityFolder(bool localMachine, std::u16string_view folder)
{
    // The folder is stored as the value with an empty name under the identity key of the fixture's
    // product code.
    setValue(localMachine, identityKey(productCode), u"", folder);
}

std::optional<std::u16string> FakeInstanceMachine::registryText(bool localMachine, std::u16string_view key,
                                                                 std::u16string_view value)
{
    ++queries;
    // An unknown key gives nullopt, as a key that does not open. A known key without the named
    // value gives an empty string instead, so callers can tell the two apart. Every call counts in
    // queries, misses too.
    if (!keys.count({localMachine, upperCase(key)}))
        return std::nullopt;
    const auto found = values.find({localMachine, valueKey(key, value)});
    return found == values.end() ? std::u16string() : found->second;
}

std::u16string FakeInstanceMachine::shellFolder(ShellFolder which)
{
    ++queries;
    const auto found = folders.find(which);
    return found == folders.end() ? std::u16string() : found->second;
}

std::optional<int32_t> FakeInstanceMachine::msiProductState(std::u16string_view code)
{
    if (installerMissing)
        return std::nullopt;
    const auto found = productStates.find(std::u16string(code));
    // An unknown product gives -1, and a missing installer gives nullopt.
    return found == productStates.end() ? -1 : found->second;
}

std::optional<std::u16string> FakeInstanceMachine::msiPackageCode(std::u16string_view code)
{
    const auto found = packageCodes.find(std::u16string(code));
    // Unlike the product state, an unknown product also gives nullopt here.
    if (installerMissing || found == packageCodes.end())
        return std::nullopt;
    return found->second;
}

// Checks in order: uncreatable prefixes (case-insensitive), then root or existing entry, then the
// parent.
bool FakeInstanceMachine::createFolder(std::u16string_view path)
{
    for (const auto& prefix : uncreatable)
        if (upperCase(path).starts_with(upperCase(prefix)))
            return false;
    // As CreateDirectory: never a root (a drive, "\\server\share"), never an
    // existing entry, and only inside an existing folder.
    if (isFileSystemRoot(path) || files.entryInfo(path).kind != EntryKind::missing)
        return false;
    // Trimming first keeps a trailing separator from changing which parent is taken.
    const std::u16string parent = parentFolderOf(trimmed(path));
    // A drive root parent passes without existing in the memory file system, so a first-level
    // folder on any drive can be made. A share root must exist as a folder, like any other parent.
    const bool driveRoot = isFileSystemRoot(parent) && !parent.starts_with(u"\\\\");
    if (!parent.empty() && !driveRoot && files.entryInfo(parent).kind != EntryKind::folder)
        return false;
    files.addFolder(trimmed(path));
    return true;
}

bool FakeInstanceMachine::removeEmptyFolder(std::u16string_view path)
{
    const auto entries = files.listFolder(trimmed(path));
    // Fails both for a path that lists nothing and for a folder with entries.
    if (!entries || !entries->empty())
        return false;
    files.remove(trimmed(path));
    return true;
}

void FakeInstanceMachine::removeTree(std::u16string_view path)
{
    // The request is logged as given, before any removal, even when nothing is there.
    removedTrees.emplace_back(path);
    if (const auto entries = files.listFolder(trimmed(path)))
        for (const auto& entry : *entries) {
            const std::u16string child = trimmed(path) + u"\\" + entry.name;
            if (entry.isFolder)
                removeTree(child);
            else
                files.remove(child);
        }
    files.remove(trimmed(path));
}

bool FakeInstanceMachine::deleteFile(std::u16string_view path)
{
    // False when the memory file system has no file at that path.
    if (!files.file(path))
        return false;
    files.remove(path);
    return true;
}

bool FakeInstanceMachine::replaceFile(std::u16string_view from, std::u16string_view to)
{
    const auto bytes = files.file(from);
    // With failReplace set, every replace fails and leaves both files as they were.
    if (!bytes || failReplace)
        return false;
    // Copies over any existing target, then removes the source.
    files.setFile(to, *bytes);
    files.remove(from);
    return true;
}

InstanceRun::InstanceRun(const ScriptBuilder& script) : run(script)
{
    // The package and the environment's identity get the fixture's codes and title, so identity
    // checks during a run match them.
    run.package.revisionCode = revisionCode;
    run.package.productCode = productCode;
    run.environment->identity = {productCode, revisionCode, run.package.title};
    machine.folders[ShellFolder::commonAppData] = u"C:\\ProgramData";
    machine.folders[ShellFolder::localAppData] = u"C:\\Users\\ada\\AppData\\Local";
    machine.folders[ShellFolder::roamingAppData] = u"C:\\Users\\ada\\AppData\\Roaming";
    machine.folders[ShellFolder::desktop] = u"C:\\Users\\ada\\Desktop";
    // The media folder and the first support folder exist from the start.
    files.addFolder(u"C:\\media");
    files.addFolder(u"C:\\Temp\\oxa1");
}

void InstanceRun::cacheFolder(const std::u16string& folder, const std::string& instanceData)
{
    // The folder must end with a separator, since the names are appended to it directly. Five
    // files are created empty; only setup.dat gets the given instance data.
    for (const char16_t* name : {u"setup.exe", u"setup.res", u"oxa.lib", u"setup.par", u"instance.dat"})
        files.setFile(folder + name, "");
    files.setFile(folder + u"setup.dat", instanceData);
}

void InstanceRun::nativeLogs(const std::u16string& base)
{
    // Four empty log files named by the base followed by each suffix.
    for (const char16_t* suffix :
         {u".native.elements.log", u".native.data.log", u".native.weight.log", u".native.bitness.log"})
        files.setFile(base + suffix, "");
}

}  // namespace pellion::testing
