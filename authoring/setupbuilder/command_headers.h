// Command headers: the short ids that tie an installation statement to its
// build-time data. The engine finds a statement's header by searching the
// header section for the decimal text of the statement's number and taking
// the line before it, so a header id is never digits alone: it could be
// mistaken for a statement number. Which statements are installation
// statements is decided here too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "authoring/setupbuilder/package_draft.h"

namespace pellion::authoring {

// "Install Files", "Install Assembly", "Install Service", "Install ODBC Driver":
// the statements that install files and name them with @files.
bool isFileStatement(std::u16string_view name);

// The file statements and every other statement the native engine records or
// the Windows Installer mode switches on ("Write Registry", "Create Shortcut",
// ...): each gets a header.
bool isInstallationStatement(std::u16string_view name);

// Candidate number attempt for the statement with this id: up to eight
// upper-case hex digits without leading zeros, derived from the id (letter
// case ignored). A candidate may be unusable or taken; the next one is tried.
std::u16string headerIdCandidate(std::u16string_view statementId, uint32_t attempt);

// Up to eight upper-case hex digits, no leading zero, at least one of A to F.
bool isUsableHeaderId(std::u16string_view text);

// Gives every installation statement that no plug-in serves its header: the
// first usable candidate that no earlier statement has. Other statements get
// none.
void assignCommandHeaders(PackageDraft& draft);

}  // namespace pellion::authoring
