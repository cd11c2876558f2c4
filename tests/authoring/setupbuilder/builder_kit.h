// Shared helpers of the setupbuilder tests: compiling script text held in
// memory, with included scripts and payload files from maps instead of files.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/package_draft.h"
#include "authoring/setupbuilder/package_writer.h"
#include "authoring/setupbuilder/payload.h"
#include "authoring/setupbuilder/script_expansion.h"
#include "authoring/setupbuilder/script_source.h"
#include "common/text.h"

namespace pellion::authoring::testing {

using ScriptFiles = std::map<std::string, std::string>;

// Payload files by their path below the source folder ("/" between folders)
// and their sizes.
using PayloadFiles = std::map<std::string, int64_t>;

// Lists the payload map the way the source folder is listed: a path names a
// file, or a folder holding every file whose path continues it, in name order.
inline PayloadLister payloadListerOf(const PayloadFiles& payload)
{
    return [payload](std::u16string_view relative) {
        const std::string path = toUtf8(relative);
        std::vector<FoundFile> found;
        for (const auto& [name, size] : payload) {
            std::string below;
            if (name == path)
                below = name.substr(name.rfind('/') + 1);
            else if (path.empty() || name.rfind(path + "/", 0) == 0)
                below = name.substr(path.empty() ? 0 : path.size() + 1);
            else
                continue;
            const size_t slash = below.rfind('/');
            std::string subfolder = slash == std::string::npos ? "" : below.substr(0, slash + 1);
            std::replace(subfolder.begin(), subfolder.end(), '/', '\\');
            found.push_back({toUtf16(subfolder), toUtf16(below.substr(slash + 1)), size, {}});
        }
        if (found.empty())
            throw BuildError("there is no such file or folder");
        return found;
    };
}

inline PackageDraft draftOf(const std::string& main, const ScriptFiles& files = {}, const PayloadFiles& payload = {})
{
    const SourceScript script = parseScriptSource(main, u"setup.pls");
    const ScriptLoader loader = [&files](std::u16string_view file) {
        const auto found = files.find(toUtf8(file));
        if (found == files.end())
            throw BuildError("no script " + toUtf8(file));
        return LoadedScript{found->first, found->second};
    };
    return expandScript(script, u"setup.pls", loader, payloadListerOf(payload));
}

inline std::string packageOf(const std::string& main, const ScriptFiles& files = {}, const PayloadFiles& payload = {})
{
    const PackageDraft draft = draftOf(main, files, payload);
    std::string text = writePackage(draft);
    verifyPackage(draft, text);
    return text;
}

}  // namespace pellion::authoring::testing
