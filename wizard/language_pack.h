// Language packs as the wizard holds them: the record the scan makes for each
// valid pack, and the loaded indexes of the pack in use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellion {

struct LanguagePack {
    int id = 0;  // position in scan order, from 1
    int languageCode = 0;
    int format = 0;
    int major = 0;
    int minor = 0;
    int build = 0;
    std::u16string name;
    std::u16string extension;  // as stored, blanks included
    // Paths are empty when the scan did not accept the file entry.
    std::u16string scriptDataPath;
    std::u16string scriptDataFingerprint;
    std::u16string scriptIndexPath;
    std::u16string dialogDataPath;
    std::u16string dialogDataFingerprint;
    std::u16string dialogIndexPath;
    std::u16string wellKnownPath;
    std::u16string dataKey;
};

struct PackIndexRecord {
    std::u16string key;  // fingerprint as stored
    int32_t offset = 0;
    int32_t length = 0;
};

// An index in file order, with the first record of each key at hand so a
// lookup costs the same for a pack of ten entries as for one of ten thousand.
// Keys that are fingerprints (32 upper-case hexadecimal digits) are held as
// the 16 bytes they write, so a lookup needs no hexadecimal text; any other
// key is kept as it is stored.
class PackIndex {
public:
    void clear();
    void add(PackIndexRecord record);
    // The first record in file order whose key equals the fingerprint exactly.
    const PackIndexRecord* find(const std::u16string& fingerprint) const;
    // The first record whose key is the fingerprint of this digest.
    const PackIndexRecord* find(const std::array<uint8_t, 16>& digest) const;
    const std::vector<PackIndexRecord>& records() const { return records_; }

private:
    // Open addressing over the digests' first eight bytes: one probe into one
    // array for nearly every lookup, however large the pack.
    struct Slot {
        std::array<uint8_t, 16> digest{};
        uint32_t record = 0;  // index + 1; 0 for an empty slot
    };
    void insertDigest(const std::array<uint8_t, 16>& digest, size_t record);
    std::vector<PackIndexRecord> records_;
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    size_t digests_ = 0;
    std::unordered_map<std::u16string, size_t> firstByOtherKey_;
};

struct WellKnownPair {
    std::u16string source;
    std::u16string translation;
};

// The well-known pairs in file order; the first pair of a source wins.
class WellKnownList {
public:
    void clear();
    void add(WellKnownPair pair);
    const std::u16string* find(const std::u16string& source) const;
    // The same in UTF-8, for ASCII sources (the texts pre-translation looks
    // up line by line are nearly always ASCII).
    const std::string* findAscii(std::string_view source) const;
    const std::vector<WellKnownPair>& pairs() const { return pairs_; }

private:
    std::vector<WellKnownPair> pairs_;
    std::unordered_map<std::u16string, size_t> firstBySource_;
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Translations in UTF-8, looked up without making a string of the source.
    std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> byAsciiSource_;
};

struct LoadedIndexes {
    PackIndex scripts;
    PackIndex dialogs;
    WellKnownList wellKnown;

    void clear();
};

}  // namespace pellion
