// Writing the quick setup's source folder and building it.

#include "authoring/setupbuilder/quick_setup.h"

#include <fstream>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/file_paths.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/text.h"

namespace fs = std::filesystem;

namespace pellion::authoring {

namespace {

// Both the copy's folder name inside the source folder and the path the script's @files line
// names, so the two always agree.
constexpr const char* payloadCopyName = "files";

bool isWithin(const fs::path& path, const fs::path& folder)
{
    // weakly_canonical resolves the parts that exist, so "." , ".." and links cannot hide nesting.
    // A relative path starting with ".." means outside, and empty means no relation. Equal folders
    // give ".", which counts as within.
    const fs::path inside = fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
    return !inside.empty() && *inside.begin() != "..";
}

// A copy of the payload folder that keeps modification times, so that running
// the command again over unchanged files builds the same media folder.
void copyPayload(const fs::path& from, const fs::path& to)
{
    // Removing first keeps files deleted from the payload folder out of the copy.
    fs::remove_all(to);
    fs::create_directories(to);
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = to / entry.path().lexically_relative(from);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        // Only regular files are copied, so empty folders are not reproduced.
        fs::last_write_time(target, entry.last_write_time());
    }
}

}  // namespace

std::string quickScript(const std::string& title, const std::string& target)
{
    const std::u16string title16 = toUtf16(title);
    // Both codes come from the title alone, so the same title always gives the same codes.
    const std::string productCode = toUtf8(derivedId("quick product code", {}, {title16}));
    const std::string revisionCode = toUtf8(derivedId("quick revision code", {}, {title16}));
    std::string script =
        "# Written by setupbuilder quick: installs every file below files\\ into the\n"
        "# target folder with the native installation engine.\n"
        "@product-code |" + productCode + "\n"
        "@revision-code |" + revisionCode + "\n"
        "@title |" + title + "\n"
        "\n"
        "# The engine installs the files itself, and only when Apply Changes runs.\n"
        "Set Variable\n  |NATIVE_ENGINE\n  |TRUE\n"
        "Set Variable\n  |DELAYUNTIL_APPLYCHANGES\n  |TRUE\n";
    if (!target.empty()) {
        std::string folder = target;
        // Example: "C:\App" becomes "C:\App\"; a value already ending in "\" is kept as it is.
        if (folder.back() != '\\')
            folder += '\\';
        script += "Set Variable\n  |TARGETDIR\n  |" + folder + "\n";
    }
    script +=
        "\n"
        "Install Files\n"
        "  @files |" + std::string(payloadCopyName) + "\n"
        "  |" + title + "\n"
        "  |\n"
        "  # target folder\n"
        "  |$TARGETDIR$\n"
        "  # read-only, hidden, system, stop at the first skipped file\n"
        "  |FALSE\n  |FALSE\n  |FALSE\n  |FALSE\n"
        "  |\n"
        "  # self-register, shared, permanent, keep existing files\n"
        "  |FALSE\n  |FALSE\n  |FALSE\n  |FALSE\n"
        "\n"
        "# No progress dialog; the result (COMPLETE, REBOOT, CANCEL or ERROR) goes\n"
        "# to INSTALLRESULT; install, do not uninstall.\n"
        "Apply Changes\n  |\n  |INSTALLRESULT\n  |TRUE\n  |FALSE\n";
    return script;
}

QuickResult buildQuickSetup(const QuickOptions& options)
{
    if (options.title.empty())
        throw BuildError("quick needs a title");
    if (!fs::is_directory(options.payloadFolder))
        throw BuildError(utf8Of(options.payloadFolder) + " is no folder");
    // Checked before anything is written, because copyPayload empties its target first and a copy
    // into its own source would keep finding new files.
    if (isWithin(options.outputFolder, options.payloadFolder) || isWithin(options.payloadFolder, options.outputFolder))
        throw BuildError("the output folder and the folder of files cannot hold one another");

    QuickResult result;
    result.sourceFolder = options.outputFolder / "source";
    // Filesystem errors become BuildError, so callers catch one error type.
    try {
        fs::create_directories(result.sourceFolder);
        copyPayload(options.payloadFolder, result.sourceFolder / payloadCopyName);
    } catch (const fs::filesystem_error& error) {
        throw BuildError(std::string("cannot copy the files: ") + error.what());
    }
    const fs::path script = result.sourceFolder / "setup.pls";
    {
        // Binary mode writes the script's "\n" line ends unchanged; trunc replaces the script of
        // an earlier run.
        std::ofstream out(script, std::ios::binary | std::ios::trunc);
        out << quickScript(options.title, options.target);
        // The block closes the file before buildSetup reads the source folder.
        if (!out.flush())
            throw BuildError("cannot write " + utf8Of(script));
    }

    BuildOptions build;
    build.sourceFolder = result.sourceFolder;
    build.outputFolder = options.outputFolder / "setup";
    build.engine = options.engine;
    build.archiveLibrary = options.archiveLibrary;
    build.name = options.name;
    // Errors from the build propagate as they are, and the source folder stays for a later edit
    // and build.
    result.build = buildSetup(build);
    return result;
}

}  // namespace pellion::authoring
