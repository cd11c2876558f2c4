// Pre-translation of a project with one pack. The project lists are read
// whole before anything is decided and the translated list is rewritten only
// at the end, so a run that fails leaves the project folder as it was. Rows
// travel as the UTF-8 bytes they were read as: a group that keeps its
// translation is written back byte for byte.
//
// Three points the row grouping leaves open are settled here so that the
// translated list always keeps its number of rows:
// - rows before the first dialog or script row form a group of their own,
//   which has no index and is translated only through the well-known pairs;
// - a pack text is used only when it has exactly one line per row of its
//   group; an entry of another shape counts as no entry;
// - lines of the translated list beyond the end of a shorter list are kept
//   as they are.

#include "pretranslation.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "common/text.h"
#include "common/translation_project.h"
#include "wizard/md5.h"
#include "wizard/pack_format.h"
#include "wizard/pack_indexes.h"

namespace pellion {

namespace {

constexpr std::string_view crLf = "\r\n";

std::string_view withoutBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

char asciiLowerByte(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The map line of a dialog row ends with ".dfm" in any letter case. Only the
// last four bytes decide, and no multi-byte character lowers to ASCII there.
bool isDialogRow(std::string_view mapLine)
{
    constexpr std::string_view suffix = ".dfm";
    if (mapLine.size() < suffix.size())
        return false;
    const auto tail = mapLine.substr(mapLine.size() - suffix.size());
    return std::equal(tail.begin(), tail.end(), suffix.begin(), [](char a, char b) { return asciiLowerByte(a) == b; });
}

// The trimmed key line of a script row is a statement id in braces.
bool isScriptRow(std::string_view trimmedKey)
{
    return !trimmedKey.empty() && trimmedKey.front() == '{' && trimmedKey.back() == '}';
}

bool isAscii(std::string_view text)
{
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, text.data() + i, sizeof eight);
        if (eight & 0x8080808080808080ull)
            return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// The digest behind TextFingerprint, taken from the UTF-8 row texts: ASCII
// text is already in any code page that keeps ASCII, which spares the
// conversion for nearly every group.
Md5Digest lookupDigest(const AnsiCodePage& codePage, std::string_view utf8)
{
    if (codePage.keepsAscii() && isAscii(utf8))
        return md5Digest(utf8);
    return md5Digest(codePage.encode(toUtf16(utf8)));
}

static_assert(std::endian::native == std::endian::little, "pack texts are read four UTF-16LE characters at a time");

// Characters a to d (each below 0x80) as four bytes, the first lowest.
uint32_t fourAsciiBytes(uint64_t characters)
{
    const uint64_t pairs = characters | (characters >> 8);  // a b in bits 0-15, c d in bits 32-47
    return static_cast<uint32_t>((pairs & 0xFFFF) | ((pairs >> 16) & 0xFFFF0000));
}

// True when each of four characters is plain ASCII text: from 14 (above CR,
// LF and NUL) to 0x7F.
bool plainAscii(uint64_t characters)
{
    const bool ascii = (characters & 0xFF80FF80FF80FF80ull) == 0;
    const bool belowFourteen = ((characters - 0x000E000E000E000Eull) & ~characters & 0x8000800080008000ull) != 0;
    return ascii && !belowFourteen;
}

// Pack entries, scrambled UTF-16LE as they lie in the data file, written as
// the group's rows. An entry's text is the characters before its first NUL
// (what ReadScrambledText gives), character i unscrambled with key character
// i modulo the key's length (byte 2i of the entry with byte 2i of the key's
// UTF-16LE form, byte 2i + 1 with byte 2i + 1); it becomes UTF-8 as toUtf8
// writes it (a lone surrogate as U+FFFD) with every line break (CR LF, LF or
// CR) written as CR LF. The buffers only grow, and are reused by every
// entry of a run.
class EntryWriter {
public:
    explicit EntryWriter(std::u16string_view key) : key_(key) {}

    // False, with nothing appended, when the text is empty or has another
    // number of lines than the group has rows.
    bool append(std::string_view bytes, size_t rows, std::string& out)
    {
        const size_t count = bytes.size() / 2;
        unscramble(bytes, count);
        if (utf8_.size() < count * 3 + 1)
            utf8_.resize(count * 3 + 1);  // the most UTF-8 (or CR LF) a character can take
        const char16_t* const text = plain_.data();
        char* const begin = utf8_.data();
        char* at = begin;
        size_t lines = 1;
        size_t i = 0;
        while (i < count) {
            // Four plain ASCII characters at a time, as most pack texts are.
            if (i + 4 <= count) {
                uint64_t four = 0;
                std::memcpy(&four, text + i, sizeof four);
                if (plainAscii(four)) {
                    const uint32_t packed = fourAsciiBytes(four);
                    std::memcpy(at, &packed, sizeof packed);
                    at += 4;
                    i += 4;
                    continue;
                }
            }
            char32_t c = text[i++];
            if (c == 0)
                break;
            if (c < 0x80) {
                if (c == u'\r' || c == u'\n') {
                    *at++ = '\r';
                    *at++ = '\n';
                    ++lines;
                    if (c == u'\r' && i < count && text[i] == u'\n')
                        ++i;  // the LF of CR LF goes with the CR
                } else {
                    *at++ = static_cast<char>(c);
                }
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                const char16_t next = i < count ? text[i] : u'\0';
                const bool pair = c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF;
                c = pair ? 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00) : 0xFFFD;
                if (pair)
                    ++i;
            }
            if (c < 0x800) {
                *at++ = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *at++ = static_cast<char>(0xE0 | (c >> 12));
                *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                *at++ = static_cast<char>(0xF0 | (c >> 18));
                *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        if (at == begin || lines != rows)
            return false;  // the empty text is no pack text; nor is one of another shape
        out.append(begin, static_cast<size_t>(at - begin));
        return true;
    }

private:
    // The entry's characters into plain_, XOR-ed with the key repeated
    // (keyStream_), eight bytes at a time.
    void unscramble(std::string_view bytes, size_t count)
    {
        if (plain_.size() < count + 4)
            plain_.resize(count + 4);
        if (keyStream_.size() < count + 4) {
            const size_t grown = std::max(count + 4, keyStream_.size() * 2);
            keyStream_.reserve(grown);
            while (keyStream_.size() < grown)
                keyStream_.push_back(key_.empty() ? u'\0' : key_[keyStream_.size() % key_.size()]);
        }
        char* const plain = reinterpret_cast<char*>(plain_.data());
        const char* const key = reinterpret_cast<const char*>(keyStream_.data());
        const size_t size = count * 2;
        size_t j = 0;
        for (; j + 8 <= size; j += 8) {
            uint64_t word = 0;
            uint64_t keyWord = 0;
            std::memcpy(&word, bytes.data() + j, sizeof word);
            std::memcpy(&keyWord, key + j, sizeof keyWord);
            word ^= keyWord;
            std::memcpy(plain + j, &word, sizeof word);
        }
        for (; j < size; ++j)
            plain[j] = static_cast<char>(bytes[j] ^ key[j]);
    }

    std::u16string key_;
    std::u16string keyStream_;  // the key repeated
    std::u16string plain_;      // the last entry unscrambled
    std::string utf8_;          // the last entry as rows
};

// A pack data file's bytes, read once per run: its fingerprint is checked on
// them and lookups read the entries from them.
struct DataFile {
    std::optional<FileBytes> bytes;  // nothing when the pack has no such file

    // The bytes of the entry the record addresses; nothing when it does not
    // lie within the file (LookupPackText then gives the empty text).
    std::optional<std::string_view> entry(const PackIndexRecord& record) const
    {
        if (!bytes || record.offset < 0 || record.length <= 0)
            return std::nullopt;
        const uint64_t end = static_cast<uint64_t>(record.offset) + static_cast<uint64_t>(record.length);
        if (end > bytes->size)
            return std::nullopt;
        return bytes->view().substr(static_cast<size_t>(record.offset), static_cast<size_t>(record.length));
    }
};

// The lines rows first .. first + count - 1 of a list joined with CR LF equal
// the text (lines hold no line breaks, so this is the comparison of the
// joined texts).
bool sameAsRows(std::string_view text, const ProjectList& list, size_t first, size_t count)
{
    for (size_t row = first; row < first + count; ++row) {
        if (row > first) {
            if (!text.starts_with(crLf))
                return false;
            text.remove_prefix(crLf.size());
        }
        const std::string_view line = list.line(row);
        if (!text.starts_with(line))
            return false;
        text.remove_prefix(line.size());
    }
    return text.empty();
}

enum class GroupKind { none, dialog, script };

// The row-group walk: rows are added one by one, a group is finished when the
// next row does not belong to it, and each finished group adds its text to
// the output. A group is a run of rows of the project lists; its texts are
// written from the lists straight into the output.
class RowGroupWalk {
public:
    RowGroupWalk(const WizardState& state, const LanguagePack& pack, const ProjectList& keys,
                 const ProjectList& originals, const ProjectList& maps, const ProjectList& translations,
                 const DataFile& dialogData, const DataFile& scriptData, bool overwrite, bool useWellKnown,
                 std::string& output, TranslationCounts& counts)
        : state_(state), pack_(pack), keys_(keys), originals_(originals), maps_(maps), translations_(translations),
          dialogData_(dialogData), scriptData_(scriptData), overwrite_(overwrite), useWellKnown_(useWellKnown),
          output_(output), counts_(counts)
    {
    }

    // Adds the row, after finishing the open group when the row does not
    // belong to it. What a group's rows hold (its lookup text above all) is
    // gathered only when the group is finished, and only when it is needed:
    // a group that keeps its translation needs none of it.
    void addRow(size_t row)
    {
        const std::string_view keyLine = keys_.line(row);
        const std::string_view mapLine = maps_.line(row);
        const std::string_view trimmedKey = withoutBlanks(keyLine);
        const std::string_view trimmedMap = withoutBlanks(mapLine);
        const bool dialogRow = isDialogRow(mapLine);
        const bool scriptRow = isScriptRow(trimmedKey);

        if (rows_ > 0 && endsBefore(trimmedKey, trimmedMap, dialogRow || scriptRow))
            finishGroup();
        if (rows_ == 0) {
            firstRow_ = row;
            translated_ = false;
        }
        ++rows_;
        translated_ = translated_ || originals_.line(row) != translations_.line(row);

        if (scriptRow) {
            groupKey_.assign(trimmedKey);
            kind_ = GroupKind::script;
        } else if (dialogRow) {
            groupKey_.assign(trimmedMap);
            kind_ = GroupKind::dialog;
        } else {
            groupKey_.assign(trimmedMap);
            groupKey_ += '.';
            groupKey_ += trimmedKey;
        }
    }

    void finishGroup()
    {
        if (rows_ == 0)
            return;
        if (!overwrite_ && translated_) {
            appendRows(translations_);
            ++counts_.kept;
        } else if (appendPackText()) {
            ++counts_.fromPack;
        } else {
            const size_t start = output_.size();
            if (useWellKnown_)
                appendWellKnown();
            else
                appendRows(originals_);
            const std::string_view text = std::string_view(output_).substr(start);
            if (translated_)
                ++(sameAsRows(text, translations_, firstRow_, rows_) ? counts_.kept : counts_.lost);
            else
                ++(sameAsRows(text, originals_, firstRow_, rows_) ? counts_.untranslated : counts_.fromWellKnown);
        }
        output_ += crLf;
        rows_ = 0;
    }

private:
    void appendRows(const ProjectList& list)
    {
        for (size_t row = firstRow_; row < firstRow_ + rows_; ++row) {
            if (row > firstRow_)
                output_ += crLf;
            output_ += list.line(row);
        }
    }

    // The lookup text of the group's rows: for a dialog row a line of its
    // map line, key line and original line joined by "."; for a script row,
    // after the statement's trimmed id when the text is still empty, LF, its
    // map line, LF and its original line; rows of neither kind add nothing.
    // A row that is both adds both, in that order.
    void buildLookupText()
    {
        lookupText_.clear();
        for (size_t row = firstRow_; row < firstRow_ + rows_; ++row) {
            const std::string_view keyLine = keys_.line(row);
            const std::string_view mapLine = maps_.line(row);
            const std::string_view originalLine = originals_.line(row);
            const std::string_view trimmedKey = withoutBlanks(keyLine);
            if (isDialogRow(mapLine)) {
                if (!lookupText_.empty())
                    lookupText_ += '\n';
                lookupText_ += mapLine;
                lookupText_ += '.';
                lookupText_ += keyLine;
                lookupText_ += '.';
                lookupText_ += originalLine;
            }
            if (isScriptRow(trimmedKey)) {
                if (lookupText_.empty())
                    lookupText_.assign(trimmedKey);
                lookupText_ += '\n';
                lookupText_ += mapLine;
                lookupText_ += '\n';
                lookupText_ += originalLine;
            }
        }
    }

    bool asciiOriginals() const
    {
        for (size_t row = firstRow_; row < firstRow_ + rows_; ++row)
            if (!isAscii(originals_.line(row)))
                return false;
        return true;
    }

    // TranslateWellKnown of the original text, appended in UTF-8. The text's
    // lines are the group's original rows; ASCII rows (nearly all) are looked
    // up as they are, others through the text form.
    void appendWellKnown()
    {
        if (!asciiOriginals()) {
            std::string original;
            for (size_t row = firstRow_; row < firstRow_ + rows_; ++row) {
                if (row > firstRow_)
                    original += crLf;
                original += originals_.line(row);
            }
            output_ += toUtf8(TranslateWellKnown(state_, toUtf16(original)));
            return;
        }
        for (size_t row = firstRow_; row < firstRow_ + rows_; ++row) {
            if (row > firstRow_)
                output_ += crLf;
            const std::string_view line = originals_.line(row);
            const size_t before = line.find_first_not_of(' ');
            if (before == std::string_view::npos) {
                output_ += line;  // blanks only: nothing to translate
                continue;
            }
            const size_t after = line.size() - 1 - line.find_last_not_of(' ');
            const std::string_view core = line.substr(before, line.size() - before - after);
            const std::string* translation = state_.indexes.wellKnown.findAscii(core);
            output_.append(before, ' ');
            output_ += translation ? std::string_view(*translation) : core;
            output_.append(after, ' ');
        }
    }

    bool endsBefore(std::string_view trimmedKey, std::string_view trimmedMap, bool dialogOrScriptRow) const
    {
        switch (kind_) {
        case GroupKind::dialog: return groupKey_ != trimmedMap;
        case GroupKind::script: return groupKey_ != trimmedKey;
        case GroupKind::none: return dialogOrScriptRow;  // leading rows stay a group of their own
        }
        return true;
    }

    // Appends the pack's text of the group when the pack has one with one
    // line per row. A group without dialog or script rows has nothing to look
    // up: its empty lookup text must not pick up a pack entry made for the
    // empty text.
    bool appendPackText()
    {
        if (kind_ == GroupKind::none)
            return false;
        const bool dialog = kind_ == GroupKind::dialog;
        const DataFile& data = dialog ? dialogData_ : scriptData_;
        if (!data.bytes)
            return false;
        buildLookupText();
        if (lookupText_.empty())
            return false;
        const PackIndex& index = dialog ? state_.indexes.dialogs : state_.indexes.scripts;
        const PackIndexRecord* record = index.find(lookupDigest(state_.codePage, lookupText_));
        if (!record)
            return false;
        const auto entry = data.entry(*record);
        return entry && entries_.append(*entry, rows_, output_);
    }

    const WizardState& state_;
    const LanguagePack& pack_;
    const ProjectList& keys_;
    const ProjectList& originals_;
    const ProjectList& maps_;
    const ProjectList& translations_;
    const DataFile& dialogData_;
    const DataFile& scriptData_;
    const bool overwrite_;
    const bool useWellKnown_;
    std::string& output_;
    TranslationCounts& counts_;

    GroupKind kind_ = GroupKind::none;
    std::string groupKey_;
    std::string lookupText_;    // of the group being finished
    EntryWriter entries_{pack_.dataKey};
    size_t firstRow_ = 0;
    size_t rows_ = 0;
    bool translated_ = false;  // a row's translation differs from its original
};

// 0 when the pack has no such data file or it is there and unchanged since
// the scan; the bytes are kept for the lookups.
int loadDataFile(FileSystem& files, const std::u16string& path, const std::u16string& fingerprint, int missing,
                 int modified, DataFile& data)
{
    if (path.empty())
        return 0;
    if (!fileExists(files, path))
        return missing;
    data.bytes = readFileBytes(files, path);
    if (!data.bytes)
        return missing;
    return md5Hex(data.bytes->view()) == fingerprint ? 0 : modified;
}

int translate(WizardState& state, int packId, std::u16string_view keyListPath, bool overwrite, bool useWellKnown,
              TranslationCounts& counts)
{
    if (const int loaded = LoadPackIndexes(state, packId); loaded != 0)
        return loaded;
    const LanguagePack& pack = *state.findPack(packId);
    FileSystem& files = state.files;

    const std::u16string keyPath(keyListPath);
    if (!fileExists(files, keyPath))
        return -101;
    const std::u16string folder = folderOfPath(keyPath);
    const std::u16string originalPath = folder + std::u16string(originalListName);
    const std::u16string mapPath = folder + std::u16string(mapListName);
    const std::u16string translatedPath = folder + translatedListName(pack.extension);
    if (!fileExists(files, originalPath))
        return -102;
    if (!fileExists(files, mapPath))
        return -103;
    if (!fileExists(files, translatedPath))
        return -105;

    DataFile dialogData;
    DataFile scriptData;
    if (const int dialogs =
            loadDataFile(files, pack.dialogDataPath, pack.dialogDataFingerprint, -108, -110, dialogData))
        return dialogs;
    if (const int scripts =
            loadDataFile(files, pack.scriptDataPath, pack.scriptDataFingerprint, -109, -111, scriptData))
        return scripts;

    // A list that exists but cannot be read gets the code of that list.
    const auto keys = readProjectList(files, keyPath);
    if (!keys)
        return -101;
    const auto originals = readProjectList(files, originalPath);
    if (!originals)
        return -102;
    const auto maps = readProjectList(files, mapPath);
    if (!maps)
        return -103;
    const auto translations = readProjectList(files, translatedPath);
    if (!translations)
        return -105;

    std::string output;
    // Pack texts are about as long as the texts they replace.
    output.reserve(translations->byteSize() + translations->byteSize() / 4 + 64);
    const size_t rows = std::min({keys->size(), originals->size(), maps->size(), translations->size()});
    {
        RowGroupWalk walk(state, pack, *keys, *originals, *maps, *translations, dialogData, scriptData, overwrite,
                          useWellKnown, output, counts);
        for (size_t row = 0; row < rows; ++row)
            walk.addRow(row);
        walk.finishGroup();
    }
    for (size_t row = rows; row < translations->size(); ++row) {
        output += translations->line(row);
        output += crLf;
    }

    return static_cast<int>(rewriteTranslatedList(files, folder, pack.extension, output));
}

}  // namespace

int TranslateProject(WizardState& state, int packId, std::u16string_view keyListPath, bool overwrite,
                     bool useWellKnown, TranslationCounts* counts)
{
    if (!state.packsScanned)
        return -100;
    try {
        TranslationCounts counted;
        const int result = translate(state, packId, keyListPath, overwrite, useWellKnown, counted);
        if (result == 0 && counts)
            *counts = counted;
        return result;
    } catch (...) {
        return -199;
    }
}

std::u16string TranslateWellKnown(const WizardState& state, std::u16string_view text)
{
    std::u16string withoutCr;
    withoutCr.reserve(text.size());
    for (const char16_t c : text)
        if (c != u'\r')
            withoutCr.push_back(c);

    std::u16string result;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(withoutCr.find(u'\n', start), withoutCr.size());
        const std::u16string_view line = std::u16string_view(withoutCr).substr(start, end - start);
        if (start > 0)
            result += u"\r\n";
        const size_t before = line.find_first_not_of(u' ');
        if (before == std::u16string_view::npos) {
            result += line;  // blanks only: nothing to translate
        } else {
            const size_t after = line.size() - 1 - line.find_last_not_of(u' ');
            const std::u16string core(line.substr(before, line.size() - before - after));
            const std::u16string* translation = state.indexes.wellKnown.find(core);
            result.append(before, u' ');
            result += translation ? *translation : core;
            result.append(after, u' ');
        }
        if (end == withoutCr.size())
            break;
        start = end + 1;
    }
    return result;
}

}  // namespace pellion
