// The whole-archive procedure's decisions, apart from the library and process
// calls that carry them out: an out-of-memory failure is tried once more after
// the working set is trimmed, and a second one hands the job to a fresh engine
// process (never from a process that is itself such a helper).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellion {

inline constexpr int32_t archiveOutOfMemory = 1018;
inline constexpr int32_t extractionHelperFailed = 1016;

class ExtractionSteps {
public:
    virtual ~ExtractionSteps() = default;
    // One call of the library: 0 on success, else its error code.
    virtual int32_t extractOnce() = 0;
    virtual void trimWorkingSet() = 0;
    // The child's answer (empty for success), or nullopt when it could not be
    // started or ended with a non-zero exit code.
    virtual std::optional<std::u16string> handOver() = 0;
};

// Empty on success, else "#" + the error code.
std::u16string extractWithRetries(ExtractionSteps& steps, bool inHelperProcess);

}  // namespace pellion
