// Undoing the records of the native logs, newest first: the uninstall pass
// replays a product's whole log set, the rollback pass only the records this
// run wrote. Each record leaves the logs as it is undone, so an interrupted
// or repeated uninstall never undoes anything twice; records that count
// (shared files, ODBC drivers, list entries) leave before their undo, the
// others after it.

#include <algorithm>

#include "common/comma_text.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/install/native/native_pass.h"
#include "engine/install/worker_frame.h"
#include "engine/install/native/native_paths.h"
#include "engine/script/engine_variables.h"

namespace pellion {

namespace {

// Records whose undo changes a count or removes one list entry: undoing one
// twice would take away what another product or the user added.
bool countsSomething(std::u16string_view action)
{
    return action == u"Unshare File" || action == u"Unshare Self Registering File" ||
           action == u"Delete ODBC Driver" || action == u"Delete Environment" || action == u"Remove INI Entry";
}

// The text shown with progress for an undone record, taken from its unfolded elements; a Delete
// Registry record shows up to three of them, e.g. "-2147483646, SOFTWARE\A, Name" for root handle
// text, key and value name.
std::u16string progressLabel(const UndoRecord& record, const std::vector<std::u16string>& elements)
{
    const std::u16string& action = record.action;
    if (action == u"Delete Registry") {
        std::u16string label;
        for (size_t i = 0; i < std::min<size_t>(3, elements.size()); ++i)
            label += (i ? u", " : u"") + elements[i];
        return label;
    }
    if (action == u"Unregister File")
        return u"unregsvr32 " + itemAt(elements, 0);
    if (action == u"Unshare File" || action == u"Unshare Self Registering File")
        return u"HKEY_LOCAL_MACHINE\\" + std::u16string(sharedDllsKey) + u"\\" + itemAt(elements, 0);
    if (action == u"Remove Assembly")
        return u"GAC: " + itemAt(elements, 0);
    if (action == u"Delete Environment")
        return itemAt(elements, 2) + u"=" + itemAt(elements, 3);
    if (action == u"Remove INI Entry")
        return itemAt(elements, 0) + u": [" + itemAt(elements, 1) + u"] " + itemAt(elements, 2) + u"=" +
               itemAt(elements, 3);
    return itemAt(elements, 0);
}

}  // namespace

// A file that is already gone counts as deleted. Its attributes are set to normal first, so a
// read-only file can be deleted too; the outcome is what attempt reports for the lambda's code,
// with the path as its subject.
bool NativePass::deleteFileForUndo(std::u16string_view file)
{
    const std::u16string path(file);
    if (!c_.machine.fileFacts(path).exists)
        return true;
    c_.machine.setAttributes(path, attributeNormal);
    const bool deleted = attempt(
        [&]() -> uint32_t {
            const uint32_t code = c_.machine.deleteFile(path);
            // A failing code still counts as success when the file has gone anyway.
            if (code == 0 || !c_.machine.fileFacts(path).exists)
                return 0;
            // In use: moved aside now, or deleted at the next restart.
            if (moveAside(path))
                return 0;
            if (c_.machine.replaceAtRestart(path, u"") == 0) {
                // Tells the engine that a restart is now needed to finish the removal.
                engine_.restartScheduled_ = true;
                return 0;
            }
            return code;
        },
        path);
    if (deleted)
        logLine(u"          < " + path + u" >");
    return deleted;
}

// A missing file counts as unregistered. An .exe is run with /unregserver; any other file goes
// through the registration server under the bitness of its own image, and the bitness in use
// before is set back afterwards.
bool NativePass::unregisterFile(std::u16string_view file)
{
    const std::u16string path(file);
    if (!c_.machine.fileFacts(path).exists)
        return true;
    logLine(u"          < unregsvr32 " + path + u" >");
    if (endsWithNoCase(path, u".exe"))
        return attempt([&]() { return c_.machine.startProgram(u"\"" + path + u"\" /unregserver"); }, path);
    const std::u16string previous = bitness_;
    useBitness(c_.machine.is64BitImage(path) ? u"x64" : u"Win32");
    const bool done = attempt([&]() { return c_.machine.runRegistrationServer(path, true); }, path);
    useBitness(previous);
    return done;
}

// Undoes one record by its action name and returns whether it succeeded; undoLogs does not look at
// the result, so a failed undo does not stop the pass.
bool NativePass::undoRecord(const UndoRecord& record)
{
    const std::vector<std::u16string> elements = unfoldElements(record.action, record.elements);
    const std::u16string& action = record.action;
    if (action == u"Delete Registry") {
        // Element 0 is a root handle text, optionally followed by "|" and a computer name, e.g.
        // "-2147483646|PC" for HKEY_LOCAL_MACHINE on PC; remoteRegistryComputer decides whether
        // that root can reach the computer.
        const std::u16string& rootText = itemAt(elements, 0);
        const size_t bar = rootText.find(u'|');
        const auto root = rootOfHandleText(rootText.substr(0, bar));
        if (!root)
            return false;
        const std::u16string computer =
            remoteRegistryComputer(*root, bar == std::u16string::npos ? u"" : rootText.substr(bar + 1));
        const RegistryKeyPath key{*root, computer, itemAt(elements, 1)};
        const std::u16string& name = itemAt(elements, 2);
        if (!attempt([&]() { return c_.machine.deleteValue(key, name); }, key.key + u"\\" + name))
            return false;
        logLine(u"          < " + rootText + u"\\" + key.key + u"\\" + name + u" >");
        // Elements from 3 on are keys the install created, removed in the recorded order; a key
        // that is missing, not empty or fails to delete ends the walk.
        for (size_t i = 3; i < elements.size(); ++i) {
            const RegistryKeyPath created{*root, computer, elements[i]};
            // A key another product has put something into stays, and so do its parents.
            if (!c_.machine.keyExists(created) || !c_.machine.keyIsEmpty(created))
                break;
            if (!attempt([&]() { return c_.machine.deleteEmptyKey(created); }, created.key))
                break;
            logLine(u"          < " + rootText + u"\\" + created.key + u" >");
        }
        return true;
    }
    if (action == u"Delete File")
        return deleteFileForUndo(itemAt(elements, 0));
    if (action == u"Unregister File")
        return unregisterFile(itemAt(elements, 0));
    if (action == u"Unshare File" || action == u"Unshare Self Registering File") {
        const std::u16string& file = itemAt(elements, 0);
        const RegistryKeyPath key{rootLocalMachine, u"", std::u16string(sharedDllsKey)};
        const auto old = c_.machine.readValue(key, file);
        if (!old)
            return true;  // no count: not ours to remove
        // A count shorter than four bytes is taken as 10000, so it is only lowered. A count of 3
        // is rewritten as 2; a count of 1 deletes the value, and then the file.
        const uint32_t count = old->data.size() >= 4 ? numberOf(*old) : 10000;
        if (count > 1)
            return attempt([&]() { return c_.machine.writeValue(key, file, numberValue(count - 1)); }, file);
        if (!attempt([&]() { return c_.machine.deleteValue(key, file); }, file))
            return false;
        // Unregistering has to come before deletion, because unregisterFile treats a file that no
        // longer exists as done.
        if (action == u"Unshare Self Registering File")
            unregisterFile(file);
        return deleteFileForUndo(file);
    }
    if (action == u"Remove Assembly")
        return true;  // nothing was ever put into an assembly cache by this engine
    if (action == u"Delete Service") {
        const bool done = attempt([&]() { return c_.machine.deleteService(itemAt(elements, 0)); }, itemAt(elements, 0));
        if (done)
            logLine(u"          < " + itemAt(elements, 0) + u" >");
        return done;
    }
    if (action == u"Delete ODBC Driver") {
        const std::u16string& driver = itemAt(elements, 0);
        const RegistryKeyPath key{rootLocalMachine, u"", u"SOFTWARE\\ODBC\\ODBCINST.INI\\" + driver};
        // A missing or short UsageCount counts as 1, so the driver is removed.
        uint32_t count = 1;
        if (const auto old = c_.machine.readValue(key, u"UsageCount"); old && old->data.size() >= 4)
            count = numberOf(*old);
        if (count > 1) {
            logLine(u"          < " + key.key + u"\\UsageCount\\" + formatInt(count - 1) + u" >");
            return attempt([&]() { return c_.machine.writeValue(key, u"UsageCount", numberValue(count - 1)); }, key.key);
        }
        // Elements 1 and 2 are the driver's files (the second may be empty); their results do not
        // stop the removal.
        deleteFileForUndo(itemAt(elements, 1));
        if (!itemAt(elements, 2).empty())
            deleteFileForUndo(itemAt(elements, 2));
        // Only the engine's three values are deleted, and the key only goes if nothing else is
        // left in it.
        for (const auto& value : {u"UsageCount", u"Driver", u"Setup"})
            c_.machine.deleteValue(key, value);
        if (c_.machine.keyIsEmpty(key))
            c_.machine.deleteEmptyKey(key);
        c_.machine.deleteValue({rootLocalMachine, u"", u"SOFTWARE\\ODBC\\ODBCINST.INI\\ODBC Drivers"}, driver);
        logLine(u"          < " + key.key + u" >");
        return true;
    }
    if (action == u"Remove ODBC DSN") {
        // The attribute list is ended by two NULs, e.g. "DSN=Sales\0\0"; the record counts as
        // undone whether or not configureDataSource succeeds, which only decides the log line.
        std::u16string attributes = u"DSN=" + itemAt(elements, 0);
        attributes.push_back(u'\0');
        attributes.push_back(u'\0');
        if (c_.machine.configureDataSource(false, itemAt(elements, 2) == u"TRUE", itemAt(elements, 1), attributes))
            logLine(u"          < " + itemAt(elements, 0) + u" >");
        return true;
    }
    if (action == u"Delete Environment") {
        const auto root = rootOfHandleText(itemAt(elements, 0));
        if (!root)
            return false;
        const RegistryKeyPath key{*root, u"", itemAt(elements, 1)};
        const std::u16string& name = itemAt(elements, 2);
        const std::u16string& added = itemAt(elements, 3);
        std::u16string rest;
        // When element 5 is "TRUE", rest stays empty and the whole value is deleted. Otherwise
        // only the first occurrence of the added text is taken out, e.g. "C:\a;C:\b" less ";C:\b"
        // gives "C:\a". A missing value, an empty added text or one not found leaves the value
        // untouched, and a text that becomes empty deletes it.
        if (itemAt(elements, 5) != u"TRUE") {
            const auto old = c_.machine.readValue(key, name);
            if (!old)
                return true;
            rest = textOf(*old);
            const size_t at = rest.find(added);
            if (added.empty() || at == std::u16string::npos)
                return true;
            rest.erase(at, added.size());
        }
        // Element 4 "2" restores an expandable string; any other code a plain one.
        const auto kind = itemAt(elements, 4) == u"2" ? RegistryKind::expandString : RegistryKind::string;
        const bool done = attempt(
            [&]() { return rest.empty() ? c_.machine.deleteValue(key, name) : c_.machine.writeValue(key, name, stringValue(rest, kind)); },
            name);
        logLine(u"        < " + name + u"=" + rest + u" >");
        // Sent after each change so that running programs pick up the new environment.
        c_.machine.broadcastEnvironmentChange();
        return done;
    }
    if (action == u"Remove INI Entry") {
        const std::u16string& file = itemAt(elements, 0);
        const std::u16string& section = itemAt(elements, 1);
        const std::u16string& key = itemAt(elements, 2);
        const std::u16string& value = itemAt(elements, 3);
        std::u16string written;
        // An empty recorded value erases the entry outright. Otherwise the value leaves the comma
        // list, e.g. "a, b, c" less "b" gives "a, c"; an entry that is just the value is deleted,
        // and an entry that is missing, empty or without the value stays.
        bool erase = value.empty();
        if (!erase) {
            const auto existing = c_.machine.readIniEntry(file, section, key);
            if (!existing || existing->empty())
                return true;
            bool whole = false;
            const auto rest = withoutListValue(*existing, value, whole);
            if (!rest)
                return true;
            erase = whole;
            written = *rest;
        }
        const bool done = attempt(
            [&]() { return erase ? c_.machine.deleteIniEntry(file, section, key) : c_.machine.writeIniEntry(file, section, key, written); },
            file);
        logLine(u"        < " + file + u": [" + section + u"] " + key + u"=" + written + u" >");
        return done;
    }
    // Folders are removed in the recorded order; missing ones are skipped, while a file, a folder
    // with contents or a failed removal stops the walk.
    if (action == u"Delete Folder") {
        for (const auto& folder : elements) {
            const FileFacts facts = c_.machine.fileFacts(folder);
            if (!facts.exists)
                continue;
            if (!facts.folder || !c_.machine.folderIsEmpty(folder))
                break;
            if (!attempt([&]() { return c_.machine.removeEmptyFolder(folder); }, folder))
                break;
            logLine(u"          < " + folder + u" >");
        }
        return true;
    }
    // A record this engine does not know: left alone, never guessed at.
    return true;
}

// Returns -1 when the log set cannot be read, 0 when the pass is stopped or aborted, else 1.
// Uninstall starts from record 0; rollback starts at this run's first record. Only rollback treats
// a set without any files as empty.
int NativePass::undoLogs(bool uninstall)
{
    engine_.FlushUndoRecords();
    UndoLog& undo = engine_.undo_;
    const std::u16string base = undo.base();
    std::optional<LogSet> set;
    std::vector<UndoRecord> held;
    size_t first = 0;
    if (!base.empty()) {
        set = readLogSet(base, !uninstall);
        if (!set)
            return -1;
        // Clamped so a run start past the records read back cannot skip beyond the end.
        first = uninstall ? 0 : static_cast<size_t>(std::min<uint64_t>(undo.firstRecordOfRun(), set->records.size()));
    } else {
        // No base could be written: only what this run holds can be undone.
        held = undo.heldRecords();
    }
    const std::vector<UndoRecord>& records = set ? set->records : held;
    // Bitness, total, progress direction and NATIVE_PROGRESS are saved here and restored after the
    // loop, so the undo reports progress against its own total: with weights 5, 0 and 3 from first
    // on, total_ is 8.
    const std::u16string previousBitness = bitness_;
    const uint64_t previousTotal = total_;
    const std::u16string savedProgress = variable(u"NATIVE_PROGRESS");
    total_ = 0;
    for (size_t i = first; i < records.size(); ++i)
        total_ += records[i].weight;
    progress_ = 0;
    backwards_ = !uninstall;
    int result = 1;
    // Where the logs are to be cut next. Records whose undo can run twice
    // without harm are cut in batches; a counting record is cut before its
    // undo, so a removal stopped at any point never counts twice.
    std::optional<size_t> cutAt;
    // Records undone since the last cut; after 256 of them the logs are cut, which bounds how much
    // an interrupted removal repeats.
    size_t uncut = 0;
    auto cut = [&]() {
        if (!cutAt)
            return;
        // Truncates the files to where record cutAt began, dropping it and every newer record;
        // without a base the held records are cut instead.
        if (set)
            undo.cutBack(*cutAt, set->offsets[*cutAt]);
        else
            undo.cutHeld(*cutAt);
        cutAt.reset();
        uncut = 0;
    };
    try {
        // Walks from the newest record down to first.
        for (size_t i = records.size(); i-- > first;) {
            const UndoRecord& record = records[i];
            const std::vector<std::u16string> elements = unfoldElements(record.action, record.elements);
            logLine(u"        <" + record.action + u">");
            logLine(u"        < " + joinCommaText(record.elements) + u" >");
            useBitness(record.bitness);
            const bool leavesFirst = countsSomething(record.action);
            if (leavesFirst) {
                cutAt = i;
                cut();
            }
            undoRecord(record);
            if (!leavesFirst) {
                cutAt = i;
                if (++uncut >= 256)
                    cut();
            }
            logLine(u"        </" + record.action + u">");
            progress_ += record.weight;
            publishProgress(progressLabel(record, elements));
            // Only an uninstall can be stopped between records; a rollback runs to its end unless
            // a PassAborted ends it.
            if (uninstall && (signals_.stopRequested() || isTrue(variable(u"QUAV_IsCancelled")))) {
                stopped_ = true;
                result = 0;
                break;
            }
        }
    } catch (const PassAborted&) {
        result = 0;
    }
    // Also runs after a stop or abort, so records already undone leave the logs.
    cut();
    useBitness(previousBitness);
    total_ = previousTotal;
    backwards_ = false;
    setVariable(u"NATIVE_PROGRESS", savedProgress, u"Native Progress");
    return result;
}

}  // namespace pellion
