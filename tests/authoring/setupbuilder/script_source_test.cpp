/*
 * Tests how a script source is read and what the builder refuses. Scripts are built with packageOf
 * and read back with LoadScriptPackage, to show parameter text reaches the engine as written, or
 * are parsed alone with parseScriptSource to check names, marks, comments, attributes and package
 * fields. The refusal tests look for a substring of the BuildError message, most often with the
 * file and line. The engine's command signatures decide how many parameter lines a statement must
 * have.
 */
#include "authoring/setupbuilder/script_source.h"

#include <gtest/gtest.h>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/command_headers.h"
#include "common/text.h"
#include "engine/script/command_signatures.h"
#include "engine/startup/script_package.h"
#include "tests/authoring/setupbuilder/builder_kit.h"

using namespace pellion;
using namespace pellion::authoring;
using namespace pellion::authoring::testing;

namespace {

// Each parameter text, written as a value line, reaches the engine unchanged
// (the dollar words come back as "$", which is what they stand for).
TEST(ScriptSource, EveryParameterTextSurvivesToTheEngine)
{
    struct Case { std::string written; std::u16string engineReads; };
    // A 100000-character value shows that a long line passes whole.
    const std::string longLine(100000, 'x');
    const Case cases[] = {
        {"", u""},
        {"   leading blanks", u"   leading blanks"},
        {"trailing blanks   ", u"trailing blanks   "},
        {"\ttab\t", u"\ttab\t"},
        {"$", u"$"},
        {"$DOLLAR$", u"$"},
        {"$wild_dollar$", u"$"},
        {"a $ b", u"a $ b"},
        {"$TITLE$ and $$", u"$TITLE$ and $$"},
        {"#LOCMODE#", u"#LOCMODE#"},
        {"# not a comment", u"# not a comment"},
        {"|pipe", u"|pipe"},
        {"@id |x", u"@id |x"},
        {"[disabled] x", u"[disabled] x"},
        {"C:\\Program Files\\\\Pellion\\", u"C:\\Program Files\\\\Pellion\\"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD \xF0\x9F\x98\x80", u"Gr\u00FC\u00DFe \u4E2D \U0001F600"},
        {longLine, toUtf16(longLine)},
    };
    // All cases become the value lines of one Set Variable, so case k is parameter k + 1.
    std::string script = "Set Variable\n";
    for (const auto& c : cases)
        script += "  |" + c.written + "\n";
    // A MessageBox with CRLF line endings and exactly the five lines it reads; the CR must end the
    // line, not join the value.
    script += "MessageBox\r\n  |crlf line\r\n  |\r\n  |0\r\n  |1\r\n  |\r\n";
    const TScriptPackage package = LoadScriptPackage(packageOf(script));
    for (size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(package.param(0, static_cast<int>(k + 1)), cases[k].engineReads) << cases[k].written.substr(0, 40);
    // The parameter one past the last value line is statement 1's id, so a block too short would
    // hand its command the next block's id.
    EXPECT_EQ(package.param(0, static_cast<int>(std::size(cases) + 1)), package.statementId(1));
    EXPECT_EQ(package.param(1, 1), u"crlf line");
}

TEST(ScriptSource, NamesMarksCommentsAndIndentation)
{
    // Starts with a UTF-8 byte order mark and mixes blanks, a tab, comments and an empty line
    // between values. The name given by @command keeps its leading blank, and the last line has no
    // line break.
    const SourceScript script = parseScriptSource(
        "\xEF\xBB\xBF# comment\n"
        "   Set Variable   \n"
        "\t|a\n"
        "  # a comment between parameters\n"
        "\n"
        "  |b\n"
        "[disabled]   If  \n"
        "@command | odd name\n"
        "  @disabled\n"
        "  @media-folder |Microsoft Windows Installer 2.0\\\n"
        "  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n"
        "  |p\n"
        "End",
        u"setup.pls");
    // Comments and empty lines make no items: the four items are Set Variable, If, the @command
    // statement and End.
    ASSERT_EQ(script.items.size(), 4u);
    EXPECT_EQ(script.items[0].statement.name, u"Set Variable");
    EXPECT_EQ(script.items[0].statement.params, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_FALSE(script.items[0].statement.disabled);
    EXPECT_EQ(script.items[1].statement.name, u"If");
    EXPECT_TRUE(script.items[1].statement.disabled);
    EXPECT_TRUE(script.items[1].statement.params.empty());
    EXPECT_EQ(script.items[2].statement.name, u" odd name");
    EXPECT_TRUE(script.items[2].statement.disabled);
    EXPECT_EQ(script.items[2].statement.mediaFolder, u"Microsoft Windows Installer 2.0\\");
    EXPECT_EQ(script.items[2].statement.id, u"{79A06812-6184-4DBA-AE25-188722BBDF0F}");
    EXPECT_EQ(script.items[2].statement.params, std::vector<std::u16string>{u"p"});
    EXPECT_EQ(script.items[3].statement.name, u"End");
    EXPECT_EQ(script.items[3].line, 13u);
}

TEST(ScriptSource, PackageFieldsFillTheHeader)
{
    // @contact with an empty value gives an empty field, and @comments keeps its blanks. The two
    // @compiler-variable forms put the name on the directive's line or on its first value line.
    const SourceScript script = parseScriptSource(
        "@product-code |{6B8125B1-8560-4919-BC49-5544BF0EFA68}\n"
        "@title |Pellion\n"
        "@publisher |Brennic Ltd.\n"
        "@contact |\n"
        "@help-link |http://h\n"
        "@update-link |http://u\n"
        "@comments |  rights  \n"
        "@version |2.0.47\n"
        "@media-mode |2\n"
        "@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n"
        "@language-selection |true\n"
        "@default-language |German\n"
        "@code-page |65001\n"
        "@source-name |lexpack.oxa\n"
        "@plugin-command |Call DLL Function\n"
        "@plugin-command |MD5 Fingerprints\n"
        "@compiler-variable |LANGUAGE\n  |English\n"
        "@compiler-variable\n  |LANGUAGE\n  |\n",
        u"setup.pls");
    const auto& h = script.header;
    EXPECT_EQ(h.productCode, u"{6B8125B1-8560-4919-BC49-5544BF0EFA68}");
    EXPECT_EQ(h.title, u"Pellion");
    EXPECT_EQ(h.publisher, u"Brennic Ltd.");
    EXPECT_EQ(h.contact, u"");
    EXPECT_EQ(h.helpLink, u"http://h");
    EXPECT_EQ(h.updateInfoLink, u"http://u");
    EXPECT_EQ(h.comments, u"  rights  ");
    EXPECT_EQ(h.productVersion, u"2.0.47");
    EXPECT_EQ(h.mediaMode, 2);
    EXPECT_EQ(h.revisionCode, u"{3EDCCA79-A858-4303-9BCF-1D96429E97D7}");
    EXPECT_TRUE(h.languageSelection);
    EXPECT_EQ(h.defaultLanguage, u"German");
    EXPECT_EQ(h.codePage, 65001);
    EXPECT_EQ(script.sourceName, u"lexpack.oxa");
    EXPECT_EQ(h.pluginCommands, (std::vector<std::u16string>{u"Call DLL Function", u"MD5 Fingerprints"}));
    ASSERT_EQ(h.compilerVariables.size(), 2u);
    EXPECT_EQ(h.compilerVariables[1], (std::pair<std::u16string, std::u16string>{u"LANGUAGE", u""}));
}

TEST(ScriptSource, RefusesWhatCannotBeKeptExactly)
{
    struct Case { const char* what; std::string main; const char* message; };
    // Each case is a script parseScriptSource must refuse; the message only needs to hold the text
    // given.
    const Case cases[] = {
        {"value before any statement", "|x\n", "setup.pls:1:"},
        {"carriage return inside a value", "Set Variable\n  |a\rb\n", "carriage return"},
        {"invalid UTF-8", "Set Variable\n  |\xC3\x28\n", "not valid UTF-8"},
        {"unknown directive", "@titel |x\n", "unknown directive @titel"},
        {"unknown mark", "[off] Set Variable\n", "unknown mark"},
        {"field given twice", "@title |a\n@title |b\n", "given twice"},
        {"field without value", "@title\n", "exactly one value"},
        {"field with two values", "@title |a\n|b\n", "exactly one value"},
        {"compiler variable without value", "@compiler-variable |A\n", "two values"},
        {"compiler variable without name", "@compiler-variable |\n  |####\n", "needs a name"},
        {"component size without size", "@component-size |A\n", "two values"},
        {"component size not a number", "@component-size |A\n  |12 KB\n", "no number of bytes"},
        {"negative component size", "@component-size |A\n  |-1\n", "no number of bytes"},
        {"media mode not a number", "@media-mode |one\n", "decimal number"},
        {"language selection neither", "@language-selection |yes\n", "TRUE or FALSE"},
        {"id without value", "End\n  @id\n", "same line"},
        {"second id", "End\n  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n",
         "second @id"},
        {"attribute outside a statement", "@media-folder |x\n", "belongs to a statement"},
        {"include without file", "@include\nEnd\n", "script file"},
        {"begin without end", "@begin-include |a.pls\nEnd\n", "no @end-include"},
        {"end without begin", "@end-include\n", "without @begin-include"},
        {"header inside an include", "@begin-include |a.pls\n@title |x\n@end-include\n", "main script"},
        {"text after a directive", "@title Pellion\n", "only a value"},
        {"disabled without name", "[disabled]\n", "needs a command name"},
    };
    for (const auto& c : cases) {
        try {
            parseScriptSource(c.main, u"setup.pls");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}


// Each case's script must be refused with a message holding the expected text.
template <typename Cases>
void expectRefused(const Cases& cases)
{
    // Builds each case's main script with its script files and no payload; each element needs the
    // fields what, main, files and message.
    for (const auto& c : cases) {
        try {
            packageOf(c.main, c.files);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST(ScriptSource, RefusesWhatTheEngineWouldMisread)
{
    struct Case { const char* what; std::string main; ScriptFiles files; const char* message; };
    // Scripts that parse but that the builder refuses when it expands them. The any-case duplicate
    // id matches AHeaderFollowsTheStatementIdNotItsPlace, where letter case does not change the
    // header.
    const Case cases[] = {
        {"lone dollar as compiler variable", "@compiler-variable |A\n  |$\n", {}, "lone \"$\""},
        {"lone dollar as plug-in command", "@plugin-command |$\n", {}, "lone \"$\""},
        {"lone dollar as component", "@component-size |$\n  |1\n", {}, "lone \"$\""},
        {"lone dollar as media folder", "End\n  @media-folder |$\n", {}, "lone \"$\""},
        {"id that is no GUID", "End\n  @id |statement-1\n", {}, "not a GUID"},
        {"same id twice, any case",
         "End\n  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\nEnd\n  @id |{79a06812-6184-4dba-ae25-188722bbdf0f}\n", {},
         "already used"},
        {"parameter equal to an id",
         "Set Variable\n  |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n  |\nEnd\n  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n", {},
         "equals the id"},
        {"result variable 0", "@include |a.pls\n  |0\n", {{"a.pls", "End\n"}}, "result variable"},
        {"result variable with star", "@include |a.pls\n  |R*1\n", {{"a.pls", "End\n"}}, "result variable"},
        {"script file with star", "@include |a*.pls\n", {{"a*.pls", "End\n"}}, "cannot hold \"*\""},
        {"missing include", "@include |absent.pls\n", {}, "setup.pls:1: no script absent.pls"},
        {"include cycle", "@include |a.pls\n", {{"a.pls", "@include |b.pls\n"}, {"b.pls", "@include |a.pls\n"}},
         "includes itself"},
        {"package field in an included script", "@include |a.pls\n", {{"a.pls", "End\n@title |x\n"}}, "a.pls:2:"},
    };
    expectRefused(cases);
}

// A block shorter than its command reads would hand the command the next
// block's id; the builder refuses it, naming the file and line.
TEST(ScriptSource, RefusesStatementsShorterThanTheirCommandReads)
{
    struct Case { const char* what; std::string main; ScriptFiles files; const char* message; };
    const Case cases[] = {
        {"short MessageBox", "End\nMessageBox\n  |Title\n  |Text\n  |0\n  |1\n", {},
         "setup.pls:2: MessageBox reads 5 parameter lines, the statement has 4"},
        {"If without any line", "If\nEnd\n", {}, "setup.pls:1: If reads 4 parameter lines, the statement has 0"},
        {"short statement in an included script", "@include |a.pls\n",
         {{"a.pls", "# check\nEnd\nExtract Path\n  |TARGETDIR\n"}},
         "a.pls:3: Extract Path reads 2 parameter lines, the statement has 1"},
        {"short statement in a written include",
         "@begin-include |a.pls\n  Get Component State\n    |Help\n@end-include\n", {},
         "setup.pls:2: Get Component State reads 2"},
    };
    expectRefused(cases);
}

TEST(ScriptSource, EveryCommandOfTheEngineNeedsAllTheLinesItReads)
{
    // Statements that install files name them; the payload is beside the point here.
    const PayloadFiles payload = {{"payload/a.txt", 1}};
    // For every command, a complete statement is followed by the same statement with one extra
    // line, and both must build. Then the block without its last value line must be refused;
    // commands with no parameter lines have nothing to drop.
    for (const CommandSignature& signature : commandSignatures()) {
        const std::string name = toUtf8(signature.name);
        std::string lines = isFileStatement(signature.name) ? "  @files |payload\n" : "";
        for (int k = 0; k < signature.parameterLines; ++k)
            lines += "  |" + std::to_string(k + 1) + "\n";
        EXPECT_NO_THROW(packageOf(name + "\n" + lines + name + "\n" + lines + "  |one more\n", {}, payload)) << name;
        if (signature.parameterLines == 0)
            continue;
        // Cuts at the start of the last "  |" line, so exactly one value line goes and any @files
        // line stays.
        const std::string shorter = lines.substr(0, lines.rfind("  |"));
        EXPECT_THROW(packageOf(name + "\n" + shorter, {}, payload), BuildError) << name;
    }
}

TEST(ScriptSource, ShortStatementsTheEngineNeverReadsPass)
{
    // Short blocks that build anyway: a disabled statement, a plug-in's statement, and commands
    // that are never carried out.
    const char* const scripts[] = {
        "[disabled] MessageBox\n  |only the title\n",            // a disabled statement never runs
        "@plugin-command |Extract Path\nExtract Path\n  |x\n",  // a plug-in's name is the plug-in's
        "Display Splash Screen\n  |splash.png\n",                // a command the engine does not carry out
        "Comment\n  |a note\n",
    };
    for (const char* script : scripts)
        EXPECT_NO_THROW(packageOf(script)) << script;
}

}  // namespace
