// Pack file layout: scrambling, integers, bounded sequential reads.

#include "pack_format.h"

#include "common/numbers.h"

namespace pellion {

// Only format 4 has a key: the language code as formatInt writes it, followed by the extension.
// Any other format gives the empty key, and both scrambleText and unscrambleText leave bytes
// unchanged with that key.
std::u16string packDataKey(int format, int languageCode, std::u16string_view extension)
{
    if (format != 4)
        return {};
    return formatInt(languageCode) + std::u16string(extension);
}

namespace {

// Byte j of the key's UTF-16LE form.
uint8_t keyByte(std::u16string_view key, size_t j)
{
    // The key must not be empty. Example: with a three-character key, j = 7 takes character 3 % 3
    // = 0 and its high byte.
    const char16_t c = key[(j / 2) % key.size()];
    return static_cast<uint8_t>(j % 2 == 0 ? c & 0xFF : c >> 8);
}

}  // namespace

// Pack texts are unscrambled once per looked-up group: the key's characters
// are taken in turn without a division per byte, and the text is written in
// place.
std::u16string unscrambleText(std::string_view bytes, std::u16string_view key)
{
    // An odd trailing byte is dropped.
    const size_t count = bytes.size() / 2;
    std::u16string text(count, u'\0');
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t k = 0;
    for (size_t i = 0; i < count; ++i) {
        char16_t c = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
        if (!key.empty()) {
            // Byte 2i goes with byte 2i of the key's UTF-16LE form, byte 2i + 1
            // with byte 2i + 1: a whole key character each time.
            c = static_cast<char16_t>(c ^ key[k]);
            if (++k == key.size())
                k = 0;
        }
        // The text ends at the first character that is NUL after unscrambling, and the remaining
        // bytes are ignored.
        if (c == 0) {
            text.resize(i);
            break;
        }
        text[i] = c;
    }
    return text;
}

std::string scrambleText(std::u16string_view text, std::u16string_view key)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // Output byte j pairs with key byte j modulo twice the key's length, so character i meets key
    // character i modulo the key's length, as unscrambleText expects.
    const size_t keyBytes = key.size() * 2;
    for (const char16_t c : text) {
        for (const uint8_t plain : {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>(c >> 8)}) {
            const size_t j = bytes.size();
            bytes.push_back(static_cast<char>(keyBytes ? plain ^ keyByte(key, j % keyBytes) : plain));
        }
    }
    return bytes;
}

std::string int32Bytes(int32_t value)
{
    // Lowest byte first, in two's complement: -1 gives four 0xFF bytes.
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
            static_cast<char>((bits >> 16) & 0xFF), static_cast<char>(bits >> 24)};
}

int32_t int32At(const char* bytes)
{
    uint32_t bits = 0;
    // Reads four bytes, lowest first, so the caller must supply at least four.
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | static_cast<uint8_t>(bytes[i]);
    return static_cast<int32_t>(bits);
}

std::string scrambledField(std::u16string_view text, std::u16string_view key)
{
    const std::string bytes = scrambleText(text, key);
    // The length prefix counts bytes, which is twice the number of characters.
    return int32Bytes(static_cast<int32_t>(bytes.size())) + bytes;
}

uint64_t PackReader::remaining() const
{
    const uint64_t size = file_.size();
    // A position past the end gives 0 instead of wrapping around.
    return position_ < size ? size - position_ : 0;
}

std::optional<std::string> PackReader::readBytes(uint64_t count)
{
    // A request longer than what remains, or a short read, fails without moving the position.
    if (count > remaining())
        return std::nullopt;
    std::string bytes(static_cast<size_t>(count), '\0');
    if (file_.readAt(position_, bytes) != bytes.size())
        return std::nullopt;
    position_ += count;
    return bytes;
}

std::optional<int32_t> PackReader::readInt32()
{
    const auto bytes = readBytes(4);
    if (!bytes)
        return std::nullopt;
    return int32At(bytes->data());
}

std::optional<std::u16string> PackReader::readScrambled(int32_t count, std::u16string_view key)
{
    // A zero or negative count gives the empty text without reading anything.
    if (count <= 0)
        return std::u16string();
    const auto bytes = readBytes(static_cast<uint64_t>(count));
    if (!bytes)
        return std::nullopt;
    return unscrambleText(*bytes, key);
}

std::optional<std::u16string> PackReader::readScrambledField(std::u16string_view key)
{
    const uint64_t start = position_;
    const auto count = readInt32();
    if (!count)
        return std::nullopt;
    auto text = readScrambled(*count, key);
    // The position goes back to before the length, so a failed field consumes nothing.
    if (!text)
        position_ = start;
    return text;
}

std::u16string ReadScrambledText(PackReader& file, int32_t count, std::u16string_view key)
{
    // A failed read gives the empty text and leaves the position where it was.
    return file.readScrambled(count, key).value_or(std::u16string());
}

}  // namespace pellion
