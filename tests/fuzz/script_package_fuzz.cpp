// The script package reader over untrusted bytes: the package text found
// after a PE image (or the bytes themselves when they hold none), its 28
// sections, and every lookup the interpreter makes over them. Besides the
// sanitizers it checks what the reader promises for any input: an appendix
// lies inside the file, a failure names a section and a line, and a loaded
// package reads the same from just the bytes it reports having read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/startup/package_appendix.h"
#include "engine/startup/script_package.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using namespace pellion;
using fuzz::require;

void lookEverywhere(const TScriptPackage& package)
{
    // One number past the end too: the program counter may run off the end.
    for (size_t i = 0; i <= package.statementCount(); ++i) {
        (void)package.statementName(i);
        (void)package.statementDisabled(i);
        (void)package.statementMediaFolder(i);
        (void)package.sourceLocation(i);
        (void)package.includeLevel(i);
        (void)package.commandHeaderOf(i);
        for (int k = -1; k <= 3; ++k)
            (void)package.param(i, k);
    }
    for (const auto& [name, value] : package.compilerVariablePairs())
        require(package.compilerVariable(name).has_value(), "a listed compiler variable is found by its name");
    for (size_t i = 0; i < package.webMediaPasswords.size(); i += 2)
        (void)package.webMediaPassword(package.webMediaPasswords[i]);
    for (size_t i = 0; i < package.componentSizes.size(); i += 2)
        (void)package.componentSize(package.componentSizes[i]);
    for (const auto& line : package.offlineFiles.lines())
        require(package.offlineFiles.indexOf(line).has_value(), "every line of a hashed list is found");
}

void requireSameLists(const THashedStringList& a, const THashedStringList& b)
{
    require(a.lines() == b.lines(), "the package reads the same from the bytes it read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string_view text = bytes;
    if (const auto appendix = appendixOf(bytes)) {
        const bool atTheEnd = appendix->data() >= bytes.data()
            && appendix->data() + appendix->size() == bytes.data() + bytes.size();
        require(appendix->empty() || atTheEnd, "an appendix is the end of the file");
        text = *appendix;
    }

    size_t bytesRead = 0;
    TScriptPackage package;
    try {
        package = LoadScriptPackage(text, &bytesRead);
    } catch (const TScriptPackageError& error) {
        require(error.section() >= 1 && error.section() <= 28, "a load failure names one of the 28 sections");
        require(error.line() >= 1, "a load failure names a line");
        require(!error.text().empty(), "a load failure says what went wrong");
        return 0;
    }
    require(bytesRead <= text.size(), "no more bytes read than there are");
    lookEverywhere(package);

    // Whatever follows the 28th section is never looked at.
    size_t againRead = 0;
    const TScriptPackage again = LoadScriptPackage(text.substr(0, bytesRead), &againRead);
    require(againRead == bytesRead, "the package reads the same from the bytes it read");
    requireSameLists(again.statementNames, package.statementNames);
    requireSameLists(again.statementIds, package.statementIds);
    requireSameLists(again.includeLevels, package.includeLevels);
    require(again.payloadSize == package.payloadSize && again.codePage == package.codePage,
            "the package reads the same from the bytes it read");
    return 0;
}
