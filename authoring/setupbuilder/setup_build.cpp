// Building a setup folder: compile the script, append the package to a copy of
// the engine's image, pack the support folder, copy the archive library.

#include "authoring/setupbuilder/setup_build.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/file_paths.h"
#include "authoring/setupbuilder/media_folder.h"
#include "authoring/setupbuilder/package_writer.h"
#include "authoring/setupbuilder/script_expansion.h"
#include "authoring/setupbuilder/script_source.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "authoring/setupbuilder/support_archive.h"
#include "common/text.h"
#include "engine/startup/package_appendix.h"

namespace fs = std::filesystem;

namespace pellion::authoring {

namespace {

// Reads the whole file as raw bytes. Binary mode keeps line endings and any UTF-8 byte order mark
// exactly as stored, which the script parser and the engine image both need.
std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw BuildError("cannot read " + utf8Of(file));
    // The iterators stop at end of file and on a read error alike, so a failure partway through
    // shows only through bad() below; without that check a truncated file would pass as complete.
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw BuildError("cannot read " + utf8Of(file));
    return bytes;
}

// Writes two pieces back to back into one truncated file, so the engine image and the package text
// need not be joined into one string first. A failed open or write leaves the stream failed, so
// flush() reports it here.
void writeFile(const fs::path& file, std::string_view first, std::string_view second = {})
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(first.data(), static_cast<std::streamsize>(first.size()));
    out.write(second.data(), static_cast<std::streamsize>(second.size()));
    if (!out.flush())
        throw BuildError("cannot write " + utf8Of(file));
}

// Every regular file below the support folder, under its relative name, in
// name order so that the archive comes out the same every time.
std::vector<SupportFile> supportFiles(const fs::path& folder)
{
    // A missing support folder yields an empty list rather than an error; buildSetup turns that
    // into a warning.
    std::vector<SupportFile> files;
    if (!fs::is_directory(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        // The entry name is the path relative to the support folder, so the folder's own location
        // never reaches the archive.
        const std::string name = utf8Of(entry.path().lexically_relative(folder));
        files.push_back({entry.path(), toUtf16(name)});
    }
    // The directory walk has no set order, so sorting makes the archive repeatable. Comparing
    // UTF-8 bytes orders by code point, which differs from comparing UTF-16 units only for
    // characters above U+FFFF.
    std::sort(files.begin(), files.end(), [](const SupportFile& a, const SupportFile& b) {
        return toUtf8(a.entryName) < toUtf8(b.entryName);
    });
    return files;
}

}  // namespace

// Parses the main script, insists on its two identity codes, then expands includes, writes the
// package text and verifies it against the draft. Malformed codes only warn.
CompiledScript compileScript(const fs::path& mainScript, const fs::path& sourceFolder)
{
    const fs::path folder = mainScript.parent_path();
    // Include names resolve against the main script's folder. Backslashes become "/" so
    // "lib\\common.pls" works on any platform. The key is the weakly canonical path, so two
    // spellings of one file give the same key.
    const ScriptLoader loader = [&folder](std::u16string_view file) {
        std::string relative = toUtf8(file);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path path = folder / pathFromUtf8(relative);
        LoadedScript loaded;
        loaded.bytes = readFile(path);
        loaded.key = utf8Of(fs::weakly_canonical(path));
        return loaded;
    };
    // The expansion gets the bare file name, while parsing gets the full path so that its messages
    // point at the file.
    const std::u16string mainName = toUtf16(utf8Of(mainScript.filename()));
    const SourceScript main = parseScriptSource(readFile(mainScript), toUtf16(utf8Of(mainScript)));

    // A setup cannot be maintained without its identity: the engine names the
    // product's cache folder after the revision code and refuses all cache
    // work without one, and keys the product's registration by the product code.
    const auto& identity = main.header;
    const std::string mainText = utf8Of(mainScript);
    // Only emptiness is fatal, and only in the main script's header. The GUID form is checked
    // below, after expansion, as a warning.
    if (identity.productCode.empty())
        throw BuildError(mainText + ": no @product-code; the engine names the product's identity key and native logs after it");
    if (identity.revisionCode.empty())
        throw BuildError(mainText + ": no @revision-code; the engine keeps the installed setup in a folder named by it");

    CompiledScript compiled;
    // Payload paths in @files lines are listed under sourceFolder, or under the main script's
    // folder when sourceFolder is empty.
    compiled.draft = expandScript(main, mainName, loader,
                                  sourceFolderLister(sourceFolder.empty() ? folder : sourceFolder));
    compiled.packageText = writePackage(compiled.draft);
    verifyPackage(compiled.draft, compiled.packageText);
    const auto& header = compiled.draft.header;
    // These checks read the expanded draft's header, not the main script's header checked above.
    if (!isBracedGuid(header.productCode))
        compiled.warnings.push_back("@product-code is no GUID in braces; the engine names registry keys after it");
    if (!isBracedGuid(header.revisionCode))
        compiled.warnings.push_back("@revision-code is no GUID in braces; the engine names its cache folder after it");
    return compiled;
}

BuildResult buildSetup(const BuildOptions& options)
{
    const fs::path mainScript = options.sourceFolder / pathFromUtf8(options.script);
    // Without an explicit name the main script's stem is used: "setup.pls" gives "setup", hence
    // setup.exe and setup.res.
    std::string name = options.name.empty() ? utf8Of(pathFromUtf8(options.script).stem()) : options.name;
    // A separator or colon would place the outputs outside outputFolder or on another drive. An
    // empty name would give a file called ".exe".
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos)
        throw BuildError("unusable setup name \"" + name + "\"");

    // The script is compiled before anything is written, so a script error leaves the output
    // folder untouched.
    CompiledScript compiled = compileScript(mainScript, options.sourceFolder);
    BuildResult result;
    result.warnings = std::move(compiled.warnings);
    result.statements = compiled.draft.statements.size();
    for (const auto& statement : compiled.draft.statements)
        result.payloadFiles += statement.files.size();
    result.payloadSize = compiled.draft.payloadSize;

    // Only the engine's image is copied: bytes after it (a symbol table, an
    // earlier package) would be read as the package.
    const std::string engine = readFile(options.engine);
    // Empty when the bytes do not parse as a Windows executable; otherwise the offset where its
    // image ends.
    const auto imageEnd = peImageEnd(engine);
    if (!imageEnd)
        throw BuildError(utf8Of(options.engine) + " is no Windows executable");
    // The end is clamped to the file size. Example: a 1000-byte file whose image ends at 900 keeps
    // 900 bytes and warns about 100; an end past 1000 keeps all 1000 bytes.
    const size_t image = static_cast<size_t>(std::min<uint64_t>(*imageEnd, engine.size()));
    if (image < engine.size())
        result.warnings.push_back(utf8Of(options.engine) + " carries " + std::to_string(engine.size() - image) +
                                  " bytes after its image; they are left out");

    std::error_code error;
    // The error_code overload turns failure into a BuildError with the system's message. A folder
    // that already exists is not an error.
    fs::create_directories(options.outputFolder, error);
    if (error)
        throw BuildError("cannot create " + utf8Of(options.outputFolder) + ": " + error.message());

    const std::vector<SupportFile> files = supportFiles(options.sourceFolder / "support");
    result.supportFiles = files.size();
    if (files.empty())
        result.warnings.push_back("no files below " + utf8Of(options.sourceFolder / "support") +
                                  "; the support archive is empty");

    // The payload first: it is what most often cannot be written.
    result.mediaFolder = options.outputFolder / pathFromUtf8(toUtf8(setupMediaFolder));
    writeMediaFolder(result.mediaFolder, compiled.draft);
    result.setupExe = options.outputFolder / pathFromUtf8(name + ".exe");
    result.archive = options.outputFolder / pathFromUtf8(name + ".res");
    result.archiveLibrary = options.outputFolder / "oxa.lib";
    // The package text follows the last image byte directly.
    writeFile(result.setupExe, std::string_view(engine).substr(0, image), compiled.packageText);
    writeSupportArchive(result.archive, files);
    // The archive library is copied byte for byte. Because it is read last, a missing library is
    // reported only after the exe and archive are already written.
    writeFile(result.archiveLibrary, readFile(options.archiveLibrary));
    return result;
}

}  // namespace pellion::authoring
