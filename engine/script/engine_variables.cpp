// Assignment rules, reference forms and compiler-variable substitution.

#include "engine/script/engine_variables.h"

#include <algorithm>

#include "common/letter_case.h"

namespace pellion {

namespace {

// True when value is exactly "$" + name + "$", with the name compared ignoring letter case: for
// name "Path", "$PATH$" matches, while "$PATH$x" fails on its size.
bool isOwnReference(std::u16string_view name, std::u16string_view value)
{
    return value.size() == name.size() + 2 && value.front() == u'$' && value.back() == u'$'
        && equalsNoCase(value.substr(1, name.size()), name);
}

// Every occurrence of pattern (letter case ignored) replaced, left to right,
// the scan continuing after each inserted value, as long as the result stays
// within maxLength; the occurrences after one that would pass it stay as written.
std::u16string replaceAllNoCase(const std::u16string& text, std::u16string_view pattern, std::u16string_view value,
                                size_t maxLength)
{
    // Occurrences are found in upper-case copies, but the pieces appended come from text and value
    // as given.
    const std::u16string upperText = upperCase(text);
    const std::u16string upperPattern = upperCase(pattern);
    std::u16string out;
    size_t from = 0;
    // The length the result would have after the replacements so far; for "x#A#" with value "yy"
    // one replacement makes it 3, so with maxLength 2 it stops and text comes back unchanged.
    size_t resultLength = text.size();
    for (;;) {
        const size_t at = upperText.find(upperPattern, from);
        if (at == std::u16string::npos)
            break;
        resultLength = resultLength - upperPattern.size() + value.size();
        if (resultLength > maxLength)
            break;
        out.append(text, from, at - from);
        out.append(value);
        // The scan goes on in the original text after the occurrence, so a value holding the
        // pattern is not replaced again in this call; that is left to the next round.
        from = at + upperPattern.size();
    }
    // from is still 0 only when nothing was replaced.
    if (from == 0)
        return text;
    out.append(text, from, std::u16string::npos);
    return out;
}

}  // namespace

bool isTrue(std::u16string_view text)
{
    return equalsAsciiNoCase(text, u"TRUE") || text == u"-1";
}

std::u16string ReferenceName(std::u16string_view text)
{
    if (text.size() < 2 || text.front() != u'$')
        return {};
    // "$A$" gives "A"; "$A$B$" gives nothing, because its second "$" is not the last character;
    // "$$" gives the empty name.
    if (text.find(u'$', 1) != text.size() - 1)
        return {};
    return std::u16string(text.substr(1, text.size() - 2));
}

std::u16string NameOrReference(std::u16string_view text)
{
    std::u16string name = ReferenceName(text);
    // An empty name falls back to the whole text, so "$$" stays "$$".
    return name.empty() ? std::u16string(text) : name;
}

size_t compilerExpansionLimit(std::u16string_view text)
{
    // For a 100-character text the bound is max(65536, 400) = 65536; for 20000 characters it is
    // 80000; Expand's bound caps both.
    constexpr size_t floor = size_t(1) << 16;
    return std::min(TVariableManager::maxExpandedLength, std::max(floor, text.size() * 4));
}

std::u16string ExpandCompilerVariables(std::u16string_view source,
                                       const std::vector<std::pair<std::u16string, std::u16string>>& compilerVariables)
{
    std::u16string text(source);
    // Taken from the source once, so every round shares one bound however much the text grows.
    const size_t limit = compilerExpansionLimit(source);
    for (int round = 0; round < maxCompilerRounds; ++round) {
        if (text.find(u'#') == std::u16string::npos)
            return text;
        std::u16string next = text;
        for (const auto& [name, value] : compilerVariables)
            if (!name.empty())  // "##" is no reference: it would match every pair of signs
                next = replaceAllNoCase(next, u"#" + name + u"#", value, limit);
        // A round that changed nothing ends the loop, so an unknown "#X#" costs one round, not 64.
        if (next == text)
            return text;
        text = std::move(next);
    }
    return text;
}

void EngineVariables::DeleteVariable(std::u16string_view name)
{
    // An empty or unknown name does nothing.
    if (!name.empty() && store_.Exists(name))
        store_.Remove(name);
}

bool EngineVariables::protectedFromCommandLine(std::u16string_view name, std::u16string_view context) const
{
    // Protection exists only in silent runs, and the inject context always passes; the name is
    // upper-cased once for the loop.
    if (!settings_.silent || context == injectOverrideContext)
        return false;
    const std::u16string upper = upperCase(name);
    for (const auto& [commandLineName, value] : settings_.commandLineVariables)
        if (equalsNoCase(commandLineName, upper))
            return true;
    return false;
}

void EngineVariables::SetVariable(std::u16string_view name, std::u16string_view value, std::u16string_view context)
{
    if (name.empty())
        return;
    // The own reference is cleared before either path; an existing variable goes through
    // AssignVariable, so command-line protection applies, but a new one is added with no check.
    if (isOwnReference(name, value))
        value = {};
    if (store_.Exists(name))
        AssignVariable(name, value, context);
    else
        store_.Add(name, value);
}

void EngineVariables::AssignVariable(std::u16string_view name, std::u16string_view value, std::u16string_view context)
{
    if (name.empty() || protectedFromCommandLine(name, context))
        return;
    // Checked again because AssignVariable is also called directly.
    if (isOwnReference(name, value))
        value = {};
    // Stores whether or not the variable exists yet: what SetVariable would do
    // for a missing one, without the two calling each other.
    store_.SetItem(name, value);
}

std::u16string EngineVariables::ReferencedValue(std::u16string_view text) const
{
    std::u16string name = NameOrReference(text);
    if (const auto value = store_.Find(name))
        return ExpandText(*value);
    // "$QUAVNX$" marks a missing variable; ReferencedValueOrEmpty does the same lookup but returns
    // empty.
    return u"$QUAVNX$";
}

std::u16string EngineVariables::ReferencedValueOrEmpty(std::u16string_view text) const
{
    std::u16string name = NameOrReference(text);
    if (const auto value = store_.Find(name))
        return ExpandText(*value);
    return {};
}

}  // namespace pellion
