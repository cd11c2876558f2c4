// The quick path from a folder of files to a setup that installs them with
// the native installation engine: writes a setup source folder (a script with
// one "Install Files" of the whole folder, and a copy of the folder beside
// it) and builds it. The source stays, to be edited and built again.
#pragma once

#include <filesystem>
#include <string>

#include "authoring/setupbuilder/setup_build.h"

namespace pellion::authoring {

struct QuickOptions {
    std::filesystem::path payloadFolder;
    std::filesystem::path outputFolder;
    std::filesystem::path engine;          // the stripped Pellion.exe
    std::filesystem::path archiveLibrary;  // oxa.lib
    std::string title;
    std::string target;  // the target folder; empty: the engine's default TARGETDIR
    std::string name;    // the setup's name; empty: "setup"
};

struct QuickResult {
    std::filesystem::path sourceFolder;  // <output>/source: setup.pls and files/
    BuildResult build;                   // <output>/setup
};

// The main script for a title and a target folder (empty: the engine's
// default, $TARGETDIR$). Product and revision code are derived from the
// title, so running the command again gives the same setup.
std::string quickScript(const std::string& title, const std::string& target);

// Throws BuildError.
QuickResult buildQuickSetup(const QuickOptions& options);

}  // namespace pellion::authoring
