// Parameter conventions of the command handlers.

#include "engine/script/statement.h"

#include <algorithm>
#include <cassert>

#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/script/command_signatures.h"
#include "engine/script/engine_variables.h"
#include "engine/script/script_environment.h"
#include "engine/script/script_error.h"

namespace pellion {

Statement::Statement(ScriptEnvironment& environment, ScriptControl& control, size_t index)
    : StatementView(environment.package, index), environment_(environment), control_(control)
{
}

// Plug-in commands always pass, and so does a command missing from the signature table; otherwise
// k must not exceed parameterLines, so with parameterLines 3 a read of parameter 4 fails.
bool Statement::readsWithinSignature(int k) const
{
    const auto& plugins = package().pluginCommands;
    if (std::find(plugins.begin(), plugins.end(), name()) != plugins.end())
        return true;  // the plug-in path reads its own parameters
    const CommandSignature* signature = findCommandSignature(name());
    return !signature || k <= signature->parameterLines;
}

EngineVariables& Statement::variables() const
{
    return environment_.variables;
}

const std::u16string& Statement::raw(int k) const
{
    // The empty cases return a reference, so the empty text they refer to must outlive every call;
    // a function-local static does.
    static const std::u16string none;
    // The authoring tool writes as many lines as the table of signatures says;
    // a handler that reads further would take the next block's id.
    assert(readsWithinSignature(k));
    const std::u16string& statementId = id();
    // Parameters count from 1, so k of 0 or below reads empty, as does a statement without an id.
    if (statementId.empty() || k < 1)
        return none;
    for (const THashedStringList& list : package().parameterLists) {
        const auto at = list.indexOf(statementId);
        if (!at)
            continue;
        const size_t line = *at + static_cast<size_t>(k);
        // Reading past the list's end raises ScriptError naming the line asked for, rather than
        // returning empty.
        if (line >= list.size())
            throw ScriptError(u"List index out of bounds (" + formatInt(static_cast<int64_t>(line)) + u")");
        return list.line(line);
    }
    // No list holds this id, so the statement has no block and every parameter reads empty.
    return none;
}

std::u16string Statement::expanded(int k) const
{
    return variables().ExpandText(raw(k));
}

std::u16string Statement::pathExpanded(int k) const
{
    return collapseDoubledBackslashes(expanded(k));
}

std::u16string Statement::translated(int k, int ordinal) const
{
    return environment_.extensions.translate(environment_, id(), ordinal, raw(k));
}

std::u16string Statement::translatedExpanded(int k, int ordinal) const
{
    // Translation runs on the raw text first, so references that the translation brings in are
    // expanded too.
    return variables().ExpandText(translated(k, ordinal));
}

std::u16string Statement::nameOrReference(int k) const
{
    return NameOrReference(raw(k));
}

void Statement::createResult(std::u16string_view variable) const
{
    // An existing variable keeps its value. A new one is stored upper-cased and empty under this
    // command's action context.
    if (!variable.empty() && !variables().VariableExists(variable))
        variables().SetVariable(upperCase(variable), u"", actionContext());
}

std::u16string Statement::resultName(int k) const
{
    // The name is returned as written; only the variable it creates is upper-cased.
    std::u16string name = raw(k);
    createResult(name);
    return name;
}

std::u16string Statement::resultNameOrReference(int k) const
{
    std::u16string name = nameOrReference(k);
    createResult(name);
    return name;
}

bool Statement::flag(int k) const
{
    return isTrue(raw(k));
}

int64_t Statement::number(int k) const
{
    const std::u16string& text = raw(k);
    const auto value = parseInt64(text);
    if (!value)
        throw notAnInteger(text);
    return *value;
}

int64_t Statement::expandedNumber(int k) const
{
    // Expansion comes first, so a parameter "$COUNT$" parses as that variable's value; text that
    // is not a decimal integer after expansion raises the same error as number.
    const std::u16string text = expanded(k);
    const auto value = parseInt64(text);
    if (!value)
        throw notAnInteger(text);
    return *value;
}

void Statement::store(std::u16string_view variable, std::u16string_view value) const
{
    if (!variable.empty())
        variables().AssignVariable(variable, value, actionContext());
}

std::u16string collapseDoubledBackslashes(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        // Only the second unit of each pair is skipped, so a run of four backslashes gives two and
        // a run of three also gives two.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\\')
            ++i;
    }
    // The loop turned the leading "\\" of "\\server" into "\"; putting one backslash back restores
    // "\\server".
    if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\')
        out.insert(out.begin(), u'\\');
    return out;
}

}  // namespace pellion
