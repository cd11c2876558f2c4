// Undo records in memory and in the four native log files.

#include "engine/install/native/undo_log.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/comma_text.h"
#include "common/numbers.h"
#include "common/text.h"
#include "engine/startup/cache_location.h"

namespace pellion {

namespace {

// Converts a UTF-16 path to a filesystem path for the file calls below.
std::filesystem::path fsPath(std::u16string_view path)
{
    return std::filesystem::path(std::u16string(path));
}

// Nothing when the file cannot be opened or a read fails; an empty file gives empty bytes.
std::optional<std::string> readBytes(const std::u16string& path)
{
    std::ifstream in(fsPath(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The complete lines of a file (each ended by CR LF, or a lone LF from a
// hand-edited file) and where each begins; a last line without its end is
// torn and left out.
struct FileLines {
    std::vector<std::string> lines;
    std::vector<uint64_t> starts;  // one more than lines: the end of the last complete line
};

// A UTF-8 byte order mark is skipped. For "a\r\nb\nc" the lines are "a" and "b" with starts 0, 3
// and 5, and the torn "c" is left out.
FileLines completeLines(std::string_view bytes)
{
    FileLines result;
    size_t start = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        start = 3;
    result.starts.push_back(start);
    while (true) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            break;
        size_t textEnd = end;
        if (textEnd > start && bytes[textEnd - 1] == '\r')
            --textEnd;
        result.lines.emplace_back(bytes.substr(start, textEnd - start));
        start = end + 1;
        result.starts.push_back(start);
    }
    return result;
}

// Sets the file's length; false on any filesystem error.
bool cutFile(const std::u16string& path, uint64_t size)
{
    std::error_code error;
    std::filesystem::resize_file(fsPath(path), size, error);
    return !error;
}

}  // namespace

std::u16string logFileName(std::u16string_view base, size_t which)
{
    return std::u16string(base) + std::u16string(nativeLogSuffixes[which]);
}

// One line per log file, each ended by CR LF: action, comma-joined elements, decimal weight and
// bitness. Record r is line r in every file.
std::array<std::string, logFileCount> recordLines(const UndoRecord& record)
{
    return {toUtf8(record.action) + "\r\n", toUtf8(joinCommaText(record.elements)) + "\r\n",
            std::to_string(record.weight) + "\r\n", toUtf8(record.bitness) + "\r\n"};
}

// Records of these actions may hold all their elements as one comma text; that single element is
// split again for as long as it yields more than one part.
std::vector<std::u16string> unfoldElements(std::u16string_view action, std::vector<std::u16string> elements)
{
    const bool compound = action == u"Delete ODBC Driver" || action == u"Delete Environment" ||
                          action == u"Remove INI Entry" || action == u"Remove ODBC DSN";
    if (!compound)
        return elements;
    // Each unfolding makes the text shorter, so this ends.
    while (elements.size() == 1) {
        std::vector<std::u16string> inner = splitCommaText(elements.front());
        if (inner.size() <= 1)
            break;
        elements = std::move(inner);
    }
    return elements;
}

// A file that exists but cannot be read, or whose existence cannot be checked, fails; so does a
// set with only some files missing. The record count is the smallest line count, so a record not
// complete in all four files is dropped. offsets has one entry more than records: where each
// record starts, then the end.
std::optional<LogSet> readLogSet(std::u16string_view base, bool missingIsEmpty)
{
    std::array<FileLines, logFileCount> files;
    size_t missing = 0;
    for (size_t i = 0; i < logFileCount; ++i) {
        const std::u16string path = logFileName(base, i);
        const auto bytes = readBytes(path);
        if (!bytes) {
            std::error_code error;
            if (std::filesystem::exists(fsPath(path), error) || error)
                return std::nullopt;
            ++missing;
            continue;
        }
        files[i] = completeLines(*bytes);
    }
    if (missing == logFileCount && missingIsEmpty) {
        LogSet empty;
        empty.offsets.push_back({});  // where the first record will start
        return empty;
    }
    if (missing != 0)
        return std::nullopt;
    size_t count = files[0].lines.size();
    for (const auto& file : files)
        count = std::min(count, file.lines.size());
    LogSet set;
    set.records.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        UndoRecord record;
        record.action = toUtf16(files[0].lines[r]);
        record.elements = splitCommaText(toUtf16(files[1].lines[r]));
        // A weight that is no number weighs nothing: progress only.
        record.weight = static_cast<uint64_t>(std::max<int64_t>(0, parseInt64(toUtf16(files[2].lines[r])).value_or(0)));
        record.bitness = toUtf16(files[3].lines[r]);
        set.records.push_back(std::move(record));
    }
    for (size_t r = 0; r <= count; ++r) {
        std::array<uint64_t, logFileCount> at{};
        for (size_t i = 0; i < logFileCount; ++i)
            at[i] = files[i].starts[r];
        set.offsets.push_back(at);
    }
    return set;
}

UndoLog::~UndoLog()
{
    closeFiles();
}

void UndoLog::closeFiles()
{
    for (auto& file : files_)
        file.reset();
}

// Files are closed so they can be resized; every file is cut even after one fails, and sizes_
// takes the new ends either way.
bool UndoLog::cutFiles(const std::array<uint64_t, logFileCount>& ends)
{
    closeFiles();
    bool cut = true;
    for (size_t i = 0; i < logFileCount; ++i)
        cut = cutFile(logFileName(base_, i), ends[i]) && cut;
    sizes_ = ends;
    return cut;
}

// An empty base keeps new records in memory. For a real base, torn tails are cut, the run starts
// at the current record count, and records held so far are written in order; after a failure the
// unwritten ones stay held and false is returned.
bool UndoLog::useBase(std::u16string_view base)
{
    if (base == base_ && knowsRunStart_)
        return true;
    closeFiles();
    if (base.empty()) {
        base_.clear();
        knowsRunStart_ = false;
        return true;
    }
    // The folder is made with the first record, not before: a base that
    // never receives one leaves nothing behind.
    std::error_code error;
    const auto set = readLogSet(base, true);
    if (!set)
        return false;
    // A torn tail belongs to no record: cut it so new records line up.
    if (!set->records.empty() || std::filesystem::exists(fsPath(logFileName(base, 0)), error)) {
        for (size_t i = 0; i < logFileCount; ++i)
            if (!cutFile(logFileName(base, i), set->offsets.back()[i]))
                return false;
    }
    base_ = base;
    knowsRunStart_ = true;
    sizes_ = set->offsets.back();
    runStart_ = set->records.size();
    runOffsets_.clear();
    std::vector<UndoRecord> held = std::move(held_);
    held_.clear();
    for (size_t i = 0; i < held.size(); ++i) {
        if (!writeThrough(held[i])) {
            held_.assign(held.begin() + static_cast<std::ptrdiff_t>(i), held.end());
            return false;
        }
    }
    return true;
}

// Appends the record's four lines, creating the base's folder before the first file is opened. On
// a failure all files go back to their sizes from before the record; on success its start offsets
// are kept for dropLast.
bool UndoLog::writeThrough(const UndoRecord& record)
{
    const std::array<uint64_t, logFileCount> starts = sizes_;
    const auto lines = recordLines(record);
    for (size_t i = 0; i < logFileCount; ++i) {
        auto& file = files_[i];
        if (!file && i == 0) {
            std::error_code error;
            const auto folder = fsPath(base_).parent_path();
            if (!folder.empty())
                std::filesystem::create_directories(folder, error);
        }
        if (!file)
            file = std::make_unique<std::ofstream>(fsPath(logFileName(base_, i)), std::ios::binary | std::ios::app);
        // Flushed at once: the record must be in the file before its change.
        if (!*file || !file->write(lines[i].data(), static_cast<std::streamsize>(lines[i].size())) || !file->flush()) {
            // Leave the set as it was: no half record.
            cutFiles(starts);
            return false;
        }
        sizes_[i] += lines[i].size();
    }
    runOffsets_.push_back(starts);
    return true;
}

// While disabled, records are dropped but success is reported.
bool UndoLog::add(UndoRecord record)
{
    if (!enabled_)
        return true;
    if (base_.empty()) {
        held_.push_back(std::move(record));
        return true;
    }
    return writeThrough(record);
}

// Removes this run's newest record; records from earlier runs are never touched.
void UndoLog::dropLast()
{
    if (!enabled_)
        return;
    if (base_.empty()) {
        if (!held_.empty())
            held_.pop_back();
        return;
    }
    if (runOffsets_.empty())
        return;
    cutFiles(runOffsets_.back());
    runOffsets_.pop_back();
}

// runOffsets_ entries at or past the cut name records that are gone; runStart_ falls to count,
// e.g. from 10 to 7 after a cut to 7 records.
bool UndoLog::cutBack(size_t count, const std::array<uint64_t, logFileCount>& ends)
{
    const bool cut = cutFiles(ends);
    while (!runOffsets_.empty() && runOffsets_.back()[0] >= ends[0])
        runOffsets_.pop_back();
    runStart_ = std::min<uint64_t>(runStart_, count);
    return cut;
}

}  // namespace pellion
