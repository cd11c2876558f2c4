// Variable expansion ("$NAME$" references, Expand and ExpandQuoted) over
// untrusted variables and text. Values may refer to each other and to
// themselves; what is checked is that every expansion ends and stays within
// the store's length limit, and that a text without a "$" comes back as it is.
//
// Input: up to six variables as name and value, then the text (all
// libFuzzer random-length strings, each ended by "\ ").

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "engine/script/variable_manager.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using fuzz::require;

void checkExpansion(const std::u16string& text, const std::u16string& expanded)
{
    require(expanded.size() <= std::max(text.size(), TVariableManager::maxExpandedLength),
            "an expansion stays within the length limit");
    if (text.find(u'$') == std::u16string::npos)
        require(expanded == text, "a text without references stays as it is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    TVariableManager variables;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        const std::u16string name = toUtf16(input.ConsumeRandomLengthString(12));
        variables.Add(name, toUtf16(input.ConsumeRandomLengthString(96)));
    }
    const std::u16string text = toUtf16(input.ConsumeRemainingBytesAsString());
    checkExpansion(text, variables.Expand(text));
    checkExpansion(text, variables.ExpandQuoted(text));
    return 0;
}
