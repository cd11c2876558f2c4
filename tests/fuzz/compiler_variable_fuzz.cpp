// Compiler-variable substitution ("#NAME#", ExpandCompilerVariables) over
// untrusted pairs and text, as the package's section 23 and any parameter can
// hold them. What is checked is that the substitution ends and its result
// stays within the length limit variable expansion keeps.
//
// Input: up to six pairs as name and value, then the text (all libFuzzer
// random-length strings, each ended by "\ ").

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "engine/script/engine_variables.h"
#include "engine/script/variable_manager.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    const int count = input.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < count; ++i) {
        std::u16string name = toUtf16(input.ConsumeRandomLengthString(12));
        pairs.emplace_back(std::move(name), toUtf16(input.ConsumeRandomLengthString(96)));
    }
    const std::u16string text = toUtf16(input.ConsumeRemainingBytesAsString());
    const std::u16string expanded = ExpandCompilerVariables(text, pairs);
    require(expanded.size() <= std::max(text.size(), compilerExpansionLimit(text)),
            "a substitution stays within the length limit");
    if (text.find(u'#') == std::u16string::npos)
        require(expanded == text, "a text without a # stays as it is");
    return 0;
}
