/*
 * Turns the extraction steps into a result text: a first out-of-memory code retries once after
 * trimming the working set, and a second one hands over to a child process unless already in one.
 */
#include "engine/install/extraction_retry.h"

#include "common/numbers.h"

namespace pellion {

namespace {

std::u16string errorText(int32_t code)
{
    return code == 0 ? std::u16string() : u"#" + formatInt(code);
}

}  // namespace

std::u16string extractWithRetries(ExtractionSteps& steps, bool inHelperProcess)
{
    int32_t code = steps.extractOnce();
    if (code != archiveOutOfMemory)
        return errorText(code);
    steps.trimWorkingSet();
    code = steps.extractOnce();
    if (code != archiveOutOfMemory || inHelperProcess)
        return errorText(code);
    // The hand-over's own answer is returned as is; only a failed child gives "#1016".
    return steps.handOver().value_or(errorText(extractionHelperFailed));
}

}  // namespace pellion
