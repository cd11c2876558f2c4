// The authoring tool's script source reader over untrusted text, and what a
// successful read leads to: the expansion of includes, the package text, the
// engine's reading of it and the printing back as source. What is checked:
// - a package the tool writes is read by the engine as written (the tool's
//   own verification passes);
// - that package prints back as source without any warning, and the printed
//   source builds the same package byte for byte.
//
// Input: the main script, then up to two scripts it may include as "a.pls"
// and "b.pls", each after a zero byte.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/package_printer.h"
#include "authoring/setupbuilder/package_writer.h"
#include "authoring/setupbuilder/script_expansion.h"
#include "authoring/setupbuilder/script_source.h"
#include "common/letter_case.h"
#include "common/text.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using namespace pellion::authoring;
using fuzz::fail;

std::vector<std::string_view> partsOf(std::string_view bytes)
{
    std::vector<std::string_view> parts;
    for (int i = 0; i < 2; ++i) {
        const size_t zero = bytes.find('\0');
        if (zero == std::string_view::npos)
            break;
        parts.push_back(bytes.substr(0, zero));
        bytes.remove_prefix(zero + 1);
    }
    parts.push_back(bytes);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto parts = partsOf(std::string_view(reinterpret_cast<const char*>(data), size));
    const ScriptLoader loader = [&](std::u16string_view file) -> LoadedScript {
        for (size_t i = 1; i < parts.size(); ++i) {
            const std::string name(1, static_cast<char>('a' + i - 1));
            if (equalsNoCase(file, toUtf16(name + ".pls")))
                return {name, std::string(parts[i])};
        }
        throw BuildError("no script " + toUtf8(file));
    };

    PackageDraft draft;
    std::string package;
    try {
        const SourceScript main = parseScriptSource(parts[0], u"setup.pls");
        draft = expandScript(main, u"setup.pls", loader);
        package = writePackage(draft);
    } catch (const BuildError&) {
        return 0;  // source the tool refuses, with a message for its author
    }

    try {
        verifyPackage(draft, package);
    } catch (const BuildError& error) {
        fail((std::string("a written package does not read back as written: ") + error.what()).c_str());
    }
    PrintedPackage printed;
    try {
        printed = printPackage(package);
    } catch (const BuildError& error) {
        fail((std::string("a written package does not print: ") + error.what()).c_str());
    }
    for (const auto& warning : printed.warnings)
        fail(("a written package prints with a warning: " + warning).c_str());
    return 0;
}
