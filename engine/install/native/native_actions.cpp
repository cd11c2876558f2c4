// The recorded commands carried out by a native pass: each splits its action
// data, makes its progress step and undo record, and changes the machine
// through the seam.

#include <algorithm>

#include "common/comma_text.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/install/native/native_pass.h"
#include "engine/install/native/native_paths.h"
#include "engine/script/engine_variables.h"

namespace pellion {

namespace {


// Parses hex byte text, skipping every space and comma, so "0A, 1b" gives the bytes 0x0A and 0x1B.
// An odd digit count or any other character gives nullopt, while empty text gives an empty byte
// list.
std::optional<std::vector<uint8_t>> hexBytes(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    std::u16string digits;
    for (const char16_t c : text)
        if (c != u' ' && c != u',')
            digits.push_back(c);
    // Digits are paired only after the separators are dropped, so a pair may straddle a separator:
    // "0 A" still gives 0x0A.
    if (digits.size() % 2 != 0)
        return std::nullopt;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = digit(digits[i]);
        const int low = digit(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

}  // namespace

// Carries out one recorded action through its handler. The result is false only when an item
// failed in a way the user did not choose to ignore; a handler's own false answer does not fail
// the action.
bool NativePass::carryOut(const ActionRecord& action, bool deferredPass)
{
    const std::vector<std::u16string> items = splitCommaText(action.data);
    const std::u16string& command = action.command;
    useBitness(action.bitness);
    logLine(u"        <" + command + u">");
    // Cleared per action so that a failure left over from an earlier action cannot fail this one.
    failedUnattended_ = false;
    bool done = false;
    if (command == u"Write Registry")
        done = writeRegistry(items, false);
    else if (command == u"Install Files")
        done = installFiles(items);
    else if (command == u"Create Folder")
        done = createFolder(items);
    else if (command == u"Delete Files")
        done = deleteFiles(items);
    else if (command == u"Copy/Move Local Files")
        done = copyMoveLocalFiles(items, deferredPass);
    else if (command == u"Set Environment")
        done = setEnvironment(items);
    else if (command == u"Edit INI File")
        done = editIniFile(items);
    else if (command == u"Create Shortcut")
        done = createShortcut(items);
    else if (command == u"Create File Type")
        done = createFileType(items);
    else if (command == u"Control Service")
        done = controlService(items);
    else if (command == u"Install Service")
        done = installService(items);
    else if (command == u"Create ODBC DSN")
        done = createOdbcDsn(items);
    else if (command == u"Install ODBC Driver")
        done = installOdbcDriver(items);
    else if (command == u"Install Assembly")
        done = installAssembly(items);
    else
        attempt([]() { return errorInvalidData; }, u"Unknown installation action: " + command);
    // The closing tag is logged before the stop check, so the log stays balanced even when the
    // pass is abandoned here.
    logLine(u"        </" + command + u">");
    if (stopped_)
        throw PassAborted{};
    // Items the user chose to ignore do not fail the action; the handlers'
    // own answers only say whether everything was done.
    (void)done;
    return !failedUnattended_;
}

// ---- registry

bool NativePass::writeRegistryValue(const RegistryKeyPath& key, std::u16string_view name, std::u16string_view data,
                                    std::u16string_view kind, bool permanent, std::u16string_view rootText)
{
    // Parse failures are kept in parseError rather than returned at once, so they are reported
    // through the same attempt call and error question as a failed write.
    StoredValue value;
    uint32_t parseError = 0;
    if (kind == u"INTEGER") {
        const auto number = parseInt64(data);
        // Accepts INT32_MIN through UINT32_MAX. Negative numbers keep their 32-bit pattern after
        // the cast, so -1 is stored as 0xFFFFFFFF.
        if (!number || *number < INT32_MIN || *number > UINT32_MAX)
            parseError = errorBadFormat;
        else
            value = numberValue(static_cast<uint32_t>(*number));
    } else if (kind == u"EXPANDSTRING") {
        value = stringValue(data, RegistryKind::expandString);
    } else if (kind == u"APPEND" || kind == u"PREPEND") {
        std::vector<std::u16string> elements;
        // APPEND and PREPEND extend an existing multi-string value. Any other existing type, or no
        // value at all, starts from an empty list.
        if (const auto old = c_.machine.readValue(key, name); old && old->type == static_cast<uint32_t>(RegistryKind::multiString))
            elements = multiStringOf(*old);
        if (kind == u"APPEND")
            elements.emplace_back(data);
        else
            elements.insert(elements.begin(), std::u16string(data));
        value = multiStringValue(elements);
    } else if (kind == u"BINARY") {
        if (const auto bytes = hexBytes(data))
            value = {static_cast<uint32_t>(RegistryKind::binary), *bytes};
        else
            parseError = errorInvalidData;
    } else {
        value = stringValue(data, RegistryKind::string);
    }
    const std::u16string label = rootName(key.root) + u"\\" + key.key + u"\\" + std::u16string(name) + u"\\" +
                                 std::u16string(data);
    step(label, actionWeight(u"Write Registry"));
    bool recorded = false;
    // The undo record is written before the value. It names every key prefix that does not exist
    // yet, so undoing can remove keys this write creates. Its weight grows by 512 per new key, so
    // two new keys give 1536.
    if (!permanent) {
        std::vector<std::u16string> created;
        for (const auto& prefix : keyPrefixes(key.key))
            if (!c_.machine.keyExists({key.root, key.computer, prefix}))
                created.insert(created.begin(), prefix);
        std::vector<std::u16string> elements{std::u16string(rootText), key.key, std::u16string(name)};
        elements.insert(elements.end(), created.begin(), created.end());
        if (!addUndo(u"Delete Registry", elements, 512 + 512 * created.size()))
            return false;
        recorded = true;
    }
    std::unique_ptr<SavedSecurity> security;
    // Ownership of the key is taken over only when the key already exists, and only for the length
    // of the write. The reset below restores it before the result is checked.
    if (isTrue(variable(u"NATIVE_OVERRIDE_PERMISSIONS")) && c_.machine.keyExists(key))
        security = c_.machine.takeOverKey(key, !isTrue(variable(u"NATIVE_OVERRIDE_NON_RESTORABLE_PERMISSIONS")));
    const bool written = attempt(
        [&]() { return parseError != 0 ? parseError : c_.machine.writeValue(key, name, value); },
        rootName(key.root) + u"\\" + key.key + u"\\" + std::u16string(name));
    security.reset();
    if (!written) {
        // A failed write takes back its own undo record, so undoing never deletes a value that was
        // never written.
        if (recorded)
            engine_.DropLastUndoRecord();
        return false;
    }
    logLine(u"        < " + label + u" >");
    return true;
}

// Items: "TRUE" for permanent, the root text as "code|computer", key, value name, data, and kind.
// The second parameter is unused.
bool NativePass::writeRegistry(const std::vector<std::u16string>& items, bool)
{
    const bool permanent = itemAt(items, 0) == u"TRUE";
    const std::u16string& rootText = itemAt(items, 1);
    const size_t bar = rootText.find(u'|');
    // Without a bar, substr(0, npos) keeps the whole text as the code and the computer part is
    // empty.
    const std::u16string code = rootText.substr(0, bar);
    const auto root = rootOfCode(code);
    if (!root) {
        attempt([]() { return errorInvalidParameter; }, u"Registry root " + rootText);
        return false;
    }
    const std::u16string computer =
        remoteRegistryComputer(*root, bar == std::u16string::npos ? u"" : rootText.substr(bar + 1));
    const RegistryKeyPath key{*root, computer, itemAt(items, 2)};
    // The undo record gets the root as its handle text joined to the resolved computer, not the
    // code the action data gave.
    return writeRegistryValue(key, itemAt(items, 3), itemAt(items, 4), itemAt(items, 5), permanent,
                              rootHandleText(*root) + u"|" + computer);
}

// Items: type key, program, description, icon file, icon index, extension list, and verb list.
// Every write is undoable.
bool NativePass::createFileType(const std::vector<std::u16string>& items)
{
    const std::u16string& typeKey = itemAt(items, 0);
    const std::u16string& program = itemAt(items, 1);
    const std::u16string& description = itemAt(items, 2);
    const std::u16string& iconFile = itemAt(items, 3);
    const std::u16string& iconIndex = itemAt(items, 4);
    step(typeKey + u": " + description + u"/" + program, actionWeight(u"Create File Type"));
    const std::u16string root = rootHandleText(rootClassesRoot) + u"|";
    auto write = [&](const std::u16string& key, std::u16string_view name, std::u16string_view data) {
        return writeRegistryValue({rootClassesRoot, u"", key}, name, data, u"STRING", false, root);
    };
    // Each write is placed before "&& ok", so a failed write does not stop the writes after it.
    // The result is false if any of them failed.
    bool ok = write(typeKey, u"", description);
    if (!iconFile.empty())
        ok = write(typeKey + u"\\DefaultIcon", u"", iconIndex.empty() ? iconFile : iconFile + u"," + iconIndex) && ok;
    for (const auto& extension : splitCommaText(itemAt(items, 5)))
        ok = write(extension, u"", typeKey) && ok;
    for (const auto& entry : splitCommaText(itemAt(items, 6))) {
        // Each verb entry is itself comma text: verb name, command arguments, DDE command, DDE
        // application, DDE topic. Entries with no name are skipped.
        const std::vector<std::u16string> verb = splitCommaText(entry);
        if (verb.empty() || verb[0].empty())
            continue;
        const std::u16string shell = typeKey + u"\\Shell\\" + verb[0];
        // The command becomes the quoted program followed by the arguments, for example "app.exe"
        // "%1".
        ok = write(shell + u"\\Command", u"", u"\"" + program + u"\" " + itemAt(verb, 1)) && ok;
        if (!itemAt(verb, 2).empty()) {
            ok = write(shell + u"\\ddeexec", u"", itemAt(verb, 2)) && ok;
            ok = write(shell + u"\\ddeexec\\application", u"", itemAt(verb, 3)) && ok;
            ok = write(shell + u"\\ddeexec\\topic", u"", itemAt(verb, 4)) && ok;
        }
    }
    return ok;
}

// ---- files

bool NativePass::copyGroup(std::u16string_view header, std::u16string_view targetFolder, uint32_t attributes,
                           bool stopAtFirstSkip, bool selfRegister, bool shared, bool permanent, bool keepExisting,
                           std::u16string* lastFile)
{
    // A target folder with no folder chain (no drive to build on) is reported through attempt and
    // copies nothing.
    if (folderChain(targetFolder).empty()) {
        attempt([]() { return errorInvalidParameter; }, u"Target folder outside any drive: " + std::u16string(targetFolder));
        return false;
    }
    const auto files = headerGroup(c_.package, header);
    if (files.empty()) {
        attempt([]() { return errorFileNotFound; }, u"No files for the header " + std::u16string(header));
        return false;
    }
    bool allDone = true;
    for (const auto& [mediaPath, subfolder] : files) {
        const std::u16string source = c_.mediaDir + mediaPath;
        // Each file goes to the target folder plus its subfolder from the package. For example,
        // target "C:\App", subfolder "bin" and "x.dll" give "C:\App\bin\x.dll".
        const std::u16string target = withBackslash(withBackslash(targetFolder) + subfolder) + fileNameOf(mediaPath);
        // lastFile receives every target path in turn, so callers get the last file handled,
        // whether or not it was copied.
        if (lastFile)
            *lastFile = target;
        const FileFacts before = c_.machine.fileFacts(target);
        CopyOutcome outcome = CopyOutcome::skipped;
        // With keepExisting, an existing file is left alone and its outcome stays skipped. That
        // still counts as a skip for stopAtFirstSkip below.
        if (keepExisting && before.exists) {
            logLine(u"          < kept " + target + u" >");
        } else {
            step(target, 0);
            // A removal record is asked for only when the file is neither permanent nor shared.
            // Shared files are tracked through their count instead.
            outcome = copyOneFile(source, target, !permanent && !shared, before);
        }
        if (outcome == CopyOutcome::copied) {
            if (attributes != attributeNormal) {
                c_.machine.setAttributes(target, attributes);
                logLine(u"          < attributes " + target + u" >");
            }
            if (selfRegister) {
                // The unregister record is added before registering, and its result is not
                // checked.
                if (!permanent && !shared)
                    addUndo(u"Unregister File", {target}, 102400);
                registerFile(target, false);
            }
            if (shared)
                countSharedFile(target, before.exists, permanent, selfRegister);
        } else {
            // A shared file already in place belongs to this product too:
            // without its count, removing another product would take it away.
            if (shared && outcome == CopyOutcome::skipped && c_.machine.fileFacts(target).exists)
                countSharedFile(target, true, permanent, selfRegister);
            // Only a failed copy makes the result false. With stopAtFirstSkip, any outcome other
            // than copied, skips included, ends the group with false.
            allDone = allDone && outcome != CopyOutcome::failed;
            if (stopAtFirstSkip)
                return false;
        }
        // Cancellation is checked after each file, so a stop takes effect between files.
        if (stopped_)
            throw PassAborted{};
    }
    return allDone;
}

// Items: header, target folder, read-only, hidden, system, stop at first skip, self-register,
// shared, permanent, keep existing.
bool NativePass::installFiles(const std::vector<std::u16string>& items)
{
    uint32_t attributes = 0;
    if (isTrue(itemAt(items, 2)))
        attributes |= attributeReadOnly;
    if (isTrue(itemAt(items, 3)))
        attributes |= attributeHidden;
    if (isTrue(itemAt(items, 4)))
        attributes |= attributeSystem;
    // With no attribute flag set, the files get attributeNormal, which also leaves copyGroup's
    // attribute step out.
    return copyGroup(itemAt(items, 0), itemAt(items, 1), attributes == 0 ? attributeNormal : attributes,
                     isTrue(itemAt(items, 5)), isTrue(itemAt(items, 6)), isTrue(itemAt(items, 7)), isTrue(itemAt(items, 8)),
                     isTrue(itemAt(items, 9)), nullptr);
}

// A folder with no folder chain is reported and not created. The step is taken first, so progress
// moves even then.
bool NativePass::createFolder(const std::vector<std::u16string>& items)
{
    const std::u16string& folder = itemAt(items, 0);
    step(folder, actionWeight(u"Create Folder"));
    if (folderChain(folder).empty()) {
        attempt([]() { return errorInvalidParameter; }, u"Folder outside any drive: " + folder);
        return false;
    }
    return createFolderPath(folder, true);
}

bool NativePass::deleteFiles(const std::vector<std::u16string>& items)
{
    const std::u16string folder = withBackslash(itemAt(items, 0));
    const std::u16string& pattern = itemAt(items, 1);
    step(folder + pattern, actionWeight(u"Delete Files"));
    // The pattern is matched without recursion, so only the folder itself is searched.
    std::vector<std::u16string> matches = c_.machine.matchingFiles(folder, pattern, false);
    bool ok = true;
    // Matches are deleted in reverse order of the list.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const std::u16string path = folder + *it;
        // Attributes are reset first so that read-only, hidden or system files can be deleted. No
        // undo record is kept for deleted files.
        c_.machine.setAttributes(path, attributeNormal);
        if (attempt([&]() { return c_.machine.deleteFile(path); }, path))
            logLine(u"        < " + path + u" >");
        else
            ok = false;
    }
    return ok;
}

// Items: source folder, pattern, target folder, copy (false moves), recursive, new name.
bool NativePass::copyMoveLocalFiles(const std::vector<std::u16string>& items, bool deferredPass)
{
    const std::u16string sourceFolder = withBackslash(itemAt(items, 0));
    const std::u16string& pattern = itemAt(items, 1);
    const std::u16string targetFolder = withBackslash(itemAt(items, 2));
    const bool copy = isTrue(itemAt(items, 3));
    const bool recursive = isTrue(itemAt(items, 4));
    std::u16string newName = itemAt(items, 5);
    // A new name is dropped when the pattern or the name holds a wildcard, since several matches
    // would all get one name. Each file then keeps its own name.
    if (pattern.find_first_of(u"?*") != std::u16string::npos || newName.find_first_of(u"?*") != std::u16string::npos)
        newName.clear();
    // The action's progress is counted in one of two ways. Outside the deferred pass it is a
    // single step weighted 1048576. In the deferred pass it is one zero-weight step per file.
    if (!deferredPass)
        step(sourceFolder + pattern + u" -> " + targetFolder, 1048576);
    bool ok = true;
    for (const auto& relative : c_.machine.matchingFiles(sourceFolder, pattern, recursive)) {
        const std::u16string source = sourceFolder + relative;
        const std::u16string name = newName.empty() ? fileNameOf(relative) : newName;
        const std::u16string subfolder = folderOf(relative);
        // Subfolders found by a recursive match are rebuilt under the target folder.
        const std::u16string target = (subfolder.empty() ? targetFolder : withBackslash(targetFolder + subfolder)) + name;
        if (deferredPass)
            step(target, 0);
        // A moved file is the user's only copy: undoing must not delete it,
        // so only copies are recorded for removal.
        const CopyOutcome outcome = copyOneFile(source, target, copy, c_.machine.fileFacts(target));
        // A moved file's source is deleted only after a successful copy. A skipped or failed copy
        // leaves the source in place.
        if (outcome == CopyOutcome::copied && !copy) {
            c_.machine.setAttributes(source, attributeNormal);
            attempt([&]() { return c_.machine.deleteFile(source); }, source);
        }
        ok = ok && outcome != CopyOutcome::failed;
    }
    return ok;
}

// Items: name, description, folder, target, arguments, working folder, icon file, icon index, show
// state. Any text from a bar onward is cut off.
bool NativePass::createShortcut(const std::vector<std::u16string>& items)
{
    ShortcutFields link;
    const std::u16string folder = withBackslash(beforeBar(itemAt(items, 2)));
    link.link = folder + itemAt(items, 0) + u".lnk";
    link.description = itemAt(items, 1);
    link.target = beforeBar(itemAt(items, 3));
    link.arguments = itemAt(items, 4);
    link.workingFolder = beforeBar(itemAt(items, 5));
    link.iconFile = beforeBar(itemAt(items, 6));
    // An icon index that does not parse becomes 0.
    link.iconIndex = static_cast<int>(parseInt64(beforeBar(itemAt(items, 7))).value_or(0));
    const std::u16string show = beforeBar(itemAt(items, 8));
    // Show state "1" gives 3, "2" gives 7, and anything else gives 1.
    link.showCommand = show == u"1" ? 3 : show == u"2" ? 7 : 1;
    if (folderChain(folder).empty()) {
        attempt([]() { return errorInvalidParameter; }, u"Shortcut folder outside any drive: " + folder);
        return false;
    }
    // The folder is created before the undo record is added, so a failure there leaves no record
    // behind.
    if (!createFolderPath(folder, true))
        return false;
    step(link.link, actionWeight(u"Create Shortcut"));
    // The shortcut's removal is recorded before it is written, and the record is dropped again if
    // writing fails.
    if (!addUndo(u"Delete File", {link.link}, 1024))
        return false;
    if (!attempt([&]() { return c_.machine.writeShortcut(link); }, u"Unable to create shortcut\r\r" + link.link)) {
        engine_.DropLastUndoRecord();
        return false;
    }
    logLine(u"        < " + link.link + u" >");
    return true;
}

// ---- environment and INI files

bool NativePass::setEnvironment(const std::vector<std::u16string>& items)
{
    const std::u16string& name = itemAt(items, 0);
    const std::u16string& value = itemAt(items, 1);
    const std::u16string& operation = itemAt(items, 2);
    // combine 2 replaces an existing value, 0 puts the new text before it, and any other number
    // puts it after. For example, old "C:\a" with value "C:\b;" and combine 0 gives "C:\b;C:\a".
    const int64_t combine = parseInt64(itemAt(items, 3)).value_or(0);
    const bool logForRemoval = isTrue(itemAt(items, 4));
    const bool systemWide = isTrue(itemAt(items, 5));
    // System-wide variables go to the machine's session environment key; otherwise they go to the
    // current user's Environment key.
    const RegistryKeyPath key = systemWide
        ? RegistryKeyPath{rootLocalMachine, u"", u"System\\CurrentControlSet\\Control\\Session Manager\\Environment"}
        : RegistryKeyPath{rootCurrentUser, u"", u"Environment"};
    const auto existing = c_.machine.readValue(key, name);
    std::u16string newValue = value;
    step(name + u"=" + value, actionWeight(u"Set Environment"));
    // Operation "1" sets the variable only when it does not exist yet. Operation "2" deletes it
    // and keeps no undo record.
    if (operation == u"1" && existing)
        return true;
    if (operation == u"2") {
        if (!existing)
            return true;
        const bool done = attempt([&]() { return c_.machine.deleteValue(key, name); }, name);
        if (done)
            c_.machine.broadcastEnvironmentChange();
        return done;
    }
    RegistryKind kind = RegistryKind::string;
    bool replaced = true;
    if (existing && combine != 2) {
        const std::u16string old = textOf(*existing);
        newValue = combine != 0 ? old + value : value + old;
        replaced = false;
    }
    // An existing expandable value stays expandable, so references such as %SystemRoot% in it keep
    // working.
    if (existing && existing->type == static_cast<uint32_t>(RegistryKind::expandString))
        kind = RegistryKind::expandString;
    bool recorded = false;
    if (logForRemoval) {
        // The record keeps the value this action added, not the combined one, together with the
        // kind and whether the whole value was replaced.
        const std::vector<std::u16string> elements{rootHandleText(key.root), key.key, name, value,
                                                   formatInt(static_cast<int64_t>(kind)), replaced ? u"TRUE" : u"FALSE"};
        if (!addUndo(u"Delete Environment", {joinCommaText(elements)}, 1024))
            return false;
        recorded = true;
    }
    // The notice of an environment change is broadcast only after a successful write or delete.
    if (!attempt([&]() { return c_.machine.writeValue(key, name, stringValue(newValue, kind)); }, name + u"=" + newValue)) {
        if (recorded)
            engine_.DropLastUndoRecord();
        return false;
    }
    logLine(u"        < " + name + u"=" + newValue + u" >");
    c_.machine.broadcastEnvironmentChange();
    return true;
}


// Items: file, section, key, value, operation. Operation "2" deletes, "4" removes one list value,
// "1" writes only when absent, and "3" puts the value in front of an existing one. Anything else
// overwrites.
bool NativePass::editIniFile(const std::vector<std::u16string>& items)
{
    const std::u16string& file = itemAt(items, 0);
    const std::u16string& section = itemAt(items, 1);
    const std::u16string& key = itemAt(items, 2);
    const std::u16string& value = itemAt(items, 3);
    const std::u16string& operation = itemAt(items, 4);
    const std::u16string label = file + u": [" + section + u"] " + key + u"=" + value;
    step(label, actionWeight(u"Edit INI File"));
    const auto existing = c_.machine.readIniEntry(file, section, key);
    auto write = [&](const std::u16string& text) {
        return attempt([&]() { return c_.machine.writeIniEntry(file, section, key, text); }, label);
    };
    auto erase = [&]() { return attempt([&]() { return c_.machine.deleteIniEntry(file, section, key); }, label); };
    // Deleting an entry that is not there counts as done. No undo record is kept for a deletion.
    if (operation == u"2")
        return !existing || erase();
    if (operation == u"4") {
        if (!existing)
            return true;
        bool whole = false;
        // withoutListValue gives nullopt when there is nothing to remove. It sets whole when
        // removing the value would leave the entry empty, and in that case the entry is erased.
        const auto rest = withoutListValue(*existing, value, whole);
        if (!rest)
            return true;
        return whole ? erase() : write(*rest);
    }
    if (operation == u"1" && existing)
        return true;
    std::u16string written = value;
    std::u16string recordedValue;
    // Prepending to an existing non-empty entry writes "new, old". The record then keeps the added
    // value; in every other case the record's value is empty.
    if (operation == u"3" && existing && !existing->empty()) {
        written = value + u", " + *existing;
        recordedValue = value;
    }
    const std::vector<std::u16string> elements{file, section, key, recordedValue};
    if (!addUndo(u"Remove INI Entry", {joinCommaText(elements)}, 10240))
        return false;
    if (!write(written)) {
        engine_.DropLastUndoRecord();
        return false;
    }
    logLine(u"        < " + label + u" >");
    return true;
}

// ---- services, ODBC, assemblies

bool NativePass::controlService(const std::vector<std::u16string>& items)
{
    const std::u16string& name = itemAt(items, 0);
    // Normalises any number, negatives included, into 0 to 2. For example, -1 gives (-1 + 3) % 3 =
    // 2, 4 gives 1, and text that does not parse gives 0.
    const int operation = static_cast<int>(((parseInt64(itemAt(items, 2)).value_or(0) % 3) + 3) % 3);
    const bool wait = isTrue(itemAt(items, 3));
    const int64_t start = parseInt64(itemAt(items, 4)).value_or(0);
    // Start codes are bucketed by tens: 35 gives 4, 25 gives 3, 15 gives 2, and anything under 10
    // gives 0.
    const uint32_t startType = start >= 30 ? 4 : start >= 20 ? 3 : start >= 10 ? 2 : 0;
    step(name + u", " + itemAt(items, 1), actionWeight(u"Control Service"));
    const bool done = attempt([&]() { return c_.machine.controlService(name, operation, wait, startType); }, name);
    if (done)
        logLine(u"        < " + name + u" >");
    return done;
}

bool NativePass::installService(const std::vector<std::u16string>& items)
{
    // Header prefix: header, service name, display name, description, two
    // dependency items; then target folder, p7, p8, p11, p12, p13, p14, p15.
    const std::u16string& header = itemAt(items, 0);
    const std::u16string& targetFolder = itemAt(items, 6);
    std::u16string lastFile;
    // The service's files are copied first. The service binary is taken to be the last file the
    // group handled.
    if (!copyGroup(header, targetFolder, attributeNormal, false, false, false, false, false, &lastFile))
        return false;
    ServiceFields service;
    service.name = itemAt(items, 1);
    service.displayName = itemAt(items, 2);
    const std::u16string& description = itemAt(items, 3);
    for (const auto& dependency : splitCommaText(itemAt(items, 5)))
        if (!dependency.empty())
            service.dependencies.push_back(dependency);
    // The binary path is the quoted target folder plus that file's name. For example, "C:\App" and
    // "svc.exe" give "\"C:\App\svc.exe\"", with item 13 added after a space as arguments.
    service.binaryPath = u"\"" + withBackslash(targetFolder) + fileNameOf(lastFile) + u"\"";
    if (!itemAt(items, 13).empty())
        service.binaryPath += u" " + itemAt(items, 13);
    // Item 7 "0" gives 16 and anything else 32; item 8 true adds 256. For example, "0" with TRUE
    // gives 272.
    service.serviceType = (itemAt(items, 7) == u"0" ? 16u : 32u) | (isTrue(itemAt(items, 8)) ? 256u : 0u);
    service.startType = itemAt(items, 9) == u"0" ? 2 : itemAt(items, 9) == u"1" ? 3 : 4;
    service.errorControl = itemAt(items, 10) == u"0" ? 0 : itemAt(items, 10) == u"1" ? 1 : 2;
    service.account = itemAt(items, 11);
    service.password = itemAt(items, 12);
    step(service.name, 5120);
    // The record to delete the service is added before the service is created, and dropped if
    // creation fails.
    if (!addUndo(u"Delete Service", {service.name}, 5120))
        return false;
    if (!attempt([&]() { return c_.machine.createService(service); },
                 service.name + u", " + service.displayName + u", " + description)) {
        engine_.DropLastUndoRecord();
        return false;
    }
    logLine(u"        < " + service.name + u" >");
    const std::u16string root = rootHandleText(rootLocalMachine) + u"|";
    // The description is written as an undoable registry value after creation. Its result does not
    // affect the action's result.
    writeRegistryValue({rootLocalMachine, u"", u"SYSTEM\\CurrentControlSet\\Services\\" + service.name},
                       u"Description", description, u"STRING", false, root);
    return true;
}

bool NativePass::createOdbcDsn(const std::vector<std::u16string>& items)
{
    const std::u16string& name = itemAt(items, 0);
    const std::u16string& driver = itemAt(items, 1);
    const bool system = isTrue(itemAt(items, 2));
    step(name, actionWeight(u"Create ODBC DSN"));
    // Builds a list of attributes, each ended by a null character, with one extra null at the end.
    // A "$" inside an item also splits it. For example, "Server=x$Database=y" gives
    // "DSN=n\0Server=x\0Database=y\0\0".
    std::u16string attributes = u"DSN=" + name;
    attributes.push_back(u'\0');
    for (const auto& line : splitCommaText(itemAt(items, 3))) {
        std::u16string text = line;
        std::replace(text.begin(), text.end(), u'$', u'\0');
        attributes += text;
        attributes.push_back(u'\0');
    }
    attributes.push_back(u'\0');
    // The removal record is added only after the data source was configured, and its result is
    // ignored. The action returns true whether or not configuration worked.
    if (c_.machine.configureDataSource(true, system, driver, attributes)) {
        addUndo(u"Remove ODBC DSN", {joinCommaText({name, driver, system ? u"TRUE" : u"FALSE"})}, 5120);
        logLine(u"        < " + name + u" >");
    }
    return true;
}

bool NativePass::installOdbcDriver(const std::vector<std::u16string>& items)
{
    const std::u16string& header = itemAt(items, 0);
    const std::u16string& driver = itemAt(items, 1);
    const std::u16string& targetFolder = itemAt(items, 2);
    std::u16string lastFile;
    if (!copyGroup(header, targetFolder, attributeNormal, false, false, false, false, false, &lastFile))
        return false;
    const std::u16string key = u"SOFTWARE\\ODBC\\ODBCINST.INI\\" + driver;
    const RegistryKeyPath driverKey{rootLocalMachine, u"", key};
    // UsageCount is 1 for a new driver key and the old count plus 1 otherwise. An existing key
    // without a count gets 2.
    uint32_t count = 1;
    if (c_.machine.keyExists(driverKey)) {
        const auto old = c_.machine.readValue(driverKey, u"UsageCount");
        count = old ? numberOf(*old) + 1 : 2;
    }
    const std::u16string root = rootHandleText(rootLocalMachine) + u"|";
    // One record covers the driver, and it is added before any value is written. The values below
    // are written as permanent so that they get no records of their own.
    if (!addUndo(u"Delete ODBC Driver", {joinCommaText({driver, lastFile, u""})}, 10240))
        return false;
    bool ok = writeRegistryValue(driverKey, u"UsageCount", formatInt(count), u"INTEGER", true, root);
    for (const auto& pair : splitCommaText(itemAt(items, 3))) {
        const size_t equals = pair.find(u'=');
        // Pairs without "=" are skipped. Each value name is the text before the first "=", and the
        // data is everything after it.
        if (equals != std::u16string::npos)
            ok = writeRegistryValue(driverKey, pair.substr(0, equals), pair.substr(equals + 1), u"STRING", true, root) && ok;
    }
    ok = writeRegistryValue(driverKey, u"Driver", lastFile, u"STRING", true, root) && ok;
    ok = writeRegistryValue({rootLocalMachine, u"", u"SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"}, driver, u"Installed",
                            u"STRING", true, root) && ok;
    return ok;
}

bool NativePass::installAssembly(const std::vector<std::u16string>& items)
{
    const std::u16string& header = itemAt(items, 0);
    const std::u16string& targetFolder = itemAt(items, 1);
    // Without the cache flag, the assembly is copied like any other file group.
    if (!isTrue(itemAt(items, 2)))
        return copyGroup(header, targetFolder, attributeNormal, false, false, false, false, false, nullptr);
    // The global assembly cache belongs to the .NET runtime, which this
    // engine does not carry: the failure goes to the error processor.
    for (const auto& [mediaPath, subfolder] : headerGroup(c_.package, header)) {
        (void)subfolder;
        // Each file still takes a step, so progress moves. The action then returns false.
        step(u"GAC: " + fileNameOf(mediaPath), 0);
        attempt([]() { return errorFileNotFound; }, u"The .NET assembly cache is not available: " + fileNameOf(mediaPath));
    }
    return false;
}

}  // namespace pellion
