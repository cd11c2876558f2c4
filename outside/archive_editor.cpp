// Creating, updating and deleting from archives: deciding which entries the new
// archive holds, then writing it beside the old one and replacing that only when
// everything was written.

#include "outside/archive.h"
#include "outside/entry_names.h"
#include "outside/guarded.h"
#include "outside/zip_writer.h"

#include "common/letter_case.h"
#include "common/text.h"

#include <map>

namespace pellion::archive {

namespace {

struct PlannedSource {
    NewEntry entry;
    std::u16string sourceFile;
    std::u16string key;  // the name without letter case: what makes two entries the same
};

// Makes names that differ only in separators, empty parts or letter case equal: "Docs\\a.txt" and
// "docs//A.TXT" both give "DOCS/A.TXT".
std::u16string keyOf(std::u16string_view name)
{
    return upperCase(comparableName(name));
}

// The new entries, checked and with later duplicates replacing earlier ones.
Outcome planSources(FileAccess& files, std::span<const SourceEntry> sources, std::vector<PlannedSource>& plan)
{
    // Maps each key to its position in plan. A repeated name overwrites the earlier slot in place,
    // so the entry keeps the first occurrence's position but takes the last occurrence's source
    // file.
    std::map<std::u16string, size_t> slotOfKey;
    for (const auto& source : sources) {
        // Checking here, before anything is opened or written, fails the whole call on the first
        // unsafe name.
        const auto parts = safeNameParts(source.entryName);
        if (!parts)
            return Outcome::failure(ErrorCode::unsafeName, "unsafe entry name " + toUtf8(source.entryName));
        PlannedSource planned;
        // An empty source path alone makes a folder entry, whatever the entry name ends in.
        planned.entry.folder = source.sourceFile.empty();
        std::u16string name;
        // Rebuilds the name from the checked parts with "/" between them, so "." and empty parts
        // never reach the archive: "a\\.\\b" becomes "a/b".
        for (const auto& part : *parts)
            name += (name.empty() ? u"" : u"/") + part;
        planned.key = keyOf(name);
        // Folder entries are stored with a trailing "/". The key stays without it, so a folder and
        // a file of the same name share one key.
        planned.entry.storedName = toUtf8(name) + (planned.entry.folder ? "/" : "");
        planned.sourceFile = source.sourceFile;
        if (!planned.entry.folder) {
            // Only existence and the modification time are taken now. The file is opened later in
            // writeArchive and can still fail there.
            const auto facts = files.facts(source.sourceFile);
            if (!facts.exists || facts.folder)
                return Outcome::failure(ErrorCode::cannotReadSource, "cannot read " + toUtf8(source.sourceFile));
            planned.entry.modified = facts.modified;
        }
        if (const auto found = slotOfKey.find(planned.key); found != slotOfKey.end()) {
            plan[found->second] = std::move(planned);
        } else {
            slotOfKey.emplace(planned.key, plan.size());
            plan.push_back(std::move(planned));
        }
    }
    return Outcome::success();
}

// The old archive's open file and its parsed directory. The ZipEntry pointers collected in kept
// point into directory.entries, so this object must outlive writeArchive.
struct ExistingArchive {
    std::unique_ptr<InputFile> file;
    ZipDirectory directory;
};

Outcome openExisting(FileAccess& files, std::u16string_view path, ExistingArchive& existing)
{
    existing.file = files.openRead(path);
    if (!existing.file)
        return Outcome::failure(ErrorCode::cannotOpen, "cannot open " + toUtf8(path));
    // On success the file stays open, because copyEntry reads the kept entries' packed bytes from
    // it.
    return readZipDirectory(*existing.file, existing.directory);
}

// Writes the kept entries of `existing` (if any) and the new ones into a temporary
// file, then puts it in place of the archive.
Outcome writeArchive(FileAccess& files, std::u16string_view archive, ExistingArchive* existing,
                     const std::vector<const ZipEntry*>& kept, const std::vector<PlannedSource>& added,
                     const CreateOptions& options)
{
    // The progress total counts packed bytes for kept entries, which are copied without
    // decompressing, plus the raw sizes of the new files.
    uint64_t total = 0;
    for (const ZipEntry* entry : kept)
        total += entry->packedSize;
    std::vector<std::unique_ptr<InputFile>> sources;
    for (const auto& planned : added) {
        if (planned.entry.folder) {
            // A null placeholder keeps sources[i] aligned with added[i] for the write loop below.
            sources.push_back(nullptr);
            continue;
        }
        // Every source is opened before the temporary file is created, so an unreadable file fails
        // without leaving a temporary behind.
        auto source = files.openRead(planned.sourceFile);
        if (!source)
            return Outcome::failure(ErrorCode::cannotReadSource, "cannot read " + toUtf8(planned.sourceFile));
        total += source->size();
        sources.push_back(std::move(source));
    }

    const std::u16string temporary = std::u16string(archive) + u".oxatmp";
    auto output = files.createFile(temporary);
    if (!output)
        return Outcome::failure(ErrorCode::cannotWrite, "cannot create " + toUtf8(temporary));
    // This lambda is invoked at once, so every early return still reaches the handle closing and
    // cleanup below.
    auto outcome = [&] {
        ZipWriter writer(*output, options.randomByte);
        ProgressCounter progress(options.progress, total);
        // Kept entries are written first, in their old order, and new entries after them. An entry
        // that is replaced therefore moves to the end of the archive.
        for (const ZipEntry* entry : kept) {
            if (!progress.startEntry(entry->name))
                return Outcome::failure(ErrorCode::cancelled, "cancelled");
            if (auto result = writer.copyEntry(*existing->file, existing->directory, *entry, progress); !result.ok())
                return result;
        }
        for (size_t i = 0; i < added.size(); ++i) {
            const auto& planned = added[i];
            if (!progress.startEntry(toUtf16(planned.entry.storedName)))
                return Outcome::failure(ErrorCode::cancelled, "cancelled");
            auto result = planned.entry.folder
                              ? writer.addFolder(planned.entry)
                              : writer.addFile(planned.entry, *sources[i], options.compression, options.level,
                                               options.password, progress);
            if (!result.ok())
                return result;
        }
        if (!progress.finish())
            return Outcome::failure(ErrorCode::cancelled, "cancelled");
        return writer.finish();
    }();
    // Every handle closes before the swap: Windows does not rename over an open file.
    output.reset();
    sources.clear();
    // existing is null for createNew, or when no archive existed yet.
    if (existing)
        existing->file.reset();
    if (outcome.ok() && !files.replaceFile(temporary, archive))
        outcome = Outcome::failure(ErrorCode::cannotWrite, "cannot replace " + toUtf8(archive));
    // Removing the temporary on any failure, including a failed replace, leaves an existing
    // archive untouched.
    if (!outcome.ok())
        files.removeFile(temporary);
    return outcome;
}

}  // namespace

Outcome createArchive(FileAccess& files, std::u16string_view archive, std::span<const SourceEntry> entries,
                      const CreateOptions& options)
{
    return guarded([&] {
        if (archive.empty())
            return Outcome::failure(ErrorCode::invalidArgument, "no archive path");
        if (options.mode != UpdateMode::addReplace && options.mode != UpdateMode::updateNewer &&
            options.mode != UpdateMode::createNew)
            return Outcome::failure(ErrorCode::invalidArgument, "unknown update mode");
        std::vector<PlannedSource> added;
        if (auto outcome = planSources(files, entries, added); !outcome.ok())
            return outcome;

        ExistingArchive existing;
        std::vector<const ZipEntry*> kept;
        // createNew, or a missing archive in the other modes, skips reading an old archive; its
        // entries are then simply gone or never there.
        const bool update = options.mode != UpdateMode::createNew && files.facts(archive).exists;
        if (update) {
            if (auto outcome = openExisting(files, archive, existing); !outcome.ok())
                return outcome;
            // Keys of the planned entries, looked up by each existing entry's key.
            std::map<std::u16string, size_t> addedByKey;
            for (size_t i = 0; i < added.size(); ++i)
                addedByKey.emplace(added[i].key, i);
            std::vector<bool> dropAdded(added.size(), false);
            // In addReplace, an existing entry whose key is planned is not kept, so the new one
            // replaces it. In updateNewer, a file whose time is not later than the entry's keeps
            // the old entry and drops the new one; folders always replace. Example: file at 1000
            // and entry at 1000, so the old entry stays.
            for (const auto& entry : existing.directory.entries) {
                const auto found = addedByKey.find(keyOf(entry.name));
                if (found == addedByKey.end()) {
                    kept.push_back(&entry);
                } else if (options.mode == UpdateMode::updateNewer && !added[found->second].entry.folder &&
                           added[found->second].entry.modified <= entry.modified()) {
                    kept.push_back(&entry);
                    dropAdded[found->second] = true;
                }
            }
            // Dropped plan entries are removed by rebuilding the list, which keeps the remaining
            // order.
            std::vector<PlannedSource> remaining;
            for (size_t i = 0; i < added.size(); ++i) {
                if (!dropAdded[i])
                    remaining.push_back(std::move(added[i]));
            }
            added = std::move(remaining);
        }
        return writeArchive(files, archive, update ? &existing : nullptr, kept, added, options);
    });
}

Outcome deleteFromArchive(FileAccess& files, std::u16string_view archive, std::span<const std::u16string> patterns,
                          const ProgressFunction& progress)
{
    return guarded([&] {
        ExistingArchive existing;
        if (auto outcome = openExisting(files, archive, existing); !outcome.ok())
            return outcome;
        std::vector<const ZipEntry*> kept;
        // An entry goes when any pattern selects it. Once selected is true, the || skips the
        // remaining patterns.
        for (const auto& entry : existing.directory.entries) {
            bool selected = false;
            for (const auto& pattern : patterns)
                selected = selected || patternSelects(pattern, entry.name);
            if (!selected)
                kept.push_back(&entry);
        }
        // When no pattern selected anything, the archive is not rewritten at all.
        if (kept.size() == existing.directory.entries.size())
            return Outcome::success();
        // Default options with only progress set. No entries are added, so compression, level and
        // password go unused.
        CreateOptions options;
        options.progress = progress;
        return writeArchive(files, archive, &existing, kept, {}, options);
    });
}

}  // namespace pellion::archive
