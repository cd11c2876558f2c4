// The table of parameter lines and required result variables.

#include "engine/script/command_signatures.h"

#include <algorithm>

#include "engine/script/engine_variables.h"
#include "engine/script/statement.h"

namespace pellion {

namespace {

using enum ResultForm;

// A result that "may be empty" in its command's description (the parts of
// "Parse String", the answer of "MessageBox", the result of "Mathematics")
// and the variable of "Set Variable", which stores nothing when empty, are
// not required.
constexpr CommandSignature signatures[] = {
    // The statement loop's own statements (control flow, labels, includes)
    // and the names that do nothing.
    {u"If", 4, 0, none},
    {u"Else If", 4, 0, none},
    {u"Else", 0, 0, none},
    {u"End", 0, 0, none},
    {u"While", 4, 0, none},
    {u"Wend", 0, 0, none},
    {u"Repeat", 0, 0, none},
    {u"Until", 4, 0, none},
    {u"For Each", 3, 0, none},
    {u"Next", 0, 0, none},
    {u"Break", 0, 0, none},
    {u"Continue", 0, 0, none},
    {u"Label", 1, 0, none},
    {u"GoTo Label", 1, 0, none},
    {u"Wizard Loop", 0, 0, none},
    {u"Return from Include Script", 1, 0, none},
    {u"Comment", 0, 0, none},
    {u"Ignore", 0, 0, none},
    {u"Code Folding Region", 0, 0, none},
    {u"Compiler Variable End", 0, 0, none},
    // Conditions and expressions.
    {u"Evaluate Expression", 2, 2, name},
    {u"Mathematics", 4, 0, none},
    // Strings and paths.
    {u"Set Variable", 2, 0, none},
    {u"Localization Variable", 2, 1, nameOrReference},
    {u"Parse String", 7, 0, none},
    {u"Replace String", 5, 1, nameOrReference},
    {u"Convert Case", 2, 1, name},
    {u"Set 64 Bit Mode", 3, 0, none},
    {u"Extract Path", 2, 1, name},
    {u"Convert Path", 2, 1, name},
    {u"Get Temporary File", 1, 1, nameOrReference},
    // Registry.
    {u"Read Registry", 4, 1, nameBeforeBar},
    {u"Check Registry", 4, 1, nameBeforeBar},
    {u"Find All Registry", 4, 1, nameBeforeBar},
    {u"Delete Registry", 4, 0, none},
    // Messages.
    {u"MessageBox", 5, 0, none},
    {u"MessageBalloon", 4, 0, none},
    {u"System Tray", 4, 0, none},
    // Ending the setup.
    {u"Terminate Install", 0, 0, none},
    {u"Terminate with Exit Code", 1, 0, none},
    {u"Reboot Computer", 0, 0, none},
    {u"Reboot and Resume", 0, 0, none},
    {u"Reboot and Login", 0, 0, none},
    {u"Terminate Program", 2, 0, none},
    // Components and feature selections.
    {u"Define Component", 3, 0, none},
    {u"Set Component State", 2, 0, none},
    {u"Get Component State", 2, 2, name},
    {u"Set Component Space", 2, 0, none},
    {u"Get Component Space", 2, 2, name},
    {u"Set Component Choice", 2, 0, none},
    {u"Set Component Visibility", 2, 0, none},
    {u"Delete Component", 1, 0, none},
    {u"Save Feature Selections", 1, 0, none},
    {u"Load Feature Selections", 1, 0, none},
    // Installation statements, recorded for "Apply Changes" or carried out
    // at once by the native engine.
    {u"Write Registry", 7, 0, none},
    {u"Install Files", 12, 0, none},
    {u"Create Folder", 1, 0, none},
    {u"Install Assembly", 3, 0, none},
    {u"Install Service", 15, 0, none},
    {u"Control Service", 5, 0, none},
    {u"Delete Files", 2, 0, none},
    {u"Set Environment", 6, 0, none},
    {u"Edit INI File", 6, 0, none},
    {u"Create ODBC DSN", 4, 0, none},
    {u"Copy/Move Local Files", 6, 0, none},
    {u"Create Shortcut", 9, 0, none},
    {u"Create File Type", 7, 0, none},
    {u"Install ODBC Driver", 6, 0, none},
    {u"Apply Changes", 4, 0, none},
};

}  // namespace

std::span<const CommandSignature> commandSignatures()
{
    return signatures;
}

const CommandSignature* findCommandSignature(std::u16string_view commandName)
{
    const auto found = std::find_if(std::begin(signatures), std::end(signatures),
                                    [&](const CommandSignature& s) { return s.name == commandName; });
    return found == std::end(signatures) ? nullptr : found;
}

std::u16string requiredResultName(const CommandSignature& signature, const StatementView& statement)
{
    if (signature.resultParameter == 0)
        return {};
    const std::u16string& text = statement.param(signature.resultParameter);
    switch (signature.resultForm) {
    case none:
        return {};
    case name:
        return text;
    case nameOrReference:
        return NameOrReference(text);
    case nameBeforeBar:
        return text.substr(0, text.find(u'|'));
    }
    return {};
}

}  // namespace pellion
