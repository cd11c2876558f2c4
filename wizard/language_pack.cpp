// Loaded pack indexes: file order kept, first entry of a key found directly.

#include "language_pack.h"

#include <algorithm>
#include <cstring>

#include "common/text.h"
#include "wizard/md5.h"

namespace pellion {

namespace {

// MD5 digests are spread evenly, so their first eight bytes serve as the hash. memcpy reads them
// whatever the alignment, in the host's byte order.
uint64_t firstEightBytes(const std::array<uint8_t, 16>& digest)
{
    uint64_t value = 0;
    std::memcpy(&value, digest.data(), sizeof value);
    return value;
}

}  // namespace

void PackIndex::clear()
{
    records_.clear();
    slots_.clear();
    digests_ = 0;
    firstByOtherKey_.clear();
}

// Grows before the table would pass half full: 64 slots at first, then double. With 64 slots, the
// 32nd digest still fits ((31+1)*2 = 64), and the 33rd doubles the table to 128. Old entries are
// reinserted with their record indexes unchanged. Probing is linear, and the half-full rule
// guarantees an empty slot, so the loop always ends. Records are stored plus one, so 0 can mark an
// empty slot.
void PackIndex::insertDigest(const std::array<uint8_t, 16>& digest, size_t record)
{
    if ((digests_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        digests_ = 0;
        for (const Slot& slot : old)
            if (slot.record != 0)
                insertDigest(slot.digest, slot.record - 1);
    }
    const size_t mask = slots_.size() - 1;
    for (size_t at = static_cast<size_t>(firstEightBytes(digest)) & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.record == 0) {
            slot = {digest, static_cast<uint32_t>(record + 1)};
            ++digests_;
            return;
        }
        if (slot.digest == digest)
            return;  // the first record of a key wins
    }
}

void PackIndex::add(PackIndexRecord record)
{
    // The index is taken before push_back, so it is the new record's position. try_emplace keeps
    // the first record of a repeated non-fingerprint key.
    if (const auto digest = digestOfUpperHex(record.key))
        insertDigest(*digest, records_.size());
    else
        firstByOtherKey_.try_emplace(record.key, records_.size());
    records_.push_back(std::move(record));
}

const PackIndexRecord* PackIndex::find(const std::u16string& fingerprint) const
{
    // Text that is not 32 upper-case hexadecimal digits (a lower-case fingerprint, for instance)
    // is looked up as it is. It then matches only a key stored the same way.
    if (const auto digest = digestOfUpperHex(fingerprint))
        return find(*digest);
    const auto found = firstByOtherKey_.find(fingerprint);
    return found == firstByOtherKey_.end() ? nullptr : &records_[found->second];
}

const PackIndexRecord* PackIndex::find(const std::array<uint8_t, 16>& digest) const
{
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t at = static_cast<size_t>(firstEightBytes(digest)) & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        // An empty slot ends the probe, so a missing digest costs one run of filled slots.
        if (slot.record == 0)
            return nullptr;
        if (slot.digest == digest)
            return &records_[slot.record - 1];
    }
}

void WellKnownList::clear()
{
    pairs_.clear();
    firstBySource_.clear();
    byAsciiSource_.clear();
}

void WellKnownList::add(WellKnownPair pair)
{
    // Only the first pair of a source enters either map. It enters the ASCII map only when every
    // character is below 0x80, where narrowing each char16_t to char is exact. The translation is
    // converted to UTF-8 once, here.
    if (firstBySource_.try_emplace(pair.source, pairs_.size()).second
        && std::all_of(pair.source.begin(), pair.source.end(), [](char16_t c) { return c < 0x80; }))
        byAsciiSource_.try_emplace(std::string(pair.source.begin(), pair.source.end()), toUtf8(pair.translation));
    pairs_.push_back(std::move(pair));
}

const std::string* WellKnownList::findAscii(std::string_view source) const
{
    // The transparent hash and std::equal_to<> let a string_view find a std::string key without
    // copying it.
    const auto found = byAsciiSource_.find(source);
    return found == byAsciiSource_.end() ? nullptr : &found->second;
}

const std::u16string* WellKnownList::find(const std::u16string& source) const
{
    const auto found = firstBySource_.find(source);
    return found == firstBySource_.end() ? nullptr : &pairs_[found->second].translation;
}

void LoadedIndexes::clear()
{
    scripts.clear();
    dialogs.clear();
    wellKnown.clear();
}

}  // namespace pellion
