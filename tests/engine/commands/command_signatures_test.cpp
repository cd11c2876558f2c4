// The table of command signatures against the real command families: every
// command the engine registers is in it, and validation refuses a command
// whose result variable must be named but is empty.

#include <gtest/gtest.h>

#include <algorithm>

#include "command_fixture.h"
#include "common/text.h"
#include "engine/script/command_signatures.h"
#include "engine/script/statement_names.h"
#include "engine/script/validation.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

TEST(CommandSignatures, EveryRegisteredCommandAndLoopStatementHasOne)
{
    // Running an empty script still gives access to every registered command family.
    CommandRun run{ScriptBuilder{}};
    std::vector<std::u16string> names = run.script.commands.names();
    names.erase(std::remove(names.begin(), names.end(), u"Record"), names.end());  // the fixture's own stand-in
    // The lower bound keeps an empty or truncated registry from passing the loop below with
    // nothing to check.
    ASSERT_GT(names.size(), 30u);
    namespace s = statements;
    // Control-flow and loop statements are not registered commands, but they still need
    // signatures, so they are added by name.
    for (const char16_t* loopStatement : {s::If, s::ElseIf, s::Else, s::End, s::While, s::Wend, s::Repeat, s::Until,
                                          s::ForEach, s::Next, s::Break, s::Continue, s::Label, s::GoToLabel,
                                          s::WizardLoop, s::ReturnFromInclude, s::Comment, s::Ignore})
        names.emplace_back(loopStatement);
    for (const auto& name : names)
        EXPECT_NE(findCommandSignature(name), nullptr) << toUtf8(name) << " has no signature";
}

TEST(CommandSignatures, TheResultNameOfEachFormIsReadAsItsCommandReadsIt)
{
    CommandRun run{ScriptBuilder{}};
    struct Case {
        const char* command;
        std::vector<std::string> parameters;
        bool accepted;
    };
    // The registry key parameters follow the target, which is written as a variable name, then
    // "|", then an optional computer.
    const std::vector<std::string> key = {"2", "SOFTWARE\\Brennic", ""};
    // Cases built here are rejected by default; only the named form below is switched to accepted.
    auto registry = [&key](const char* command, const std::string& target) {
        std::vector<std::string> parameters{target};
        parameters.insert(parameters.end(), key.begin(), key.end());
        return Case{command, parameters, false};
    };
    std::vector<Case> cases = {
        {"Evaluate Expression", {"\"1\" = \"1\"", ""}, false},
        {"Evaluate Expression", {"\"1\" = \"1\"", "R"}, true},
        {"Localization Variable", {"", "text"}, false},
        {"Localization Variable", {"$GREETING$", "text"}, true},
        {"Replace String", {"", "a", "b", "FALSE", "TRUE"}, false},
        {"Replace String", {"$TEXT$", "a", "b", "FALSE", "TRUE"}, true},
        {"Convert Case", {"", "TRUE"}, false},
        {"Convert Case", {"TEXT", "TRUE"}, true},
        {"Extract Path", {"", "4"}, false},
        {"Extract Path", {"TARGETDIR", "4"}, true},
        {"Convert Path", {"", "FALSE"}, false},
        {"Convert Path", {"TARGETDIR", "FALSE"}, true},
        {"Get Temporary File", {""}, false},
        {"Get Temporary File", {"$TEMPORARY$"}, true},
        {"Get Component State", {"Help", ""}, false},
        {"Get Component State", {"Help", "HELPSELECTED"}, true},
        {"Get Component Space", {"", ""}, false},
        {"Get Component Space", {"", "SPACE"}, true},
        // Results that may be empty: nothing is stored then.
        {"Set Variable", {"", "value"}, true},
        {"Parse String", {"a=b", "=", "", "", "0", "FALSE", "FALSE"}, true},
        {"Mathematics", {"1", "2", "13", ""}, true},
        {"MessageBox", {"Title", "Text", "0", "1", ""}, true},
    };
    // Each registry command rejects an empty target and a target with only a computer after "|",
    // and accepts "USERNAME|".
    for (const char* command : {"Read Registry", "Check Registry", "Find All Registry"}) {
        cases.push_back(registry(command, ""));
        cases.push_back(registry(command, "|SERVER"));  // a computer, but no variable before the "|"
        Case named = registry(command, "USERNAME|");
        named.accepted = true;
        cases.push_back(named);
    }
    for (const Case& c : cases) {
        ScriptBuilder builder;
        builder.add(c.command, c.parameters);
        const TScriptPackage package = builder.package();
        // Validation checks each single-statement package against the registered commands, and the
        // failure reason is printed if a case goes the wrong way.
        const ValidationResult result = ValidateScript(package, run.script.commands);
        EXPECT_EQ(result.ok, c.accepted) << c.command << " " << (c.parameters.empty() ? "" : c.parameters[0]) << ": "
                                         << result.reason;
    }
}

TEST(CommandSignatures, AnEmptyResultNameEndsTheRunBeforeAnyStatement)
{
    ScriptBuilder script;
    // "Record" comes first, so an empty record proves that validation rejects the whole script
    // before any statement runs.
    script.add("Record", {"ran"}).add("Get Component State", {"Help", ""});
    CommandRun run(script);
    run.run();
    EXPECT_TRUE(run.script.recorded.empty());
    // The test fixes 314 as the exit code for a script that fails validation.
    EXPECT_EQ(run.script.settings.exitCode, 314);
}

}  // namespace
