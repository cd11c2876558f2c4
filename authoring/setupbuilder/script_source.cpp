// The script source reader: classifies each line, collects values into the item
// they follow, and checks counts and places as soon as an item is complete.

#include "authoring/setupbuilder/script_source.h"

#include <set>

#include "authoring/setupbuilder/build_error.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "common/text.h"

namespace pellion::authoring {

namespace {

// Only space and tab count as blanks; other whitespace stays part of the text.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The header directives: one value each, main script only.
enum class HeaderField {
    productCode, title, publisher, contact, helpLink, updateLink, comments, version,
    mediaMode, revisionCode, languageSelection, defaultLanguage, codePage, sourceName,
};

struct HeaderKeyword { std::string_view keyword; HeaderField field; };
// Used both by isHeaderKeyword, to accept the directive, and by headerDirective, to pick the
// field. A new field needs an entry here and a case in that switch.
constexpr HeaderKeyword headerKeywords[] = {
    {"product-code", HeaderField::productCode},
    {"title", HeaderField::title},
    {"publisher", HeaderField::publisher},
    {"contact", HeaderField::contact},
    {"help-link", HeaderField::helpLink},
    {"update-link", HeaderField::updateLink},
    {"comments", HeaderField::comments},
    {"version", HeaderField::version},
    {"media-mode", HeaderField::mediaMode},
    {"revision-code", HeaderField::revisionCode},
    {"language-selection", HeaderField::languageSelection},
    {"default-language", HeaderField::defaultLanguage},
    {"code-page", HeaderField::codePage},
    {"source-name", HeaderField::sourceName},
};

class Parser {
public:
    explicit Parser(std::u16string_view fileName) { script_.fileName = std::u16string(fileName); }

    SourceScript run(std::string_view text)
    {
        // A UTF-8 byte order mark at the start is dropped; anywhere else it stays as text.
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);
        size_t start = 0;
        // Splits on LF and runs while start <= size so that a last line without a line end is
        // still read. Example: "a\nb" reads "a" and "b", and "a\n" reads only "a". The empty tail
        // still counts as a line number.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            const bool last = end == std::string_view::npos;
            if (last)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            ++lineNumber_;
            // Dropping a trailing CR makes CR LF files read like LF files. Any other CR reaches
            // decode and is refused.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!(last && line.empty()))
                handleLine(line);
            if (last)
                break;
            start = end + 1;
        }
        // The last item is complete only at the end of the text. An unclosed @begin-include is
        // reported at the line of the innermost one.
        flush();
        if (!open_.empty())
            fail(open_.back().line, "@begin-include has no @end-include");
        return std::move(script_);
    }

private:
    enum class PendingKind { none, statement, include, beginInclude, directive };

    // The item being collected: values gather into it until the next statement or directive, or
    // @end-include, flushes it.
    struct Pending {
        PendingKind kind = PendingKind::none;
        size_t line = 0;
        std::string keyword;
        std::vector<std::u16string> values;
        SourceItem item;
    };

    [[noreturn]] void fail(size_t line, const std::string& message) const
    {
        throw BuildError(toUtf8(script_.fileName) + ":" + std::to_string(line) + ": " + message);
    }

    std::u16string decode(std::string_view utf8) const
    {
        std::u16string text = toUtf16(utf8);
        // Converting back and comparing catches bytes that are not UTF-8, whatever the converter
        // made of them.
        if (toUtf8(text) != utf8)
            fail(lineNumber_, "the line is not valid UTF-8");
        if (text.find(u'\r') != std::u16string::npos)
            fail(lineNumber_, "a carriage return inside a line cannot be kept in a package");
        return text;
    }

    // Items go into the body of the innermost open @begin-include, else into the script's own
    // list.
    std::vector<SourceItem>& container() { return open_.empty() ? script_.items : open_.back().item.include.body; }

    // Leading blanks are skipped before the first character is classified, so indented lines work.
    // "#" starts a comment only as the first character, and a value after "|" keeps its trailing
    // blanks.
    void handleLine(std::string_view raw)
    {
        std::string_view line = raw;
        while (!line.empty() && isBlank(line.front()))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            return;
        if (line.front() == '|') {
            value(decode(line.substr(1)));
            return;
        }
        if (line.front() == '@') {
            directive(line.substr(1));
            return;
        }
        // "[disabled]Name" and "[disabled] Name" both work because the rest is trimmed; any other
        // text in brackets is refused.
        if (line.front() == '[') {
            constexpr std::string_view mark = "[disabled]";
            if (line.substr(0, mark.size()) != mark)
                fail(lineNumber_, "unknown mark; a disabled statement starts with [disabled]");
            const std::string_view name = trimmed(line.substr(mark.size()));
            if (name.empty())
                fail(lineNumber_, "[disabled] needs a command name after it");
            beginStatement(decode(name), true);
            return;
        }
        beginStatement(decode(trimmed(line)), false);
    }

    // Values after @begin-include land in the pending item of kind beginInclude and later become
    // the include's file and result.
    void value(std::u16string text)
    {
        if (pending_.kind == PendingKind::none)
            fail(lineNumber_, "a value (|) outside any statement or directive");
        pending_.values.push_back(std::move(text));
    }

    void beginStatement(std::u16string name, bool disabled)
    {
        // The previous item is completed first, so its values stop at this line.
        flush();
        pending_.kind = PendingKind::statement;
        pending_.line = lineNumber_;
        pending_.item.line = lineNumber_;
        pending_.item.statement.name = std::move(name);
        pending_.item.statement.disabled = disabled;
    }

    void directive(std::string_view rest)
    {
        // The keyword runs to a blank or "|": "@title |X" and "@title|X" both give "title". The
        // value after "|" is not trimmed.
        size_t end = 0;
        while (end < rest.size() && !isBlank(rest[end]) && rest[end] != '|')
            ++end;
        const std::string keyword(rest.substr(0, end));
        std::string_view after = rest.substr(end);
        while (!after.empty() && isBlank(after.front()))
            after.remove_prefix(1);
        std::optional<std::u16string> inlineValue;
        if (!after.empty()) {
            if (after.front() != '|')
                fail(lineNumber_, "after @" + keyword + " only a value starting with | may follow");
            inlineValue = decode(after.substr(1));
        }

        // These attributes modify the pending item without flushing it, so they must follow their
        // statement or include.
        if (keyword == "id" || keyword == "media-folder" || keyword == "disabled" || keyword == "files") {
            attribute(keyword, inlineValue);
            return;
        }
        if (keyword == "end-include") {
            if (inlineValue)
                fail(lineNumber_, "@end-include takes no value");
            endInclude();
            return;
        }

        // Every other directive ends the pending item and starts a new one.
        flush();
        pending_.line = lineNumber_;
        pending_.item.line = lineNumber_;
        pending_.keyword = keyword;
        // A name given through @command is taken as it is, so it may start with any character a
        // plain line would treat as a mark, comment, value or directive. The statement it starts
        // is never disabled unless @disabled follows.
        if (keyword == "command") {
            if (!inlineValue || inlineValue->empty())
                fail(lineNumber_, "@command needs the command name on its line: @command |Name");
            pending_.kind = PendingKind::statement;
            pending_.item.statement.name = std::move(*inlineValue);
            return;
        }
        if (keyword == "include") {
            pending_.kind = PendingKind::include;
        } else if (keyword == "begin-include") {
            pending_.kind = PendingKind::beginInclude;
            pending_.item.isInclude = true;
            pending_.item.include.written = true;
            // The whole item moves to open_, and the fresh pending item only gathers the file and
            // result values. Its flush writes them into open_.back().
            open_.push_back(std::move(pending_));
            pending_ = Pending{};
            // The file and result values that follow belong to the open include.
            pending_.kind = PendingKind::beginInclude;
            pending_.line = lineNumber_;
        } else if (keyword == "compiler-variable" || keyword == "component-size" || keyword == "plugin-command" ||
                   isHeaderKeyword(keyword)) {
            pending_.kind = PendingKind::directive;
        } else {
            fail(lineNumber_, "unknown directive @" + keyword);
        }
        // An inline value becomes the directive's first value; further "|" lines add to it.
        if (inlineValue)
            pending_.values.push_back(std::move(*inlineValue));
    }

    void attribute(const std::string& keyword, std::optional<std::u16string>& inlineValue)
    {
        const bool onStatement = pending_.kind == PendingKind::statement;
        const bool onInclude = pending_.kind == PendingKind::include || pending_.kind == PendingKind::beginInclude;
        if (keyword == "disabled") {
            if (inlineValue)
                fail(lineNumber_, "@disabled takes no value");
            if (!onStatement)
                fail(lineNumber_, "@disabled belongs to a statement");
            pending_.item.statement.disabled = true;
            return;
        }
        if (!inlineValue)
            fail(lineNumber_, "@" + keyword + " needs its value on the same line: @" + keyword + " |text");
        if (keyword == "media-folder") {
            if (!onStatement)
                fail(lineNumber_, "@media-folder belongs to a statement");
            pending_.item.statement.mediaFolder = std::move(*inlineValue);
            return;
        }
        if (keyword == "files") {
            if (!onStatement)
                fail(lineNumber_, "@files belongs to a statement");
            pending_.item.statement.files.push_back(fileSelection(*inlineValue));
            return;
        }
        // @id
        if (!onStatement && !onInclude)
            fail(lineNumber_, "@id belongs to a statement or an include");
        // Under @begin-include the pending item only carries values, so the id goes to the open
        // include itself. Once a body statement starts, @id belongs to that statement instead.
        auto& target = onStatement ? pending_.item.statement.id
                       : pending_.kind == PendingKind::include ? pending_.item.include.id
                                                               : open_.back().item.include.id;
        if (target)
            fail(lineNumber_, "a second @id");
        target = std::move(*inlineValue);
    }

    // "path" or "path |target subfolder": Windows names cannot hold "|", so the
    // bar parts them unambiguously, and blanks around either part are ignored.
    FileSelection fileSelection(std::u16string_view value) const
    {
        auto trimmedText = [](std::u16string_view text) {
            while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
                text.remove_prefix(1);
            while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
                text.remove_suffix(1);
            return std::u16string(text);
        };
        FileSelection selection;
        // The first bar splits. Example: "bin | tools" gives path "bin" and subfolder "tools",
        // while "a|b|c" is refused.
        const size_t bar = value.find(u'|');
        selection.path = trimmedText(value.substr(0, bar));
        if (bar != std::u16string_view::npos) {
            selection.targetSubfolder = trimmedText(value.substr(bar + 1));
            if (selection.targetSubfolder.find(u'|') != std::u16string::npos)
                fail(lineNumber_, "@files takes a path and, after a |, a target subfolder; neither holds |");
        }
        if (selection.path.empty())
            fail(lineNumber_, "@files needs the path of a file or folder: @files |<path> or @files |<path> |<subfolder>");
        // Recorded now so that planning, long after parsing, can report the script and line.
        selection.where = toUtf8(script_.fileName) + ":" + std::to_string(lineNumber_);
        return selection;
    }

    void endInclude()
    {
        // Flushing first puts the body's last statement into the body, or applies the include's
        // own values, before the include closes and moves into the enclosing list.
        flush();
        if (open_.empty())
            fail(lineNumber_, "@end-include without @begin-include");
        SourceItem item = std::move(open_.back().item);
        open_.pop_back();
        container().push_back(std::move(item));
    }

    static bool isHeaderKeyword(const std::string& keyword)
    {
        for (const auto& h : headerKeywords)
            if (h.keyword == keyword)
                return true;
        return false;
    }

    void flush()
    {
        Pending done = std::move(pending_);
        pending_ = Pending{};
        switch (done.kind) {
        case PendingKind::none:
            return;
        case PendingKind::statement:
            done.item.statement.params = std::move(done.values);
            container().push_back(std::move(done.item));
            return;
        case PendingKind::include:
            done.item.isInclude = true;
            includeValues(done.item.include, done.values, done.line, "@include");
            container().push_back(std::move(done.item));
            return;
        case PendingKind::beginInclude:
            includeValues(open_.back().item.include, done.values, done.line, "@begin-include");
            return;
        case PendingKind::directive:
            headerDirective(done);
            return;
        }
    }

    void includeValues(SourceInclude& include, std::vector<std::u16string>& values, size_t line, const char* what)
    {
        // One or two values: the script file, then optionally the result variable; an empty result
        // value is kept as given.
        if (values.empty() || values.size() > 2)
            fail(line, std::string(what) + " takes the script file and, optionally, the result variable");
        if (values[0].empty())
            fail(line, std::string(what) + " needs a script file name");
        include.file = std::move(values[0]);
        if (values.size() == 2)
            include.result = std::move(values[1]);
    }

    void headerDirective(Pending& done)
    {
        if (!open_.empty())
            fail(done.line, "@" + done.keyword + " belongs at the top of the main script, not inside an include");
        // Line numbers start at 1, so 0 means no header directive yet. Expansion refuses included
        // files whose value is not 0.
        if (script_.firstHeaderLine == 0)
            script_.firstHeaderLine = done.line;
        auto& header = script_.header;
        auto& values = done.values;
        if (done.keyword == "compiler-variable") {
            if (values.size() != 2)
                fail(done.line, "@compiler-variable takes two values: the name, then the value");
            // The engine would read "##" as its reference, which every pair of signs matches.
            if (values[0].empty())
                fail(done.line, "@compiler-variable needs a name");
            header.compilerVariables.emplace_back(std::move(values[0]), std::move(values[1]));
            return;
        }
        if (done.keyword == "component-size") {
            if (values.size() != 2)
                fail(done.line, "@component-size takes two values: the component, then its size in bytes");
            // The size must parse as a 64-bit number and not be negative; 0 is accepted.
            const auto size = parseInt64(values[1]);
            if (!size || *size < 0)
                fail(done.line, "@component-size: the size is no number of bytes");
            header.componentSizes.emplace_back(std::move(values[0]), *size);
            return;
        }
        if (values.size() != 1)
            fail(done.line, "@" + done.keyword + " takes exactly one value");
        if (done.keyword == "plugin-command") {
            header.pluginCommands.push_back(std::move(values[0]));
            return;
        }
        // Compiler variables, component sizes and plug-in commands may repeat and have returned
        // already; each other field may appear only once.
        if (!seenFields_.insert(done.keyword).second)
            fail(done.line, "@" + done.keyword + " is given twice");
        std::u16string& text = values[0];
        HeaderField field{};
        // Always found, since only keywords in headerKeywords reach a directive of this kind.
        for (const auto& h : headerKeywords)
            if (h.keyword == done.keyword)
                field = h.field;
        switch (field) {
        case HeaderField::productCode: header.productCode = std::move(text); break;
        case HeaderField::title: header.title = std::move(text); break;
        case HeaderField::publisher: header.publisher = std::move(text); break;
        case HeaderField::contact: header.contact = std::move(text); break;
        case HeaderField::helpLink: header.helpLink = std::move(text); break;
        case HeaderField::updateLink: header.updateInfoLink = std::move(text); break;
        case HeaderField::comments: header.comments = std::move(text); break;
        case HeaderField::version: header.productVersion = std::move(text); break;
        case HeaderField::revisionCode: header.revisionCode = std::move(text); break;
        case HeaderField::defaultLanguage: header.defaultLanguage = std::move(text); break;
        case HeaderField::sourceName: script_.sourceName = std::move(text); break;
        case HeaderField::mediaMode:
        case HeaderField::codePage: {
            // Both take a decimal 32-bit number; text that does not parse fails with the
            // directive's name.
            const auto number = parseInt32(text);
            if (!number)
                fail(done.line, "@" + done.keyword + " needs a decimal number");
            (field == HeaderField::mediaMode ? header.mediaMode : header.codePage) = *number;
            break;
        }
        case HeaderField::languageSelection:
            // "true", "True" and "TRUE" are all accepted; any other text is refused.
            if (equalsAsciiNoCase(text, u"TRUE"))
                header.languageSelection = true;
            else if (equalsAsciiNoCase(text, u"FALSE"))
                header.languageSelection = false;
            else
                fail(done.line, "@language-selection is TRUE or FALSE");
            break;
        }
    }

    SourceScript script_;
    size_t lineNumber_ = 0;
    Pending pending_;
    std::vector<Pending> open_;  // @begin-include items whose body is being read
    std::set<std::string> seenFields_;
};

}  // namespace

SourceScript parseScriptSource(std::string_view utf8, std::u16string_view fileName)
{
    return Parser(fileName).run(utf8);
}

}  // namespace pellion::authoring
