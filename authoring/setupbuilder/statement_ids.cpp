// Deriving statement ids and recognising the GUID form.

#include "authoring/setupbuilder/statement_ids.h"

#include "authoring/setupbuilder/sha1.h"
#include "common/text.h"

namespace pellion::authoring {

namespace {

// The length goes before the bytes and a colon between them, so "abc" is written as "3:abc". Parts
// that would otherwise run together stay apart: "ab" then "c" gives "2:ab1:c", while "a" then "bc"
// gives "1:a2:bc".
void appendPart(std::string& out, std::string_view part)
{
    out += std::to_string(part.size());
    out += ':';
    out += part;
}

void appendTexts(std::string& out, const std::vector<std::u16string>& texts)
{
    // The count goes first, so one text and two texts never give the same input. Each text is then
    // length-prefixed in its UTF-8 form.
    out += "texts" + std::to_string(texts.size());
    for (const auto& text : texts)
        appendPart(out, toUtf8(text));
}

}  // namespace

std::u16string derivedId(std::string_view kind, const std::vector<SourceStep>& place,
                         const std::vector<std::u16string>& texts)
{
    // The leading tag differs from the one in derivedNumber. The same kind and texts therefore
    // give unrelated digests in the two functions.
    std::string input = "pellion setupbuilder id 1";
    appendPart(input, kind);
    input += "place" + std::to_string(place.size());
    for (const auto& [file, number] : place) {
        appendPart(input, toUtf8(file));
        appendPart(input, std::to_string(number));
    }
    appendTexts(input, texts);

    auto digest = sha1(input);
    digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x50);  // version 5: name-based, SHA-1
    digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    std::u16string id = u"{";
    // Only the first 16 of the 20 digest bytes are used. A dash goes before bytes 4, 6, 8 and 10,
    // which gives 8-4-4-4-12 hex digits and 38 characters with the braces.
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += u'-';
        id += hex[digest[i] >> 4];
        id += hex[digest[i] & 0xF];
    }
    id += u'}';
    return id;
}

uint32_t derivedNumber(std::string_view kind, const std::vector<std::u16string>& texts)
{
    std::string input = "pellion setupbuilder number 1";
    appendPart(input, kind);
    appendTexts(input, texts);
    const auto digest = sha1(input);
    // The bytes are read high byte first: digest bytes 12 34 56 78 give 0x12345678.
    return static_cast<uint32_t>(digest[0]) << 24 | static_cast<uint32_t>(digest[1]) << 16 |
           static_cast<uint32_t>(digest[2]) << 8 | static_cast<uint32_t>(digest[3]);
}

bool isBracedGuid(std::u16string_view text)
{
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const char16_t c = text[i];
        // After the "{" and eight digits the first dash sits at index 9. Each later dash comes
        // five characters on: 14, 19, 24.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace pellion::authoring
