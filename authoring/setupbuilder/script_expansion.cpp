// Walking the items of the main script and of every script it includes, in
// order, numbering statements per script file the way error reports count them.

#include "authoring/setupbuilder/script_expansion.h"

#include <algorithm>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/text.h"
#include "engine/script/command_signatures.h"

namespace pellion::authoring {

namespace {

constexpr int maximumDepth = 64;

// One script file being walked: its name, the place of the include that
// brought it in, and what its statements carry in section 28.
struct FileFrame {
    std::u16string file;
    std::vector<SourceStep> place;  // steps leading to this file's statements
    std::u16string result;
    int32_t depth = 0;
    int32_t nextNumber = 0;
};

class Expander {
public:
    Expander(const ScriptLoader& loader) : loader_(loader) {}

    PackageDraft run(const SourceScript& main, std::u16string_view mainName, const PayloadLister& payload)
    {
        draft_.header = main.header;
        draft_.sourceName = main.sourceName.value_or(std::u16string(mainName));
        FileFrame frame{draft_.sourceName, {}, u"0", 0, 0};
        walk(main.items, frame, main.fileName);
        planPayload(draft_, payload);
        return std::move(draft_);
    }

private:
    void walk(const std::vector<SourceItem>& items, FileFrame& frame, const std::u16string& messageFile)
    {
        for (const auto& item : items) {
            std::vector<SourceStep> place = frame.place;
            place.emplace_back(frame.file, frame.nextNumber++);
            if (item.isInclude) {
                include(item, frame, place, messageFile);
            } else {
                checkParameterLines(item, messageFile);
                statement(item.statement, frame, place);
                draft_.statements.back().where = toUtf8(messageFile) + ":" + std::to_string(item.line);
            }
        }
    }

    // The engine never looks for the end of a parameter block: a command that
    // reads more lines than its statement has would take the next statement's
    // id as a parameter. The counts are the engine's own table.
    void checkParameterLines(const SourceItem& item, const std::u16string& messageFile) const
    {
        const SourceStatement& source = item.statement;
        if (source.disabled)
            return;  // the engine reads nothing of a statement it never runs
        const auto& plugins = draft_.header.pluginCommands;
        if (std::find(plugins.begin(), plugins.end(), source.name) != plugins.end())
            return;  // the name is a plug-in's, whatever the engine itself does with it
        const CommandSignature* signature = findCommandSignature(source.name);
        if (!signature || source.params.size() >= static_cast<size_t>(signature->parameterLines))
            return;
        throw BuildError(toUtf8(messageFile) + ":" + std::to_string(item.line) + ": " + toUtf8(source.name) +
                         " reads " + std::to_string(signature->parameterLines) + " parameter lines, the statement has " +
                         std::to_string(source.params.size()));
    }

    void statement(const SourceStatement& source, const FileFrame& frame, const std::vector<SourceStep>& place)
    {
        DraftStatement out;
        out.name = source.name;
        out.params = source.params;
        out.disabled = source.disabled;
        out.mediaFolder = source.mediaFolder;
        out.fileSelections = source.files;
        if (source.id) {
            out.id = *source.id;
        } else {
            std::vector<std::u16string> content{source.name};
            content.insert(content.end(), source.params.begin(), source.params.end());
            out.id = derivedId("statement", place, content);
        }
        out.sourceFile = frame.file;
        out.sourceNumber = place.back().second;
        out.includeResult = frame.result;
        out.includeDepth = frame.depth;
        draft_.statements.push_back(std::move(out));
    }

    void include(const SourceItem& item, const FileFrame& frame, const std::vector<SourceStep>& place,
                 const std::u16string& messageFile)
    {
        const SourceInclude& source = item.include;
        const std::string where = toUtf8(messageFile) + ":" + std::to_string(item.line) + ": ";
        if (frame.depth + 1 > maximumDepth)
            throw BuildError(where + "includes nest deeper than " + std::to_string(maximumDepth));

        DraftInclude out;
        out.id = source.id ? *source.id : derivedId("include", place, {source.file, source.result});
        out.file = source.file;
        out.result = source.result;
        out.firstStatement = draft_.statements.size();
        out.depth = frame.depth + 1;
        draft_.includes.push_back(std::move(out));

        FileFrame inner{source.file, place, source.result, frame.depth + 1, 0};
        if (source.written) {
            walk(source.body, inner, messageFile);
            return;
        }
        LoadedScript loaded;
        try {
            loaded = loader_(source.file);
        } catch (const BuildError& error) {
            throw BuildError(where + error.what());
        }
        for (const auto& open : openFiles_)
            if (open == loaded.key)
                throw BuildError(where + "the script " + toUtf8(source.file) + " includes itself");
        const SourceScript script = parseScriptSource(loaded.bytes, source.file);
        if (script.firstHeaderLine != 0)
            throw BuildError(toUtf8(source.file) + ":" + std::to_string(script.firstHeaderLine) +
                             ": package fields and compiler variables belong in the main script");
        openFiles_.push_back(loaded.key);
        walk(script.items, inner, source.file);
        openFiles_.pop_back();
    }

    const ScriptLoader& loader_;
    PackageDraft draft_;
    std::vector<std::string> openFiles_;
};

}  // namespace

PackageDraft expandScript(const SourceScript& main, std::u16string_view mainName, const ScriptLoader& loader,
                          const PayloadLister& payload)
{
    return Expander(loader).run(main, mainName, payload);
}

}  // namespace pellion::authoring
