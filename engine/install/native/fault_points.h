// Fault points of the native engine's file layer, so tests can watch the
// error handling meet a real failure: with PELLION_FAIL_COPY=k in the
// environment the k-th file copy (a copy or a hard link) fails with a write
// fault. Only the test variant (built with PELLION_FAULT_POINTS, library
// native_fault_points_on) decides anything; the shipped programs link
// native_fault_points, whose answer is always no.
#pragma once

#include <cstdint>

namespace pellion {

// ERROR_WRITE_FAULT: what a copy failed by the fault point reports.
inline constexpr uint32_t faultPointError = 29;

// Counts one file copy and says whether it is the one to fail.
bool failThisCopy();

}  // namespace pellion
