// Deriving command header ids and handing them out in statement order, so the
// same statements always get the same headers.

#include "authoring/setupbuilder/command_headers.h"

#include <algorithm>
#include <set>

#include "authoring/setupbuilder/statement_ids.h"
#include "common/letter_case.h"
#include "common/text.h"

namespace pellion::authoring {

namespace {

constexpr std::u16string_view fileStatements[] = {
    u"Install Files", u"Install Assembly", u"Install Service", u"Install ODBC Driver",
};

// The Windows Installer mode switches each of these on through its header;
// the native engine records them as actions.
constexpr std::u16string_view otherInstallationStatements[] = {
    u"Write Registry", u"Create Folder", u"Create Shortcut", u"Advertised Shortcut", u"Create File Type",
    u"Advertised File Type", u"Copy/Move Local Files", u"Delete Files", u"Edit INI File", u"Set Environment",
    u"Create ODBC DSN", u"Control Service",
};

// Compares each array entry exactly, letter case included; N is deduced from the array, so the
// lists can grow without other changes.
template <size_t N>
bool listed(const std::u16string_view (&names)[N], std::u16string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

bool isFileStatement(std::u16string_view name)
{
    return listed(fileStatements, name);
}

bool isInstallationStatement(std::u16string_view name)
{
    return isFileStatement(name) || listed(otherInstallationStatements, name);
}

// Writes the hex digits most significant first. The do-while makes 0 give "0" rather than empty
// text, and isUsableHeaderId refuses "0". Example: 0x1A2B gives "1A2B"; 0x12345 gives "12345", all
// digits, so the next attempt is tried.
std::u16string headerIdCandidate(std::u16string_view statementId, uint32_t attempt)
{
    uint32_t number = derivedNumber("command header", {upperCase(statementId), fromAscii(std::to_string(attempt))});
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    std::u16string id;
    do {
        id.insert(id.begin(), hex[number & 0xF]);
        number >>= 4;
    } while (number != 0);
    return id;
}

// Lower-case "a" to "f" are refused like any other non-digit.
bool isUsableHeaderId(std::u16string_view text)
{
    if (text.empty() || text.size() > 8 || text.front() == u'0')
        return false;
    bool letter = false;
    for (const char16_t c : text) {
        if (c >= u'A' && c <= u'F')
            letter = true;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return letter;
}

// Clears every statement's header first, so a statement that is no longer an installation
// statement, or is now served by a plug-in, loses an old header. Headers come from one shared set
// in statement order: an earlier statement keeps a candidate, and a later statement with the same
// candidate moves on to its next attempt.
void assignCommandHeaders(PackageDraft& draft)
{
    const auto& plugins = draft.header.pluginCommands;
    std::set<std::u16string> taken;
    for (auto& statement : draft.statements) {
        statement.commandHeader.clear();
        if (!isInstallationStatement(statement.name) ||
            std::find(plugins.begin(), plugins.end(), statement.name) != plugins.end())
            continue;
        for (uint32_t attempt = 0;; ++attempt) {
            std::u16string candidate = headerIdCandidate(statement.id, attempt);
            if (isUsableHeaderId(candidate) && taken.insert(candidate).second) {
                statement.commandHeader = std::move(candidate);
                break;
            }
        }
    }
}

}  // namespace pellion::authoring
