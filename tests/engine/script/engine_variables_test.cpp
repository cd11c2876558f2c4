/*
 * Checks EngineVariables, the layer that assigns, reads and deletes variables in a
 * TVariableManager store under EngineSettings, and the free helpers beside it for reference forms,
 * truth values and compiler variables. The Assignment fixture builds the variables over its own
 * store and settings. A test can therefore seed the store directly and flip settings.silent
 * between calls to change how the next assignment is treated. Compiler variables are delimited by
 * # and come as an ordered list of name and value pairs, apart from the $ references of the store.
 */
#include "engine/script/engine_variables.h"

#include <gtest/gtest.h>

#include "common/text.h"

using namespace pellion;

namespace {

class Assignment : public ::testing::Test {
protected:
    // store and settings are declared before variables, so both are already built when its
    // constructor takes them.
    Assignment() : variables(store, settings) {}
    TVariableManager store;
    EngineSettings settings;
    EngineVariables variables;
};

TEST_F(Assignment, AValueThatIsTheVariablesOwnReferenceStoresEmpty)
{
    // A value that is exactly the variable's own reference, in any letter case, stores an empty
    // value instead of the literal text.
    variables.SetVariable(u"RESULT", u"$result$", u"Set Variable Action");
    EXPECT_TRUE(variables.VariableExists(u"RESULT"));
    EXPECT_EQ(variables.GetVariable(u"RESULT"), u"");
    variables.SetVariable(u"RESULT", u"value", u"Set Variable Action");
    // The name Result reaches RESULT, since names match without letter case.
    variables.AssignVariable(u"Result", u"$RESULT$", u"Set Variable Action");
    EXPECT_EQ(variables.GetVariable(u"RESULT"), u"");
    // Only the whole value counts as a self reference.
    variables.AssignVariable(u"RESULT", u"x$RESULT$", u"Set Variable Action");
    EXPECT_EQ(variables.GetVariable(u"RESULT"), u"x$RESULT$");
}

TEST_F(Assignment, CommandLineValuesWinOnlyInSilentRuns)
{
    // The pairs are names and their command line values: INSTALLDIR is fixed by the command line,
    // while INSTALLDIR2 only appears as OTHER's value.
    settings.commandLineVariables = {{u"INSTALLDIR", u"D:\\cmd\\"}, {u"OTHER", u"INSTALLDIR2"}};
    store.Add(u"INSTALLDIR", u"D:\\cmd\\");
    store.Add(u"INSTALLDIR2", u"old");

    settings.silent = true;
    // In a silent run neither AssignVariable nor SetVariable replaces the command line value of
    // INSTALLDIR.
    variables.AssignVariable(u"InstallDir", u"C:\\script\\", u"Set Variable Action");
    variables.SetVariable(u"INSTALLDIR", u"C:\\script\\", u"Set Variable Action");
    EXPECT_EQ(variables.GetVariable(u"INSTALLDIR"), u"D:\\cmd\\");
    // A text equal to a name in a value position protects nothing.
    variables.AssignVariable(u"INSTALLDIR2", u"new", u"Set Variable Action");
    EXPECT_EQ(variables.GetVariable(u"INSTALLDIR2"), u"new");
    // The override context may always write.
    variables.AssignVariable(u"INSTALLDIR", u"E:\\", injectOverrideContext);
    EXPECT_EQ(variables.GetVariable(u"INSTALLDIR"), u"E:\\");

    settings.silent = false;
    variables.AssignVariable(u"INSTALLDIR", u"C:\\script\\", u"Set Variable Action");
    EXPECT_EQ(variables.GetVariable(u"INSTALLDIR"), u"C:\\script\\");
}

TEST_F(Assignment, DeleteRemovesOnlyExistingNamedVariables)
{
    store.Add(u"A", u"1");
    // The empty name is ignored, and the lower-case a reaches A.
    variables.DeleteVariable(u"");
    variables.DeleteVariable(u"a");
    EXPECT_FALSE(variables.VariableExists(u"A"));
}

TEST(ReferenceForms, NameBetweenTwoDollarSignsOnly)
{
    struct Case {
        const char16_t* text;
        const char16_t* reference;
        const char16_t* nameOrReference;
    };
    // ReferenceName gives a name only when the whole text is one non-empty name between a leading
    // and a trailing dollar, with no dollar inside. NameOrReference gives that name, or else the
    // text unchanged. So $A$B$, $$ and x$A$ come back as written.
    const Case cases[] = {
        {u"$TARGETDIR$", u"TARGETDIR", u"TARGETDIR"},
        {u"TARGETDIR", u"", u"TARGETDIR"},
        {u"$A$B$", u"", u"$A$B$"},
        {u"$A", u"", u"$A"},
        {u"$$", u"", u"$$"},
        {u"x$A$", u"", u"x$A$"},
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReferenceName(c.text), c.reference) << toUtf8(c.text);
        EXPECT_EQ(NameOrReference(c.text), c.nameOrReference) << toUtf8(c.text);
    }
}

TEST(ReferenceForms, ReferencedValueExpandsOrMarksMissing)
{
    TVariableManager store;
    EngineSettings settings;
    EngineVariables variables(store, settings);
    store.Add(u"TITLE", u"Pellion");
    store.Add(u"CAPTION", u"Welcome to $TITLE$");
    // CAPTION's value is expanded too, so its $TITLE$ is replaced. A bare name works like its
    // reference. A missing variable gives the $QUAVNX$ marker, which the OrEmpty form turns into
    // an empty text.
    EXPECT_EQ(variables.ReferencedValue(u"$CAPTION$"), u"Welcome to Pellion");
    EXPECT_EQ(variables.ReferencedValue(u"caption"), u"Welcome to Pellion");
    EXPECT_EQ(variables.ReferencedValue(u"$NOPE$"), u"$QUAVNX$");
    EXPECT_EQ(variables.ReferencedValueOrEmpty(u"$NOPE$"), u"");
}

TEST(Truth, TrueInAnyLetterCaseOrMinusOne)
{
    // There is no trimming and no other spelling: only TRUE in any letter case, or exactly -1, is
    // true. So 1, and -1 with a trailing space, are false.
    for (const char16_t* text : {u"TRUE", u"true", u"True", u"-1"})
        EXPECT_TRUE(isTrue(text)) << toUtf8(text);
    for (const char16_t* text : {u"", u"FALSE", u"1", u" TRUE", u"yes", u"-1 "})
        EXPECT_FALSE(isTrue(text)) << toUtf8(text);
}

TEST(CompilerVariables, SubstitutedInOrderWithoutLetterCase)
{
    // Pairs are tried in list order. LANGUAGE appears twice, and the first of them fixes any
    // #LANGUAGE# already in the text, so #language# gives English.
    const std::vector<std::pair<std::u16string, std::u16string>> pairs = {
        {u"BUILDMODE", u"SFX"}, {u"LANGUAGE", u"English"}, {u"NESTED", u"#buildmode#-#LANGUAGE#"},
        {u"LANGUAGE", u"German"},
    };
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // #NESTED# traces the rounds. NESTED gives #buildmode#-#LANGUAGE#, the later LANGUAGE pair
    // turns that into #buildmode#-German, and a further round turns #buildmode# into SFX.
    const Case cases[] = {
        {u"no hash", u"no hash"},
        {u"#BUILDMODE#", u"SFX"},
        {u"#language# #Language#", u"English English"},
        // A later pair of the same name still sees what earlier pairs produced.
        {u"#NESTED#", u"SFX-German"},
        {u"#SINGLEINSTANCE#", u"#SINGLEINSTANCE#"},
        {u"# #", u"# #"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandCompilerVariables(c.text, pairs), c.expected) << toUtf8(c.text);
}

TEST(CompilerVariables, ASelfReferringCompilerVariableStops)
{
    const std::vector<std::pair<std::u16string, std::u16string>> pairs = {{u"LOOP", u"x#LOOP#"}};
    const std::u16string result = ExpandCompilerVariables(u"#LOOP#", pairs);
    // Each round turns #LOOP# into x#LOOP#, adding one x. After maxCompilerRounds rounds, that
    // many x's precede the reference left as written.
    EXPECT_EQ(result, std::u16string(maxCompilerRounds, u'x') + u"#LOOP#");
}

TEST(CompilerVariables, AValueHoldingItsOwnReferenceTwiceStopsAtTheLengthBound)
{
    // Doubling every round would need 2^64 copies before the rounds ran out.
    const std::vector<std::pair<std::u16string, std::u16string>> pairs = {
        {u"SINGLEINSTANCE", u"#SINGLEINSTANCE##SINGLEINSTANCE#"}};
    for (const size_t length : {size_t(16), size_t(100000)}) {
        // The reference, padded to the length of a long parameter.
        const std::u16string text = u"#SINGLEINSTANCE#" + std::u16string(length - 16, u'x');
        const std::u16string result = ExpandCompilerVariables(text, pairs);
        // The result must end above half the limit and within it, and its first 16 characters must
        // still be the reference itself.
        const size_t limit = compilerExpansionLimit(text);
        EXPECT_LE(result.size(), limit);
        EXPECT_GT(result.size(), limit / 2);
        EXPECT_EQ(result.substr(0, 16), u"#SINGLEINSTANCE#");
    }
    // By these two checks the limit is 2^16 for a short text, and four times the length (400000)
    // for a text of 100000 characters.
    EXPECT_EQ(compilerExpansionLimit(u"short"), size_t(1) << 16);
    EXPECT_EQ(compilerExpansionLimit(std::u16string(100000, u'x')), size_t(400000));
}

TEST(CompilerVariables, AnEmptyNameIsNoReference)
{
    // "##" would otherwise match every pair of signs and "####" double them.
    const std::vector<std::pair<std::u16string, std::u16string>> pairs = {
        {u"", u"####"}, {u"MODE", u"SFX"}};
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"##", u"##"},
        {u"a##b####c", u"a##b####c"},
        {u"##MODE#", u"#SFX"},
        {u"#MODE##MODE#", u"SFXSFX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandCompilerVariables(c.text, pairs), c.expected) << toUtf8(c.text);
}

}  // namespace
