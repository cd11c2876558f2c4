// Pre-translation: filling a translation project's translated list of one
// language from one language pack, row group by row group, and rewriting the
// list (after a backup) when everything was read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "wizard/wizard_state.h"

namespace pellion {

// What a run did with the project's row groups (each dialog, each statement,
// each row of neither kind), every group counted once.
struct TranslationCounts {
    size_t fromPack = 0;       // given the pack's translation of the whole group
    size_t fromWellKnown = 0;  // untranslated before, now changed line by line by the well-known pairs
    size_t kept = 0;           // translated before and left so
    size_t untranslated = 0;   // untranslated before and still as in the original
    size_t lost = 0;           // translated before, overwritten without a pack translation
    bool operator==(const TranslationCounts&) const = default;
};

// 0 when the translated list of the pack's language was rewritten, otherwise
// an error code (see ErrorText). keyListPath is the project's ".mtx" file.
// Nothing in the project folder changes before the final rewrite. The counts,
// when asked for, are filled by a run that returns 0.
int TranslateProject(WizardState& state, int packId, std::u16string_view keyListPath, bool overwrite,
                     bool useWellKnown, TranslationCounts* counts = nullptr);

// The text translated line by line through the well-known pairs of the pack
// whose indexes are loaded; blanks before and after each line are kept.
std::u16string TranslateWellKnown(const WizardState& state, std::u16string_view text);

}  // namespace pellion
