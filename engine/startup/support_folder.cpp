// Support folder numbering through std::filesystem (wide paths on Windows), so
// the same code runs in the host tests; removal through the shared recursive
// delete, which clears read-only files and never follows a planted link.

#include "engine/startup/support_folder.h"

#include <filesystem>
#include <system_error>

#include "common/folder_tree.h"
#include "common/numbers.h"

namespace pellion {

namespace fs = std::filesystem;

namespace {

// Far more than any number of leftovers; keeps a broken temporary folder from
// turning into an endless loop.
constexpr int highestNumber = 100000;

}  // namespace

std::u16string createSupportFolder(const std::u16string& tempDir)
{
    const char16_t separator = (!tempDir.empty() && tempDir.back() == u'/') ? u'/' : u'\\';
    for (int n = 1; n <= highestNumber; ++n) {
        const std::u16string folder = tempDir + u"oxa" + formatInt(n);
        std::error_code error;
        if (fs::exists(fs::path(folder), error))
            continue;
        // create_directory answers false when another run took the name in the
        // meantime; then the next number is ours to try.
        if (fs::create_directory(fs::path(folder), error))
            return folder + separator;
        if (!fs::exists(fs::path(folder), error))
            return {};
    }
    return {};
}

bool removeSupportFolder(const std::u16string& supportDir)
{
    if (supportDir.find_first_not_of(u"\\/") == std::u16string::npos)
        return false;
    // A file another program still has open can go a moment later.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (removeFolderTree(supportDir))
            return true;
    return false;
}

}  // namespace pellion
