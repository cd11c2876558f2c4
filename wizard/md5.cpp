// The platform-independent half of the MD5 digests: hexadecimal form and
// digests of whole files.

#include "md5.h"

#include <vector>

#include "common/translation_project.h"

namespace pellion {

// High nibble first, so byte 0x3C gives "3C"; an empty span gives an empty string.
std::u16string upperHex(std::span<const uint8_t> bytes)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

std::u16string md5Hex(std::string_view bytes)
{
    return upperHex(md5Digest(bytes));
}

// The inverse of upperHex. Only exactly 32 digits in 0-9 and A-F are accepted; lower-case digits
// or any other length give nullopt.
std::optional<Md5Digest> digestOfUpperHex(std::u16string_view hex)
{
    if (hex.size() != 32)
        return std::nullopt;
    const auto value = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    Md5Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i) {
        const int high = value(hex[2 * i]);
        const int low = value(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return digest;
}

// Returns nullopt when the file cannot be opened, or when any read returns fewer bytes than asked,
// as when the file shrinks while being read. An empty file gives the digest of empty input.
std::optional<std::u16string> fileFingerprint(FileSystem& files, std::u16string_view path)
{
    auto file = files.openForReading(path);
    if (!file)
        return std::nullopt;
    Md5 digest;
    std::vector<char> buffer(1 << 16);
    const uint64_t size = file->size();
    for (uint64_t position = 0; position < size;) {
        const uint64_t left = size - position;
        // Reads 64 KiB at a time; the last read asks only for what is left.
        const size_t wanted = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
        const size_t count = file->readAt(position, std::span(buffer.data(), wanted));
        if (count != wanted)
            return std::nullopt;
        digest.add(std::string_view(buffer.data(), count));
        position += count;
    }
    return upperHex(digest.finish());
}

}  // namespace pellion
