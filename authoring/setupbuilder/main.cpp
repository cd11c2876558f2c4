// setupbuilder: the command line of the authoring tool. Commands:
//   build   source folder -> setup folder (<Name>.exe, <Name>.res, oxa.lib, data\)
//   quick   folder of files -> source folder and setup folder installing them
//   package script -> bare package text
//   print   package or setup .exe -> script source
// Exit codes: 0 done, 1 failed, 2 wrong command line.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/package_printer.h"
#include "authoring/setupbuilder/quick_setup.h"
#include "authoring/setupbuilder/setup_build.h"
#include "common/text.h"

namespace fs = std::filesystem;
using namespace pellion::authoring;

namespace {

// Printed after every command-line problem.
constexpr const char* usage =
    "usage:\n"
    "  setupbuilder build <source-folder> <output-folder> --engine <Pellion.exe> --oxa <oxa.lib>\n"
    "                     [--script <main script, default setup.pls>] [--name <setup name>]\n"
    "  setupbuilder quick <folder-of-files> <output-folder> --engine <Pellion.exe> --oxa <oxa.lib> --title <title>\n"
    "                     [--target <target folder, default $TARGETDIR$>] [--name <setup name>]\n"
    "  setupbuilder package <script> <package-file>\n"
    "  setupbuilder print <package-file-or-setup.exe> [<source-file>]\n";

// Every command-line problem ends with exit code 2 after the usage text, which keeps it apart from
// a failed command (1).
int wrongCommandLine(const std::string& problem)
{
    std::cerr << "setupbuilder: " << problem << "\n" << usage;
    return 2;
}

// Reinterprets the bytes as UTF-8 through char8_t, so non-ASCII names reach the file system as
// UTF-8 rather than in the platform's narrow encoding.
fs::path pathOf(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

void warn(const std::vector<std::string>& warnings)
{
    for (const auto& warning : warnings)
        std::cerr << "setupbuilder: warning: " << warning << "\n";
}

// Binary mode writes the text byte for byte with no newline translation, and trunc replaces an
// existing file. A failed open also makes the flush fail, which raises BuildError; main reports it
// with exit code 1.
void writeText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
        throw BuildError("cannot write " + file.string());
}

// The options a command takes (each with a value) and its positional
// arguments; false when the command line is wrong (reported).
bool readArguments(const std::vector<std::string>& args, const std::vector<std::string>& known,
                   std::map<std::string, std::string>& options, std::vector<std::string>& positional, int& exitCode)
{
    // Anything not starting with "--" is positional wherever it stands, and an option always takes
    // the next argument as its value, even one starting with "--". A repeated option keeps its
    // last value. exitCode is set only when false is returned.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (std::find(known.begin(), known.end(), arg) == known.end()) {
            exitCode = wrongCommandLine("unknown option " + arg);
            return false;
        }
        if (i + 1 >= args.size()) {
            exitCode = wrongCommandLine(arg + " needs a value");
            return false;
        }
        options[arg] = args[++i];
    }
    return true;
}

void reportBuild(const BuildResult& result)
{
    warn(result.warnings);
    std::cout << "built " << result.setupExe.string() << " (" << result.statements << " statements), "
              << result.archive.string() << " (" << result.supportFiles << " files), " << result.archiveLibrary.string()
              << ", " << result.mediaFolder.string() << " (" << result.payloadFiles << " payload files, "
              << result.payloadSize << " bytes)\n";
}

int build(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> named;
    std::vector<std::string> positional;
    int exitCode = 0;
    // Order is free: "build src out --engine e --oxa o" and "build --engine e src --oxa o out"
    // read the same.
    if (!readArguments(args, {"--engine", "--oxa", "--script", "--name"}, named, positional, exitCode))
        return exitCode;
    if (positional.size() != 2)
        return wrongCommandLine("build needs a source folder and an output folder");
    if (!named.count("--engine") || !named.count("--oxa"))
        return wrongCommandLine("build needs --engine and --oxa");
    BuildOptions options;
    options.sourceFolder = pathOf(positional[0]);
    options.outputFolder = pathOf(positional[1]);
    options.engine = pathOf(named["--engine"]);
    options.archiveLibrary = pathOf(named["--oxa"]);
    // --script is set only when given, so BuildOptions keeps its own default. --name goes through
    // operator[], which gives empty text when the option is absent.
    if (named.count("--script"))
        options.script = named["--script"];
    options.name = named["--name"];
    reportBuild(buildSetup(options));
    return 0;
}

int quick(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> named;
    std::vector<std::string> positional;
    int exitCode = 0;
    if (!readArguments(args, {"--engine", "--oxa", "--title", "--target", "--name"}, named, positional, exitCode))
        return exitCode;
    if (positional.size() != 2)
        return wrongCommandLine("quick needs a folder of files and an output folder");
    // operator[] inserts empty text when --title is absent, so a missing title and an empty one
    // are refused alike.
    if (!named.count("--engine") || !named.count("--oxa") || named["--title"].empty())
        return wrongCommandLine("quick needs --engine, --oxa and --title");
    QuickOptions options;
    options.payloadFolder = pathOf(positional[0]);
    options.outputFolder = pathOf(positional[1]);
    options.engine = pathOf(named["--engine"]);
    options.archiveLibrary = pathOf(named["--oxa"]);
    options.title = named["--title"];
    options.target = named["--target"];
    options.name = named["--name"];
    const QuickResult result = buildQuickSetup(options);
    // quick also writes a source folder; its main script path is reported before the build
    // summary.
    std::cout << "wrote " << (result.sourceFolder / "setup.pls").string() << "\n";
    reportBuild(result.build);
    return 0;
}

int package(const std::vector<std::string>& args)
{
    // Takes no options, only the script and the output path; compile warnings are printed before
    // the package text is written.
    if (args.size() != 2)
        return wrongCommandLine("package needs a script and a package file");
    const CompiledScript compiled = compileScript(pathOf(args[0]));
    warn(compiled.warnings);
    writeText(pathOf(args[1]), compiled.packageText);
    return 0;
}

int print(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return wrongCommandLine("print needs a package file or setup executable, and optionally an output file");
    std::ifstream in(pathOf(args[0]), std::ios::binary);
    if (!in)
        throw BuildError("cannot read " + args[0]);
    // The whole file is read as raw bytes, and the same bytes go to printPackage whether a package
    // file or a setup executable was named.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const PrintedPackage printed = printPackage(bytes);
    warn(printed.warnings);
    // The @files lines name the payload below a built setup's folder; the
    // printed source builds only where the files are: beside the source file,
    // or, printed to standard output, beside the package.
    const std::string& place = args.size() == 2 ? args[1] : args[0];
    // Example: "print setup.exe out/app.pls" checks for files below "out"; with no output file,
    // they are checked below the folder of setup.exe. A bare file name has an empty parent, so
    // paths are then tested against the working folder.
    const fs::path sourceFolder = pathOf(place).parent_path();
    size_t missing = 0;
    for (const auto& file : printed.payloadFiles) {
        std::string relative = pellion::toUtf8(file);
        // Payload names use "\" between folders; it is turned into "/" before the path is formed.
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (!fs::is_regular_file(sourceFolder / pathOf(relative)))
            ++missing;
    }
    // Missing files only produce a warning; the source is still written.
    if (missing != 0)
        warn({std::to_string(missing) + " of the " + std::to_string(printed.payloadFiles.size()) +
              " payload files the source names are not beside " + place +
              "; the source builds in a folder that holds them (data\\OFFLINE\\..., as build writes them)"});
    if (args.size() == 2)
        writeText(pathOf(args[1]), printed.source);
    else
        std::cout << printed.source;
    return 0;
}

}  // namespace

// argv[1] is the command and the remaining arguments go to it. Command-line problems return 2
// without throwing. A BuildError, or any other standard exception such as a filesystem error, from
// any command is printed and gives exit code 1.
int main(int argc, char** argv)
{
    if (argc < 2)
        return wrongCommandLine("no command");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "build")
            return build(args);
        if (command == "quick")
            return quick(args);
        if (command == "package")
            return package(args);
        if (command == "print")
            return print(args);
        return wrongCommandLine("unknown command " + command);
    } catch (const BuildError& error) {
        std::cerr << "setupbuilder: " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "setupbuilder: " << error.what() << "\n";
        return 1;
    }
}
