// Whole runs of the string commands: "Set Variable" and its special
// variables, translated parameters, "Localization Variable", "Parse String",
// "Replace String", "Convert Case" and "Set 64 Bit Mode".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "command_fixture.h"
#include "common/text.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

// A name ending in the marker plus the exact word TRUE is stored under the part before the marker
// and remembered. With "true" in lower case the value is stored but not remembered. The lower-case
// md5checksum line overwrites the same variable, and the remembered list still holds that name
// just once. $COMPANY$ is stored and remembered without its dollar signs.
TEST(SetVariableRemembering, OnlyTheExactFlagWordTrueRemembers)
{
    ScriptBuilder script;
    script.add("Set Variable", {"MD5CHECKSUM$QUAV$QUAV$TRUE", "abc"})
        .add("Set Variable", {"USERNAME$QUAV$QUAV$true", "ada"})
        .add("Set Variable", {"md5checksum$QUAV$QUAV$TRUE", "again"})
        .add("Set Variable", {"$COMPANY$$QUAV$QUAV$TRUE", "Brennic"});
    CommandRun run(script);
    run.run();
    EXPECT_EQ(run.variable(u"MD5CHECKSUM"), u"again");
    EXPECT_EQ(run.variable(u"USERNAME"), u"ada");
    EXPECT_EQ(run.variable(u"COMPANY"), u"Brennic");
    EXPECT_EQ(run.services.rememberedVariables, (std::vector<std::u16string>{u"MD5CHECKSUM", u"COMPANY"}));
}

// Every variable a run leaves, name by name in sorted order, with its value.
std::vector<std::pair<std::u16string, std::u16string>> storeAfter(const ScriptBuilder& script)
{
    CommandRun run(script);
    run.run();
    std::vector<std::u16string> list;
    // ListPairs fills one flat list that alternates name and value, so the loop takes its entries
    // two at a time. The i + 1 bound drops a trailing name that has no value.
    run.script.store.ListPairs(list);
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        pairs.emplace_back(list[i], list[i + 1]);
    // Sorting by name, then by value, makes the result independent of the store's own order, so
    // the pairs from two separate runs can be compared with ==.
    std::sort(pairs.begin(), pairs.end());
    // Each run has a support folder and a trace file of its own; the rest is
    // the same run after run.
    const std::u16string supportFolder = toUtf16(run.folder.substr(0, run.folder.size() - 1));
    const std::u16string traceFile = toUtf16(run.script.traceFile);
    // The support folder is run.folder without its last character. Any value that merely contains
    // it is replaced, while the trace file must match the whole value.
    for (auto& [name, value] : pairs) {
        if (value.find(supportFolder) != std::u16string::npos)
            value = u"<support folder>";
        if (value == traceFile)
            value = u"<trace file>";
    }
    return pairs;
}

// Setting SELF to "$SELF$" expands before SELF exists, so SELF is created with an empty value. An
// empty name stores nothing and raises no error. The name $COPY$ is stored as COPY, and
// "[$PREREQ$]" expands to "[FALSE]".
TEST(SetVariableStores, SelfReferenceEmptyNameAndExpansion)
{
    ScriptBuilder script;
    script.add("Set Variable", {"PREREQ", "FALSE"})
        .add("Set Variable", {"SELF", "$SELF$"})
        .add("Set Variable", {"", "nothing"})
        .add("Set Variable", {"$COPY$", "[$PREREQ$]"});
    CommandRun run(script);
    run.run();
    EXPECT_EQ(run.variable(u"PREREQ"), u"FALSE");
    EXPECT_TRUE(run.script.store.Exists(u"SELF"));
    EXPECT_EQ(run.variable(u"SELF"), u"");
    EXPECT_FALSE(run.script.store.Exists(u""));
    EXPECT_EQ(run.variable(u"COPY"), u"[FALSE]");
    EXPECT_TRUE(run.script.host.errors.empty());
}

TEST(SetVariableStores, AnEmptyNameLeavesTheStoreAsItWas)
{
    // Cutting off the remember marker can leave an empty name too.
    ScriptBuilder without;
    without.add("Set Variable", {"PREREQ", "FALSE"});
    ScriptBuilder with;
    with.add("Set Variable", {"PREREQ", "FALSE"})
        .add("Set Variable", {"", "nothing"})
        .add("Set Variable", {"$QUAV$QUAV$TRUE", "nothing"});
    const auto expected = storeAfter(without);
    // A non-empty expectation keeps the comparison below from passing on two empty stores.
    ASSERT_FALSE(expected.empty());
    // The whole store is compared, built-in variables included, so any entry left by the two
    // empty-name lines would show as a difference.
    EXPECT_EQ(storeAfter(with), expected);
}

// Setting abort to TRUE makes $QUAV_IsCancelled$ read TRUE on the very next command. QUAV_TIMEOUT
// is read as a whole number of seconds.
TEST(SetVariableSpecialNames, AbortAlsoSetsTheCancelRequestAndTimeoutReadsSeconds)
{
    ScriptBuilder script;
    script.add("Set Variable", {"abort", "TRUE"})
        .add("Record", {"$QUAV_IsCancelled$"})
        .add("Set Variable", {"QUAV_TIMEOUT", "45"});
    CommandRun run(script);
    run.run();
    EXPECT_EQ(joined(run.script.recorded), "TRUE");
    EXPECT_EQ(run.services.downloadTimeoutSeconds, 45);

    ScriptBuilder notANumber;
    notANumber.add("Set Variable", {"QUAV_TIMEOUT", "soon"});
    CommandRun second(notANumber);
    // Starting from 99 shows that a value which is not a number resets the timeout to 10 instead
    // of leaving the old value in place.
    second.services.downloadTimeoutSeconds = 99;
    second.run();
    EXPECT_EQ(second.services.downloadTimeoutSeconds, 10);
}

TEST(SetVariableSpecialNames, ProgressRefreshesTheDisplayAndANonNumberEndsTheRun)
{
    ScriptBuilder script;
    script.add("Set Variable", {"PROGRESS", "40"})
        .add("Set Variable", {"PROGRESSTEXT", "Copying"})
        .add("Set Variable", {"PROGRESS", "half"})
        .add("Record", {"never"});
    CommandRun run(script);
    run.run();
    // There are two refreshes, one for each accepted assignment; the rejected "half" adds none.
    // The second refresh, from PROGRESSTEXT, keeps the 40 set before it.
    ASSERT_EQ(run.progress.refreshes.size(), 2u);
    EXPECT_EQ(run.progress.refreshes[1], (std::pair<std::u16string, int64_t>{u"Copying", 40}));
    EXPECT_TRUE(run.script.recorded.empty());
    ASSERT_EQ(run.script.host.errors.size(), 1u);
    EXPECT_NE(run.script.host.errors[0].find(u"'half' is not a valid integer value"), std::u16string::npos);
}

TEST(SetVariableNativeLogging, ABaseIsAcceptedWhenAllOrNoneOfItsFilesExist)
{
    // The log bases are the support folder's, known only once the fixture exists.
    CommandRun run(ScriptBuilder{});
    // A base is a path prefix, and its log files are the base plus each suffix checked below.
    const std::string base = run.folder + "setup";
    const std::string partial = run.folder + "partial";
    { std::ofstream(partial + ".native.data.log"); }
    // partial already has one of the four files, so it is only partly present and is refused.
    ScriptBuilder script;
    script.add("Set Variable", {"NATIVE_LOGGING", base})
        .add("Record", {"$NATIVE_LOGGING$"})
        .add("Set Variable", {"NATIVE_LOGGING", base})     // unchanged: nothing written out
        .add("Set Variable", {"NATIVE_LOGGING", partial})  // some files exist: refused
        .add("Record", {"[$NATIVE_LOGGING$]"})
        .add("Set Variable", {"NATIVE_LOGGING", base})
        .add("Set Variable", {"NATIVE_LOGGING", "FALSE"})
        .add("Set Variable", {"NATIVE_LOGGING", "nofolder"})
        .add("Record", {"[$NATIVE_LOGGING$]"});
    // Replacing only the package keeps this run's folder, so both bases point into the folder the
    // run actually uses.
    run.script.package = script.package();
    run.run();
    // After the refused partial base the variable reads empty. After "FALSE" followed by
    // "nofolder" it reads empty again.
    EXPECT_EQ(joined(run.script.recorded), base + " [] []");
    for (const char* suffix : {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"})
        EXPECT_TRUE(std::filesystem::exists(base + suffix)) << suffix;
    // The refused base gets none of the files that the accepted base received.
    EXPECT_FALSE(std::filesystem::exists(partial + ".native.elements.log"));
    // Held records go out when a base is accepted (twice) and when the value
    // is emptied; not for "FALSE", a refused base or an unchanged value.
    EXPECT_EQ(run.logRecords.writtenOut, 2);
}

TEST(TranslatedSetVariable, NewOnlyTranslatesOnlyWhileTheOriginalRowMatches)
{
    ScriptBuilder script;
    script.add("Set Variable", {"LANGUAGE", "German"})
        .add("Set Variable", {"GREETING", "Hello $USERNAME$"})
        .add("Set Variable", {"FAREWELL", "Goodbye, edited"})
        .add("Localization Variable", {"$TITLETEXT$", "Setup"});
    CommandRun run(script);
    const auto& package = run.script.package;
    // Index 0 is the LANGUAGE line, so statement ids 1 and 2 belong to the GREETING and FAREWELL
    // commands.
    const std::string greetingId = toUtf8(package.statementId(1));
    const std::string farewellId = toUtf8(package.statementId(2));
    // Rows line up by position across the three files: GREETING's statement, FAREWELL's statement,
    // then the TITLETEXT localization variable. The original file holds each row's source text and
    // the German file its translation. FAREWELL's current text differs from its original
    // "Goodbye", so it keeps that text.
    run.writeSupportFile("Pellion.mtx", {greetingId, farewellId, "ZIVIDIRU$TITLETEXT$ZIVIDIRU"});
    run.writeSupportFile("translations.Original", {"Hello $USERNAME$", "Goodbye", "Setup"});
    run.writeSupportFile("translations.German", {"Hallo $USERNAME$", "Auf Wiedersehen", "Installation"});
    run.script.settings.commandLineVariables.clear();
    run.run();
    EXPECT_EQ(run.variable(u"GREETING"), u"Hallo Ada Owner");  // translated, then expanded
    EXPECT_EQ(run.variable(u"FAREWELL"), u"Goodbye, edited");
    EXPECT_EQ(run.variable(u"TITLETEXT"), u"Installation");
}

TEST(TranslatedSetVariable, VarsOnlyTranslatesLocalizationVariablesAlone)
{
    ScriptBuilder script;
    // With LOCMODE set to VARSONLY, GREETING keeps its text even though its row matches. TITLETEXT
    // is translated even though "Changed since" differs from its original "Setup".
    script.compilerVariable("LOCMODE", "VARSONLY");
    script.add("Set Variable", {"LANGUAGE", "German"})
        .add("Set Variable", {"GREETING", "Hello"})
        .add("Localization Variable", {"TITLETEXT", "Changed since"});
    CommandRun run(script);
    const std::string greetingId = toUtf8(run.script.package.statementId(1));
    run.writeSupportFile("Pellion.mtx", {greetingId, "ZIVIDIRU$TITLETEXT$ZIVIDIRU"});
    run.writeSupportFile("translations.Original", {"Hello", "Setup"});
    run.writeSupportFile("translations.German", {"Hallo", "Installation"});
    run.run();
    EXPECT_EQ(run.variable(u"GREETING"), u"Hello");
    EXPECT_EQ(run.variable(u"TITLETEXT"), u"Installation");
}

TEST(ParseStringRuns, PartsGoToTheirVariablesAndABadModeEndsTheRun)
{
    ScriptBuilder script;
    script.add("Set Variable", {"SOURCE", "  Key = Value  "})
        .add("Parse String", {"$SOURCE$", "=", "KEY", "VALUE", "0", "TRUE", "FALSE"})
        .add("Parse String", {"C:\\\\dir\\\\file", "\\", "", "TAIL", "1", "FALSE", "FALSE"})
        .add("Parse String", {"a=b", "=", "A", "B", "first", "FALSE", "FALSE"})
        .add("Record", {"never"});
    CommandRun run(script);
    run.run();
    EXPECT_EQ(run.variable(u"KEY"), u"Key");
    EXPECT_EQ(run.variable(u"VALUE"), u"Value");
    EXPECT_EQ(run.variable(u"TAIL"), u"file");
    EXPECT_TRUE(run.script.recorded.empty());
    ASSERT_EQ(run.script.host.errors.size(), 1u);
    EXPECT_NE(run.script.host.errors[0].find(u"'first' is not a valid integer value"), std::u16string::npos);
}

TEST(ReplaceAndCaseRuns, TwoLinesBecomeOneWithTheMarkerAndCaseConverts)
{
    ScriptBuilder script;
    script.add("Set Variable", {"TEXT", "one$NEWLINE$two and TWO"})
        .add("Replace String", {"$TEXT$", "two", "2", "TRUE", "TRUE"})
        .add("Set Variable", {"PATHTEXT", "C:\\\\Dir\\\\Ä"})
        .add("Convert Case", {"PATHTEXT", "TRUE"})
        .add("Set Variable", {"LOWER", "MiXeD"})
        .add("Convert Case", {"LOWER", "FALSE"})
        .add("Replace String", {"FRESH", "a", "b", "FALSE", "FALSE"});
    CommandRun run(script);
    run.run();
    EXPECT_EQ(run.variable(u"TEXT"), u"one$NEWLINE$2 and 2");
    EXPECT_EQ(run.variable(u"PATHTEXT"), u"C:\\DIR\\Ä");
    EXPECT_EQ(run.variable(u"LOWER"), u"mixed");
    EXPECT_TRUE(run.script.store.Exists(u"FRESH"));
}

TEST(BitnessMode, ExactTrueFlagsApplyInOrder)
{
    struct Case {
        const char* win32;
        const char* ia64;
        const char* x64;
        const char16_t* mode;
    };
    const Case cases[] = {
        {"TRUE", "FALSE", "TRUE", u"x64"},
        {"FALSE", "TRUE", "FALSE", u"ia64"},
        {"true", "true", "true", u"ia64"},  // lower case changes nothing: the earlier mode stays
        {"TRUE", "FALSE", "FALSE", u"Win32"},
    };
    ScriptBuilder script;
    script.add("Set 64 Bit Mode", {"FALSE", "TRUE", "FALSE"});
    for (const auto& c : cases) {
        ScriptBuilder one;
        // Each case runs on its own, after a first command that selects ia64. When several flags
        // are exactly TRUE the last one wins, so the first case ends on x64. Flags that are not
        // exactly TRUE change nothing.
        one.add("Set 64 Bit Mode", {"FALSE", "TRUE", "FALSE"}).add("Set 64 Bit Mode", {c.win32, c.ia64, c.x64});
        CommandRun run(one);
        run.run();
        EXPECT_EQ(run.script.environment->bitnessMode, c.mode) << c.win32 << c.ia64 << c.x64;
    }
}

}  // namespace
