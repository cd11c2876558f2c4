// The instance data file ("instance.dat" of a product cache folder) over
// untrusted bytes: the full reader, the identity lines and the update that
// keeps a file's head. What is checked, for any file:
// - read, written back in full and read again, every part found stays the
//   same, and the written pairs follow them in order;
// - the update exists exactly when the file holds its six lists, and reading
//   the update gives the lists and lines of the old file, then the new pairs
//   with every line break in a value turned into the newline marker.
//
// Input: three remembered values (libFuzzer's random-length strings, each
// ended by "\ "), then the file.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/startup/instance_data.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using fuzz::require;

bool complete(const InstanceDataFile& file)
{
    for (const auto& list : file.lists)
        if (!list)
            return false;
    return file.targetDir && file.allUsers && file.startMenu;
}

const std::u16string bitnessMode = u"x64";
const std::u16string overrideCache = u"D:\\Cache\\";
const std::u16string nativeEngine = u"TRUE";

std::vector<NamedValue> withClosingPairs(std::vector<NamedValue> pairs)
{
    pairs.emplace_back(u"QUAV64WOW", bitnessMode);
    pairs.emplace_back(u"OVERRIDECACHE", overrideCache);
    pairs.emplace_back(u"NATIVE_ENGINE", nativeEngine);
    return pairs;
}

void checkRewrite(const InstanceDataFile& file)
{
    if (!complete(file))
        return;
    InstanceDataContent content;
    for (size_t list = 0; list < instanceListCount; ++list)
        content.lists[list] = *file.lists[list];
    content.targetDir = *file.targetDir;
    content.allUsers = *file.allUsers;
    content.startMenu = *file.startMenu;
    content.mediaLine = u"C:\\MEDIA~1\\";
    content.remembered = file.pairs;
    content.bitnessMode = bitnessMode;
    content.overrideCache = overrideCache;
    content.nativeEngine = nativeEngine;
    const InstanceDataFile again = parseInstanceData(formatInstanceData(content));
    require(again.lists == file.lists, "the lists read back as they were read");
    require(again.targetDir == file.targetDir && again.allUsers == file.allUsers && again.startMenu == file.startMenu,
            "the single lines read back as they were read");
    require(again.pairs == withClosingPairs(file.pairs), "the pairs read back as they were read");
}

void checkUpdate(std::string_view bytes, const InstanceDataFile& file, const std::vector<NamedValue>& remembered)
{
    const auto updated = updatedInstanceData(bytes, remembered, bitnessMode, overrideCache, nativeEngine);
    require(updated.has_value() == file.lists[instanceListCount - 1].has_value(),
            "an update exists exactly when the file holds its six lists");
    if (!updated)
        return;
    const InstanceDataFile again = parseInstanceData(*updated);
    require(again.lists == file.lists, "an update keeps the lists");
    require(again.targetDir == file.targetDir.value_or(u"") && again.allUsers == file.allUsers.value_or(u"")
                && again.startMenu == file.startMenu.value_or(u""),
            "an update keeps the lines after the lists");
    std::vector<NamedValue> stored;
    for (const auto& [name, value] : remembered)
        stored.emplace_back(name, encodeStoredLine(value));
    require(again.pairs == withClosingPairs(stored), "an update ends with the new pairs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<NamedValue> remembered;
    for (const char16_t* name : {u"USERNOTE", u"PRICE", u"EMPTY"})
        remembered.emplace_back(name, toUtf16(input.ConsumeRandomLengthString(64)));
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const InstanceDataFile file = parseInstanceData(bytes);
    for (const auto& [name, value] : file.pairs)
        for (const auto* line : {&name, &value})
            require(line->find_first_of(u"\r\n") == std::u16string::npos, "no line break inside a line read");
    const InstanceIdentityLines identity = parseInstanceIdentity(bytes);
    require(!identity.title || identity.revisionCode, "identity lines are read in order");
    require(!identity.revisionCode || identity.productCode, "identity lines are read in order");

    checkRewrite(file);
    checkUpdate(bytes, file, remembered);
    return 0;
}
