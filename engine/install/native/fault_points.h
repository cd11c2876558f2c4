// Fault points of the native engine's file layer, so tests can watch the
// error handling meet a real failure: with PELLION_FAIL_COPY=k in the
// environment the k-th file copy (a copy or a hard link) fails with a write
// fault; two more settings cancel a pass or kill the process at a given
// moment. Only the test variant (built with PELLION_FAULT_POINTS, library
// native_fault_points_on) decides anything; the shipped programs link
// native_fault_points, whose answer is always no.
#pragma once

#include <cstdint>

namespace pellion {

// ERROR_WRITE_FAULT: what a copy failed by the fault point reports.
inline constexpr uint32_t faultPointError = 29;

// Counts one file copy and says whether it is the one to fail.
bool failThisCopy();

// PELLION_CANCEL_AFTER=n: the user's cancel arrives at the n-th progress
// step of the native engine; 0 for never.
int cancelAfterSteps();
// PELLION_END_AFTER_PASS=n: the process is killed once its n-th native pass
// has ended, as a power cut or Task Manager would; 0 for never.
int endAfterPasses();

}  // namespace pellion
