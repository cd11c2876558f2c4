// A native pass on the worker: framing, progress, the error processor, the
// overwrite question, undo records, and the copying of one file that every
// copying action shares.

#include "engine/install/native/native_pass.h"

#include <algorithm>
#include <fstream>

#include "common/comma_text.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/install/native/native_paths.h"
#include "engine/install/worker_frame.h"
#include "engine/script/engine_variables.h"
#include "engine/startup/script_package.h"
#include "engine/startup/trace.h"

namespace pellion {

namespace {

// Carries out the worker-side mechanics of a native pass: progress accounting, the error processor
// and the overwrite question, undo records, folder creation, and the copying, registering and
// share counting of single files. Every machine change goes through attempt, which passes a
// nonzero code to processError; that consults NATIVE_ERROR, a silent run, ABORTEDONERROR or the
// user, and may end the pass by throwing PassAborted. An undoable change writes its undo record
// before the change is made and drops it with DropLastUndoRecord when the change fails.
// copyOneFile applies the overwrite rules, creates the target folder, frees a busy target by
// renaming it or through a restart placeholder, then links or copies while reporting bytes as
// progress. The pass-wide state is the progress counters, the stop flags, the current bitness and
// the caches of known folders and volume pairs.
constexpr std::u16string_view twoBreaks = u"\r\r";


std::u16string decimal(uint64_t value)
{
    return formatInt(static_cast<int64_t>(value));
}

std::u16string dateText(uint64_t fileTime)
{
    // Days since 1601 to a civil date; the question only needs the day and time.
    const uint64_t seconds = fileTime / 10000000ull;
    int64_t days = static_cast<int64_t>(seconds / 86400) - 134774;  // to 1970-01-01
    const uint64_t rest = seconds % 86400;
    days += 719468;
    const int64_t era = days / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Pads each value to two digits. For example, 3725 seconds into the day gives hours 1, minutes
    // 2 and seconds 5, shown as "01:02:05".
    auto two = [](int64_t v) { return (v < 10 ? u"0" : u"") + formatInt(v); };
    return formatInt(year) + u"-" + two(month) + u"-" + two(day) + u" " + two(static_cast<int64_t>(rest / 3600)) +
           u":" + two(static_cast<int64_t>(rest / 60 % 60)) + u":" + two(static_cast<int64_t>(rest % 60));
}

}  // namespace

std::u16string versionText(const std::optional<std::array<uint16_t, 4>>& version)
{
    if (!version)
        return u"<no version information>";
    const auto& v = *version;
    return formatInt(v[0]) + u"." + formatInt(v[1]) + u"." + formatInt(v[2]) + u"." + formatInt(v[3]);
}

// Reads the file headers as (name, value) line pairs. A pair whose value is "NEWHEADER" opens a
// group named by its first line. For example, with the header "main", the pairs Main/NEWHEADER,
// a.dll/bin, b.dll/"" and Extra/NEWHEADER give (a.dll, bin) and (b.dll, "").
std::vector<std::pair<std::u16string, std::u16string>> headerGroup(const TScriptPackage& package,
                                                                    std::u16string_view header)
{
    std::vector<std::pair<std::u16string, std::u16string>> files;
    const auto& lines = package.fileHeaders.lines();
    bool inGroup = false;
    // A last line without a partner is never read.
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (lines[i + 1] == u"NEWHEADER") {
            // Only the first matching group is returned. The next group header ends it.
            if (inGroup)
                break;
            inGroup = equalsNoCase(lines[i], header);
            continue;
        }
        if (inGroup)
            files.emplace_back(lines[i], lines[i + 1]);
    }
    return files;
}

void NativePass::logLine(std::u16string_view text)
{
    c_.log.line(text);
}

std::u16string NativePass::variable(std::u16string_view name) const
{
    return c_.variables.GetVariable(name);
}

void NativePass::setVariable(std::u16string_view name, std::u16string_view value, std::u16string_view context)
{
    c_.variables.SetVariable(name, value, context);
}

void NativePass::useBitness(std::u16string_view bitness)
{
    // Any value other than "x64" is treated as Win32.
    bitness_ = bitness == u"x64" ? u"x64" : u"Win32";
    c_.machine.useBitness(bitness_ == u"x64");
}

void NativePass::publishProgress(std::u16string_view label)
{
    setVariable(u"NATIVE_PROGRESS", decimal(progress_), u"Native Progress");
    // A backwards display counts down the remaining work. For example, with total 1000 and
    // progress 300 it shows 700, and it is held at 0 if progress ever passes the total.
    const uint64_t shown = backwards_ ? (total_ > progress_ ? total_ - progress_ : 0) : progress_;
    ReportProgress(c_.variables, label, static_cast<int64_t>(shown), static_cast<int64_t>(total_),
                   c_.machine.tickCount());
}

void NativePass::step(std::u16string_view label, uint64_t weight)
{
    progress_ += weight;
    publishProgress(label);
    // The optional afterStep hook sees the variables after the new progress has been published.
    if (c_.afterStep)
        c_.afterStep(c_.variables);
    // The user's cancel is read here as well as through the interface's stop
    // request, so a pass stops at the step the cancel arrived in.
    if (signals_.stopRequested() || isTrue(variable(u"QUAV_IsCancelled")))
        stopped_ = true;
}

PromptAnswer NativePass::ask(std::u16string_view caption, std::u16string_view text, bool errorIcon)
{
    // A silent run shows nothing and takes the default button.
    PromptAnswer answer = PromptAnswer::yes;
    if (c_.silent)
        return answer;
    signals_.onInterfaceThread([&]() { answer = c_.prompts.ask(caption, text, errorIcon); });
    return answer;
}

// The settings are checked in this order: RETRY, IGNORE, ABORT, then a silent or ABORTEDONERROR
// run. Only after those is the user asked. Each of these routes logs the error first.
ErrorAnswer NativePass::processError(std::u16string_view text, uint32_t code)
{
    // attempt never passes a zero code, so this only guards direct calls.
    if (code == 0)
        return ErrorAnswer::giveUp;
    logLine(u"        <NATIVE ERROR>");
    logLine(u"          < " + std::u16string(text) + u" >");
    logLine(u"        </NATIVE ERROR>");
    const std::u16string setting = variable(u"NATIVE_ERROR");
    if (equalsNoCase(setting, u"RETRY"))
        return ErrorAnswer::retry;
    if (equalsNoCase(setting, u"IGNORE"))
        return ErrorAnswer::giveUp;
    if (equalsNoCase(setting, u"ABORT")) {
        setVariable(u"QUAV_IsCancelled", u"TRUE", u"Native Error Processor");
        return ErrorAnswer::abort;
    }
    // No one is there to answer, so the failure is given up and marked. The pass can then report
    // the action as failed rather than done.
    if (c_.silent || isTrue(variable(u"ABORTEDONERROR"))) {
        failedUnattended_ = true;
        return ErrorAnswer::giveUp;
    }
    // "Yes to all" and "No to all" store RETRY or IGNORE in NATIVE_ERROR, so later errors in the
    // run skip the question. Cancel sets the cancel flag and aborts.
    switch (ask(u"Error", std::u16string(text) + std::u16string(twoBreaks) + u"Would you like to try again?", true)) {
    case PromptAnswer::yes:
        return ErrorAnswer::retry;
    case PromptAnswer::yesToAll:
        setVariable(u"NATIVE_ERROR", u"RETRY", u"Native Error Processor");
        return ErrorAnswer::retry;
    case PromptAnswer::noToAll:
        setVariable(u"NATIVE_ERROR", u"IGNORE", u"Native Error Processor");
        return ErrorAnswer::giveUp;
    case PromptAnswer::cancel:
        setVariable(u"QUAV_IsCancelled", u"TRUE", u"Native Error Processor");
        return ErrorAnswer::abort;
    case PromptAnswer::no:
        break;
    }
    return ErrorAnswer::giveUp;
}

bool NativePass::attempt(const std::function<uint32_t()>& change, std::u16string_view objects)
{
    // A retry that keeps failing the same way is the user's choice to make;
    // with NATIVE_ERROR "RETRY" it would never end, so that setting retries
    // a bounded number of times before giving up.
    for (int retries = 0;; ++retries) {
        const uint32_t code = change();
        if (code == 0)
            return true;
        const std::u16string text = c_.machine.errorText(code) + std::u16string(twoBreaks) + std::u16string(objects);
        switch (processError(text, code)) {
        case ErrorAnswer::retry:
            // The cap only applies while NATIVE_ERROR is RETRY. Tries with retries 0 through 999
            // continue, and the 1001st failure gives up. Retries chosen one at a time by the user
            // have no limit.
            if (retries < 1000 || !equalsNoCase(variable(u"NATIVE_ERROR"), u"RETRY"))
                continue;
            return false;
        case ErrorAnswer::giveUp:
            return false;
        case ErrorAnswer::abort:
            throw PassAborted{};
        }
    }
}

bool NativePass::addUndo(std::u16string action, std::vector<std::u16string> elements, uint64_t weight)
{
    // With undo logging off, changes go ahead without a record.
    if (!engine_.undo_.enabled())
        return true;
    UndoRecord record{std::move(action), std::move(elements), weight, bitness_};
    // If the record cannot be stored, the failure is shown through the error processor. A false
    // result tells the caller to skip the change.
    if (engine_.undo_.add(std::move(record)))
        return true;
    // Without a durable record the change could never be undone: it is not made.
    return attempt([]() { return errorAccessDenied; }, u"Unable to write the undo logs: " + engine_.undo_.base());
}

// ---- folders

bool NativePass::createFolderPath(std::u16string_view folder, bool record)
{
    // The cache key is upper case with a single trailing backslash, so "c:\a" and "C:\A\\" hit the
    // same entry.
    const std::u16string known = asciiUpperCase(withBackslash(folder));
    if (knownFolders_.count(known))
        return true;
    // Collects the chain members that are neither cached nor on disk, shallowest first.
    const std::vector<std::u16string> chain = folderChain(folder);
    std::vector<std::u16string> created;
    for (const auto& part : chain)
        if (!knownFolders_.count(asciiUpperCase(withBackslash(part))) && !c_.machine.fileFacts(part).exists)
            created.push_back(part);
    // Nothing needs creating, and this includes a folder for which folderChain gives no parts. The
    // folder must then already exist as a folder, and not as a file, to count as present.
    if (created.empty()) {
        const FileFacts facts = c_.machine.fileFacts(std::u16string(folder));
        if (facts.exists && facts.folder)
            knownFolders_.insert(known);
        return facts.exists && facts.folder;
    }
    // The undo record lists the deepest folder first, so undo removes children before their
    // parents. Creation below runs in the opposite order.
    std::vector<std::u16string> deepestFirst(created.rbegin(), created.rend());
    if (record && !addUndo(u"Delete Folder", deepestFirst, 1024 * deepestFirst.size()))
        return false;
    for (const auto& part : created) {
        // Any creation that is given up drops the whole folder record.
        if (!attempt([&]() { return c_.machine.createFolder(part); }, part)) {
            if (record)
                engine_.DropLastUndoRecord();
            return false;
        }
    }
    // Every member of the chain now exists, so later files in these folders skip the disk checks.
    for (const auto& part : chain)
        knownFolders_.insert(asciiUpperCase(withBackslash(part)));
    logLine(u"        < " + std::u16string(folder) + u" >");
    return true;
}

// ---- the overwrite rules

bool NativePass::sourceIsNewer(std::u16string_view source, std::u16string_view target, const FileFacts& sourceFacts,
                               const FileFacts& targetFacts)
{
    // File versions take precedence over dates.
    const auto targetVersion = c_.machine.fileVersion(target);
    const auto sourceVersion = c_.machine.fileVersion(source);
    if (sourceVersion && targetVersion)
        return *sourceVersion > *targetVersion;
    // A target with a version is never replaced by an unversioned source on the strength of dates.
    if (targetVersion)
        return false;
    return sourceFacts.modified > targetFacts.modified;
}

bool NativePass::replaceExisting(std::u16string_view source, std::u16string_view target,
                                 const FileFacts& sourceFacts, const FileFacts& targetFacts)
{
    const std::u16string overwrite = variable(u"NATIVE_OVERWRITE");
    const bool older = isTrue(variable(u"NATIVE_OVERWRITE_OLDER"));
    // The rules are applied as follows. NEVER keeps the target. ALWAYS replaces it when the source
    // is newer or NATIVE_OVERWRITE_OLDER is set. Any other setting asks the user when either of
    // those holds. Everything else keeps the target.
    if (equalsNoCase(overwrite, u"NEVER"))
        return false;
    const bool always = equalsNoCase(overwrite, u"ALWAYS");
    if (always && older)
        return true;
    const bool newer = sourceIsNewer(source, target, sourceFacts, targetFacts);
    if (newer && always)
        return true;
    if (!newer && !older)
        return false;
    if (always)
        return false;
    // The question shows the old and new version and date so the user can compare them.
    const std::u16string text = std::u16string(target) + std::u16string(twoBreaks) + u"Old file version: " +
                                versionText(c_.machine.fileVersion(target)) + u"\rOld file date: " + dateText(targetFacts.modified) +
                                std::u16string(twoBreaks) + u"New file version: " + versionText(c_.machine.fileVersion(source)) +
                                u"\rNew file date: " + dateText(sourceFacts.modified) + std::u16string(twoBreaks) +
                                u"Would you like to overwrite this file?";
    // In a silent run ask answers yes, so the file is replaced. "Yes to all" and "No to all" turn
    // the setting into ALWAYS or NEVER for the files that follow.
    switch (ask(u"Overwrite", text, false)) {
    case PromptAnswer::yes:
        return true;
    case PromptAnswer::yesToAll:
        setVariable(u"NATIVE_OVERWRITE", u"ALWAYS", u"Native Overwrite Processor");
        return true;
    case PromptAnswer::noToAll:
        setVariable(u"NATIVE_OVERWRITE", u"NEVER", u"Native Overwrite Processor");
        return false;
    case PromptAnswer::cancel:
        setVariable(u"QUAV_IsCancelled", u"TRUE", u"Native Error Processor");
        throw PassAborted{};
    case PromptAnswer::no:
        break;
    }
    return false;
}

// ---- copying one file

bool NativePass::moveAside(const std::u16string& path)
{
    // Takes the first unused name among "path.0" to "path.9999". A failed rename returns at once
    // rather than trying the next name.
    for (int n = 0; n < 10000; ++n) {
        const std::u16string aside = path + u"." + formatInt(n);
        if (c_.machine.fileFacts(aside).exists)
            continue;
        if (c_.machine.renameFile(path, aside) != 0)
            return false;
        // The moved-aside file is scheduled to be removed at restart, because it is still in use
        // now.
        c_.machine.replaceAtRestart(aside, u"");
        return true;
    }
    return false;
}

bool NativePass::onSameVolume(std::u16string_view source, std::u16string_view target)
{
    // The cache key is the pair of folders, so every file copied between the same two folders
    // checks the volumes only once.
    const std::u16string key = asciiUpperCase(folderOf(source) + u"|" + folderOf(target));
    const auto known = sameVolume_.find(key);
    if (known != sameVolume_.end())
        return known->second;
    const bool same = c_.machine.sameVolume(source, target);
    sameVolume_.emplace(key, same);
    return same;
}

std::optional<std::u16string> NativePass::freeTarget(std::u16string_view target, bool exists)
{
    const std::u16string path(target);
    if (!exists)
        return path;
    // A read-only target could not be replaced; the attribute is all that changes here.
    c_.machine.setAttributes(path, attributeNormal);
    // Being able to open the target exclusively means nothing holds it, so it can be overwritten
    // in place.
    if (c_.machine.canOpenExclusively(path))
        return path;
    // In use: move it aside so the new file can take its name.
    if (moveAside(path)) {
        logLine(u"          < renamed " + path + u" >");
        return path;
    }
    // Not even renamed: the new file waits in the cache folder and replaces
    // the target at the next restart.
    if (c_.cacheFolder.empty() || !createFolderPath(c_.cacheFolder, false))
        return std::nullopt;
    // Takes the first unused "move.n" in the cache folder. The copy lands there, and the restart
    // replacement moves it onto the target.
    for (int n = 0; n < 10000; ++n) {
        const std::u16string placeholder = c_.cacheFolder + u"move." + formatInt(n);
        if (c_.machine.fileFacts(placeholder).exists)
            continue;
        if (c_.machine.replaceAtRestart(placeholder, path) != 0)
            return std::nullopt;
        // The engine is told that a restart is needed to finish the install.
        engine_.restartScheduled_ = true;
        return placeholder;
    }
    return std::nullopt;
}

NativePass::CopyOutcome NativePass::copyOneFile(std::u16string_view source, std::u16string_view target,
                                                bool recordDelete, const FileFacts& targetFacts)
{
    const std::u16string sourcePath(source);
    const std::u16string targetPath(target);
    const FileFacts sourceFacts = c_.machine.fileFacts(sourcePath);
    // A missing source, or a source that is a folder, is reported through the error processor. The
    // copy then fails whatever the answer, because the lambda fails on every retry.
    if (!sourceFacts.exists || sourceFacts.folder) {
        attempt([]() { return errorFileNotFound; }, sourcePath);
        return CopyOutcome::failed;
    }
    // The overwrite rules are only consulted for a target that already exists. Declining logs the
    // file as skipped.
    if (targetFacts.exists && !replaceExisting(sourcePath, targetPath, sourceFacts, targetFacts)) {
        logLine(u"          < skipped " + targetPath + u" >");
        return CopyOutcome::skipped;
    }
    if (!createFolderPath(folderOf(targetPath), true))
        return CopyOutcome::failed;
    // The delete record is written before the copy, so a copied file always has one. It is dropped
    // below if the copy fails.
    if (recordDelete && !addUndo(u"Delete File", {targetPath}, 1024))
        return CopyOutcome::failed;
    std::unique_ptr<SavedSecurity> security;
    if (targetFacts.exists && isTrue(variable(u"NATIVE_OVERRIDE_PERMISSIONS")))
        security = c_.machine.takeOverFile(targetPath,
                                           !isTrue(variable(u"NATIVE_OVERRIDE_NON_RESTORABLE_PERMISSIONS")));
    // The published progress is kept in NATIVE_PROGRESS_BACKUP and in progressBefore, so a failed
    // copy can restore both.
    const std::u16string savedProgress = variable(u"NATIVE_PROGRESS");
    setVariable(u"NATIVE_PROGRESS_BACKUP", savedProgress, u"Native Progress");
    const uint64_t progressBefore = progress_;
    std::u16string destination;
    bool firstTry = true;
    const bool copied = attempt(
        [&]() -> uint32_t {
            // Each try starts from the same count, so retried bytes are not counted twice.
            progress_ = progressBefore;
            // A retry looks again: the first try may have moved the old file aside.
            const bool exists = firstTry ? targetFacts.exists : c_.machine.fileFacts(targetPath).exists;
            firstTry = false;
            const auto free = freeTarget(targetPath, exists);
            if (!free)
                return errorAccessDenied;
            destination = *free;
            // A hard link is only tried when the target name is free, the destination is not a
            // restart placeholder, NATIVE_HARDLINK is set and both paths are on one volume.
            const bool link = destination == targetPath && !exists &&
                              isTrue(variable(u"NATIVE_HARDLINK")) && onSameVolume(sourcePath, targetPath);
            if (link) {
                // Success returns 0 and skips the copy. Codes 1 and 50 fall through to a normal
                // copy, and any other code is reported as the failure.
                const uint32_t code = c_.machine.hardLink(sourcePath, targetPath);
                if (code == 0) {
                    progress_ += sourceFacts.size;
                    publishProgress(u"$IGNORE$");
                }
                // A file system without links still takes a copy.
                if (code != 1 && code != 50)
                    return code;
            }
            uint64_t reported = 0;
            return c_.machine.copyFile(sourcePath, destination, [&](uint64_t bytes) {
                // The callback reports running totals, so only the increase is added. For example,
                // with progressBefore 5000, reports of 100 and then 300 bytes give 5100 and then
                // 5300. The callback answers false once a stop is requested.
                progress_ += bytes - reported;
                reported = bytes;
                publishProgress(u"$IGNORE$");
                return !signals_.stopRequested();
            });
        },
        targetPath);
    security.reset();
    // Failure undoes the progress and drops the delete record. If the failure came from a stop
    // request, the whole pass ends.
    if (!copied) {
        progress_ = progressBefore;
        setVariable(u"NATIVE_PROGRESS", savedProgress, u"Native Progress");
        if (recordDelete)
            engine_.DropLastUndoRecord();
        if (signals_.stopRequested()) {
            stopped_ = true;
            throw PassAborted{};
        }
        return CopyOutcome::failed;
    }
    logLine(u"        < " + targetPath + u" >");
    return CopyOutcome::copied;
}

void NativePass::registerFile(std::u16string_view file, bool restartCopy)
{
    const std::u16string path(file);
    const bool exe = endsWithNoCase(path, u".exe");
    if (restartCopy) {
        const bool allUsers = isTrue(variable(u"ALLUSERS"));
        // ALLUSERS chooses the machine-wide or the per-user RunOnce key. A .exe registers itself
        // with /regserver, and other files go through regsvr32 silently.
        const RegistryKeyPath key{allUsers ? rootLocalMachine : rootCurrentUser, u"",
                                  u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce"};
        const std::u16string command = exe ? u"\"" + path + u"\" /regserver"
                                           : u"regsvr32.exe \"" + path + u"\" /s";
        // The value name is characters 1 to 7 of the product code plus the tick count modulo 1000.
        // For example, "{ABCDEFGH-…" gives "ABCDEFG" followed by 0 to 999.
        const std::u16string name = c_.productCode.substr(1, 7) + formatInt(static_cast<int64_t>(c_.machine.tickCount() % 1000));
        attempt([&]() { return c_.machine.writeValue(key, name, stringValue(command, RegistryKind::string)); }, path);
        return;
    }
    logLine(u"          < regsvr32 " + path + u" >");
    if (exe) {
        attempt([&]() { return c_.machine.startProgram(u"\"" + path + u"\" /regserver"); }, path);
        return;
    }
    // The registration server runs with the bitness of the file's image, and the pass's earlier
    // bitness is set back afterwards.
    const std::u16string previous = bitness_;
    useBitness(c_.machine.is64BitImage(path) ? u"x64" : u"Win32");
    attempt([&]() { return c_.machine.runRegistrationServer(path, false); }, path);
    useBitness(previous);
}

void NativePass::countSharedFile(std::u16string_view file, bool existedBefore, bool permanent, bool selfRegistered)
{
    const std::u16string path(file);
    const RegistryKeyPath key{rootLocalMachine, u"", std::u16string(sharedDllsKey)};
    const std::u16string label = u"HKEY_LOCAL_MACHINE\\" + std::u16string(sharedDllsKey) + u"\\" + path;
    // The undo record is written first, unless the file is permanent. If it cannot be written, the
    // count is left alone.
    if (!permanent && !addUndo(selfRegistered ? u"Unshare Self Registering File" : u"Unshare File", {path},
                               selfRegistered ? 102912 : 512))
        return;
    // An existing count of at least four bytes is raised by one. Without one, a file that was
    // already there counts as one earlier user plus this install, giving 2; a new file gives 1.
    uint32_t count = existedBefore ? 2 : 1;
    if (const auto old = c_.machine.readValue(key, path); old && old->data.size() >= 4)
        count = numberOf(*old) + 1;
    logLine(u"          < share " + path + u" >");
    // A failed write drops the unshare record, so undo does not lower a count that was never
    // raised.
    if (!attempt([&]() { return c_.machine.writeValue(key, path, numberValue(count)); }, label) && !permanent)
        engine_.DropLastUndoRecord();
}

}  // namespace pellion
