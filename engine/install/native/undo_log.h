// Undo records and the four native log files that keep them: one line per
// record in each of ".native.elements.log" (undo action name),
// ".native.data.log" (element list as comma text), ".native.weight.log" and
// ".native.bitness.log". The files are appended to one record at a time, and
// each record reaches the files before the change it undoes is made, so a
// process that dies half-way leaves logs that still undo everything it did.
// Undoing removes records from the end of the files, so an interrupted or
// repeated uninstall never undoes a record twice.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellion {

struct UndoRecord {
    std::u16string action;                // "Delete File", "Delete Registry", ...
    std::vector<std::u16string> elements;  // kept as comma text in the log
    uint64_t weight = 0;
    std::u16string bitness = u"Win32";     // "Win32" or "x64"
};

// The four file names of a log base (a path without extension).
std::u16string logFileName(std::u16string_view base, size_t which);
inline constexpr size_t logFileCount = 4;

// A log set read back: its complete records, oldest first. A torn set (files
// of different lengths, a last line without its line end) is read up to the
// last record complete in all four files.
struct LogSet {
    std::vector<UndoRecord> records;
    // Where record i starts in each file, and where the complete part ends
    // (index records.size(), so never empty), for cutting records off the end.
    std::vector<std::array<uint64_t, logFileCount>> offsets;
};

// The log set at `base`; nothing when it cannot be read (some file missing
// or unreadable). All four files missing reads as an empty set only with
// `missingIsEmpty`.
std::optional<LogSet> readLogSet(std::u16string_view base, bool missingIsEmpty);

// The record lines a flush appends, one text per file (UTF-8, CR LF).
std::array<std::string, logFileCount> recordLines(const UndoRecord& record);

// The elements of a record. Compound records (environment, INI and ODBC
// entries) store their values as one comma text, which is unfolded here;
// the elements of other records are kept whole, so a path with a blank
// stays one path.
std::vector<std::u16string> unfoldElements(std::u16string_view action, std::vector<std::u16string> elements);

// The records of one run. Each record is written through to the log base at
// once (when logging is on and a base is known), and kept in memory too when
// there is no base, so a rollback still finds it.
class UndoLog {
public:
    UndoLog() = default;
    UndoLog(const UndoLog&) = delete;
    UndoLog& operator=(const UndoLog&) = delete;
    ~UndoLog();

    // No records at all while switched off (NATIVE_LOGGING "FALSE").
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Where records go from now on; records held in memory move there.
    // False when the base cannot take them (they stay held).
    bool useBase(std::u16string_view base);
    const std::u16string& base() const { return base_; }

    // Appends a record before its change; false when it could not be made
    // durable (the change must then not be made).
    bool add(UndoRecord record);
    // Takes back the newest record of this run (its change was given up).
    void dropLast();
    // Records held in memory (no base yet).
    bool holdsRecords() const { return !held_.empty(); }
    const std::vector<UndoRecord>& heldRecords() const { return held_; }

    // How many records of the set at the current base belong to earlier
    // runs: a rollback stops there.
    uint64_t firstRecordOfRun() const { return runStart_; }

    // Cuts the set at the base back to its first `count` records, whose
    // end in each file is `ends` (undone records leave the logs).
    bool cutBack(size_t count, const std::array<uint64_t, logFileCount>& ends);
    // The same for records held in memory.
    void cutHeld(size_t count) { held_.resize(std::min(count, held_.size())); }

private:
    bool writeThrough(const UndoRecord& record);
    // The four files stay open while records are appended one by one; they
    // are closed before any of them is cut.
    void closeFiles();
    bool cutFiles(const std::array<uint64_t, logFileCount>& ends);

    bool enabled_ = true;
    std::u16string base_;
    bool knowsRunStart_ = false;
    uint64_t runStart_ = 0;
    // Where each record of this run starts in the four files.
    std::vector<std::array<uint64_t, logFileCount>> runOffsets_;
    std::vector<UndoRecord> held_;
    std::array<uint64_t, logFileCount> sizes_{};
    std::array<std::unique_ptr<std::ofstream>, logFileCount> files_;
};

}  // namespace pellion
