// The payload plan: which files each installation statement installs, under
// which path each travels in the setup's media, and where it goes below the
// statement's target folder. Planning only: the files are listed through a
// PayloadLister (media_folder.h lists the source folder; the printer's check
// lists the package's own files) and nothing is copied here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/setupbuilder/package_draft.h"

namespace pellion::authoring {

// The setup's media folder, beside the setup .exe.
inline constexpr std::u16string_view setupMediaFolder = u"data";

// The media folder of the main payload, the first part of every media path.
inline constexpr std::u16string_view offlineBlock = u"OFFLINE";

// The component the engine counts its own part of the installation under.
inline constexpr std::u16string_view predefinedComponent = u"QUAV-PREDEF-COMPONENT";

struct FoundFile {
    std::u16string subfolder;  // below the folder an @files line names: "" or "bin\x86\"; "" for a named file
    std::u16string name;
    int64_t size = 0;
    std::filesystem::path sourceFile;
};

// Lists what a checked relative path names (its parts joined by "/"; it never
// leaves the source folder; empty for the source folder itself): the file
// itself, or every file below the folder in name order. Throws BuildError,
// without a place (the plan adds the script and line), when nothing is there
// or it cannot be read.
using PayloadLister = std::function<std::vector<FoundFile>(std::u16string_view relativePath)>;

// Gives the installation statements their command headers
// (command_headers.h), turns every file statement's @files lines into its
// files, and sets the payload size and, when the source names no component
// sizes and there is a payload, the size of the engine's own component. With
// an empty lister no payload can be read and any @files line is an error.
// Throws BuildError naming the script and line.
void planPayload(PackageDraft& draft, const PayloadLister& lister);

// A line of the offline file list: the block, the file's path relative to the
// block's folder as an archive of the block holds it, and the folder of the
// setup's media that holds the file.
struct OfflineEntry {
    std::u16string block;          // "OFFLINE"
    std::u16string relativePath;   // "79CCEA70\Lexwiz.exe"
    std::u16string holdingFolder;  // "OFFLINE\6218127C\79CCEA70\"
};

// The entry of a media path "OFFLINE\<header>\<folder>\<name>"; the
// relative path is the last folder and the name.
OfflineEntry offlineEntryOf(std::u16string_view mediaPath);

// A name Windows can give a file or folder: not empty, no control
// characters, none of \ / : * ? " < > |, no blank at either end, no dot at
// the end.
bool isUsableFileName(std::u16string_view name);

}  // namespace pellion::authoring
