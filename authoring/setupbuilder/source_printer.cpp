// Laying out the draft as source: header directives, then the statement tree
// rebuilt from the include records.

#include "authoring/setupbuilder/source_printer.h"

#include <memory>

#include "authoring/setupbuilder/payload.h"
#include "common/numbers.h"
#include "common/text.h"

namespace pellion::authoring {

namespace {

// Exactly one of statement and include is set, except on the root, which has neither. Only include
// nodes have children.
struct Node {
    const DraftStatement* statement = nullptr;  // else an include
    const DraftInclude* include = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

// Places each statement under the include records in force where it stands:
// include records open at their first statement, in the order they were
// written, and an include closes when a statement or a later include is
// shallower. False when the records and the statements' depths disagree.
bool buildTree(const PackageDraft& draft, Node& root)
{
    // Shrinking this stack closes includes. An entry at index d is the parent for items at depth
    // d.
    std::vector<Node*> open{&root};  // open.size() - 1 is the current depth
    size_t next = 0;
    // The loop runs one step past the last statement so that includes recorded at firstStatement
    // == statements.size() (empty trailing includes) still open.
    for (size_t at = 0; at <= draft.statements.size(); ++at) {
        while (next < draft.includes.size() && draft.includes[next].firstStatement == at) {
            const DraftInclude& include = draft.includes[next++];
            // An include at depth d goes under open[d-1]. Depth 1 goes under root. Depth 3 while
            // only root and one include are open (size 2) would skip a level, so it is rejected.
            if (include.depth < 1 || static_cast<size_t>(include.depth) > open.size())
                return false;
            // Closes every include at depth d or deeper, so a second include at the same statement
            // and depth becomes a sibling, not a child.
            open.resize(static_cast<size_t>(include.depth));
            auto node = std::make_unique<Node>();
            node->include = &include;
            Node* placed = node.get();
            open.back()->children.push_back(std::move(node));
            open.push_back(placed);
        }
        // A record left with firstStatement before the current statement was out of order and can
        // never be placed.
        if (next < draft.includes.size() && draft.includes[next].firstStatement < at)
            return false;
        if (at == draft.statements.size())
            break;
        const DraftStatement& statement = draft.statements[at];
        // A statement at depth d needs d+1 open entries. Depth 0 after an include closes
        // everything back to the root.
        if (statement.includeDepth < 0 || static_cast<size_t>(statement.includeDepth) + 1 > open.size())
            return false;
        open.resize(static_cast<size_t>(statement.includeDepth) + 1);
        auto node = std::make_unique<Node>();
        node->statement = &statement;
        open.back()->children.push_back(std::move(node));
    }
    // Records pointing past the last statement were never placed, so they also count as a
    // mismatch.
    return next == draft.includes.size();
}

class Printer {
public:
    void directive(const char* keyword, std::u16string_view value)
    {
        out_ += "@";
        out_ += keyword;
        out_ += " |" + toUtf8(value) + "\n";
    }

    // An include prints as a begin/end block, its children two spaces deeper. The result variable
    // is a bare "|" line that appears only when set.
    void node(const Node& node, int indent)
    {
        const std::string pad(static_cast<size_t>(indent) * 2, ' ');
        if (node.include) {
            out_ += pad + "@begin-include |" + toUtf8(node.include->file) + "\n";
            if (!node.include->result.empty())
                out_ += pad + "  |" + toUtf8(node.include->result) + "\n";
            out_ += pad + "  @id |" + toUtf8(node.include->id) + "\n";
            for (const auto& child : node.children)
                this->node(*child, indent + 1);
            out_ += pad + "@end-include\n";
            return;
        }
        statement(*node.statement, pad);
    }

    void statement(const DraftStatement& statement, const std::string& pad)
    {
        // Names that would misread when written bare fall back to "@command |name"; the disabled
        // flag then becomes a separate @disabled line.
        if (canStandAlone(statement.name)) {
            out_ += pad + (statement.disabled ? "[disabled] " : "") + toUtf8(statement.name) + "\n";
        } else {
            out_ += pad + "@command |" + toUtf8(statement.name) + "\n";
            if (statement.disabled)
                out_ += pad + "  @disabled\n";
        }
        // Every statement carries its id explicitly, and so does each include above.
        out_ += pad + "  @id |" + toUtf8(statement.id) + "\n";
        if (!statement.mediaFolder.empty())
            out_ += pad + "  @media-folder |" + toUtf8(statement.mediaFolder) + "\n";
        for (const auto& file : statement.files) {
            // The media path is prefixed with the setup media folder; a target subfolder follows
            // as a second "|" field.
            out_ += pad + "  @files |" + toUtf8(printedPayloadPath(file.mediaPath));
            if (!file.targetSubfolder.empty())
                out_ += " |" + toUtf8(file.targetSubfolder);
            out_ += "\n";
        }
        for (const auto& param : statement.params)
            out_ += pad + "  |" + toUtf8(param) + "\n";
    }

    void text(const std::string& text) { out_ += text; }
    std::string take() { return std::move(out_); }

private:
    // A name written bare is read back trimmed and must not look like another
    // kind of line.
    static bool canStandAlone(std::u16string_view name)
    {
        if (name.empty())
            return false;
        const char16_t first = name.front();
        const char16_t last = name.back();
        // Leading or trailing blanks would be lost when the line is read back trimmed.
        if (first == u' ' || first == u'\t' || last == u' ' || last == u'\t')
            return false;
        // These first characters start other kinds of lines: a "#" comment, a "|" value, an "@"
        // directive, or the "[disabled]" marker.
        return first != u'#' && first != u'|' && first != u'@' && first != u'[';
    }

    std::string out_;
};

}  // namespace

std::u16string printedPayloadPath(std::u16string_view mediaPath)
{
    // Joins the media folder and the media path with a backslash whatever the platform, matching
    // the form @files lines are written in.
    return std::u16string(setupMediaFolder) + u"\\" + std::u16string(mediaPath);
}

std::string printSource(const PackageDraft& draft, std::vector<std::string>& warnings)
{
    Printer printer;
    const auto& header = draft.header;
    printer.text("# Script source of a setup package, printed by setupbuilder.\n");
    // Only source-name is left out when empty. Every other header directive is printed even with
    // an empty value, so the printed header is always complete.
    if (!draft.sourceName.empty())
        printer.directive("source-name", draft.sourceName);
    printer.directive("product-code", header.productCode);
    printer.directive("title", header.title);
    printer.directive("publisher", header.publisher);
    printer.directive("contact", header.contact);
    printer.directive("help-link", header.helpLink);
    printer.directive("update-link", header.updateInfoLink);
    printer.directive("comments", header.comments);
    printer.directive("version", header.productVersion);
    printer.directive("media-mode", formatInt(header.mediaMode));
    printer.directive("revision-code", header.revisionCode);
    printer.directive("language-selection", header.languageSelection ? u"TRUE" : u"FALSE");
    printer.directive("default-language", header.defaultLanguage);
    printer.directive("code-page", formatInt(header.codePage));
    for (const auto& command : header.pluginCommands)
        printer.directive("plugin-command", command);
    // Name and value pairs take two lines: the name on the directive line, the value on an
    // indented "|" line.
    for (const auto& [name, value] : header.compilerVariables)
        printer.text("@compiler-variable |" + toUtf8(name) + "\n  |" + toUtf8(value) + "\n");
    for (const auto& [component, size] : header.componentSizes)
        printer.text("@component-size |" + toUtf8(component) + "\n  |" + toUtf8(formatInt(size)) + "\n");
    printer.text("\n");

    Node root;
    // On a mismatch, the statements print flat in their stored order, so none is lost; only the
    // include blocks are dropped, with a warning.
    if (!buildTree(draft, root)) {
        warnings.push_back("the include records do not fit the statements; statements printed without includes");
        root.children.clear();
        for (const auto& statement : draft.statements) {
            auto node = std::make_unique<Node>();
            node->statement = &statement;
            root.children.push_back(std::move(node));
        }
    }
    for (const auto& child : root.children)
        printer.node(*child, 0);
    return printer.take();
}

}  // namespace pellion::authoring
