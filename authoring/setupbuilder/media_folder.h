// The file system side of the payload: listing what an @files line names in
// the source folder, and writing the setup's media folder ("data" beside the
// setup .exe) with every payload file under its media path and the empty file
// named like the product code by which the engine recognises the original
// setup sources.
#pragma once

#include <filesystem>

#include "authoring/setupbuilder/package_draft.h"
#include "authoring/setupbuilder/payload.h"

namespace pellion::authoring {

// Lists below sourceFolder. Refuses paths that lead out of it through
// symbolic links, and names that are no UTF-8.
PayloadLister sourceFolderLister(const std::filesystem::path& sourceFolder);

// Replaces dataFolder with the payload of the draft: each file at
// dataFolder/<media path>, with its source's modification time, and the empty
// marker file dataFolder/<product code>. Refuses a payload file that lies
// inside dataFolder (it would be deleted before it is copied). Throws
// BuildError.
void writeMediaFolder(const std::filesystem::path& dataFolder, const PackageDraft& draft);

}  // namespace pellion::authoring
