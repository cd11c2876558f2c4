// The package text of a built script.

#include "script_builder.h"

#include <cstdio>

namespace pellion::testing {

namespace {

// The index fills the last group of a GUID-shaped id as twelve zero-padded digits, so statement 7
// gets {00000000-0000-4000-8000-000000000007}. text() uses the id to tie a statement to its
// parameter block.
std::string statementId(size_t i)
{
    char id[40];
    std::snprintf(id, sizeof id, "{00000000-0000-4000-8000-%012zu}", i);
    return id;
}

}  // namespace

// The source is file*number, counting every statement of that file including include statements.
// The level is 0*0 at the top, otherwise result*depth. For example, two top statements get
// main.oxa*0 and main.oxa*1. Then beginInclude("a.oxa", "R") takes main.oxa*2, and the first
// included statement gets a.oxa*0 with level R*1.
ScriptBuilder& ScriptBuilder::push(std::string name, std::vector<std::string> parameters, bool disabled)
{
    Include& include = includes_.back();
    const int depth = static_cast<int>(includes_.size()) - 1;
    std::string source = include.file + "*" + std::to_string(include.next++);
    statements_.push_back({std::move(name), std::move(parameters), disabled, std::move(source),
                           (depth == 0 ? std::string("0") : include.result) + "*" + std::to_string(depth)});
    return *this;
}

ScriptBuilder& ScriptBuilder::add(std::string name, std::vector<std::string> parameters)
{
    return push(std::move(name), std::move(parameters), false);
}

ScriptBuilder& ScriptBuilder::disabled(std::string name, std::vector<std::string> parameters)
{
    return push(std::move(name), std::move(parameters), true);
}

ScriptBuilder& ScriptBuilder::beginInclude(std::string file, std::string result)
{
    // Without this, the next statement of the outer file would reuse the number of the include
    // statement itself.
    ++includes_.back().next;  // the include statement takes one number of its file
    includes_.push_back({std::move(file), std::move(result), 0});
    return *this;
}

ScriptBuilder& ScriptBuilder::endInclude()
{
    // The main.oxa entry is never popped, so a surplus endInclude is ignored and push always has a
    // current file.
    if (includes_.size() > 1)
        includes_.pop_back();
    return *this;
}

ScriptBuilder& ScriptBuilder::compilerVariable(std::string name, std::string value)
{
    // Stored flat, name then value, which is the form written out as section 23.
    compilerVariables_.push_back(std::move(name));
    compilerVariables_.push_back(std::move(value));
    return *this;
}

ScriptBuilder& ScriptBuilder::plugin(std::string command)
{
    plugins_.push_back(std::move(command));
    return *this;
}

ScriptBuilder& ScriptBuilder::title(std::string text)
{
    title_ = std::move(text);
    return *this;
}

ScriptBuilder& ScriptBuilder::productCode(std::string code)
{
    productCode_ = std::move(code);
    return *this;
}

ScriptBuilder& ScriptBuilder::header(std::string id, std::vector<std::pair<std::string, std::string>> files)
{
    commandHeaders_.push_back(id);
    // The header refers to the zero-based index of the statement added last.
    commandHeaders_.push_back(std::to_string(statements_.size() - 1));
    if (!files.empty()) {
        fileHeaders_.push_back(id);
        // A file group is the id and the NEWHEADER marker, followed by media path and subfolder
        // alternating.
        fileHeaders_.push_back("NEWHEADER");
        for (auto& [media, subfolder] : files) {
            fileHeaders_.push_back(media);
            fileHeaders_.push_back(subfolder);
        }
    }
    return *this;
}

ScriptBuilder& ScriptBuilder::payloadSize(int64_t bytes)
{
    payloadSize_ = bytes;
    return *this;
}

std::string ScriptBuilder::text() const
{
    // The text starts with the UTF-8 byte order mark, and every line ends in CRLF.
    std::string out = "\xEF\xBB\xBF";
    auto line = [&out](const std::string& text) { out += text + "\r\n"; };
    // A list is its items followed by a lone $ line. An item that is itself $ is written as
    // $DOLLAR$, so it cannot end the list early.
    auto list = [&](const std::vector<std::string>& lines) {
        for (const auto& text : lines)
            line(text == "$" ? "$DOLLAR$" : text);
        line("$");
    };
    std::vector<std::string> names, ids, blocks, states, sources, levels, media;
    // names, ids, states, sources, levels and media hold one entry per statement, in the same
    // order. blocks holds only statements that have parameters, each as its id followed by its
    // parameters.
    for (size_t i = 0; i < statements_.size(); ++i) {
        const Line& statement = statements_[i];
        names.push_back(statement.name);
        ids.push_back(statementId(i));
        // C marks a disabled statement, and an empty line marks an enabled one.
        states.push_back(statement.disabled ? "C" : "");
        sources.push_back(statement.source);
        levels.push_back(statement.include);
        media.push_back("");
        if (!statement.parameters.empty()) {
            blocks.push_back(statementId(i));
            blocks.insert(blocks.end(), statement.parameters.begin(), statement.parameters.end());
        }
    }
    // The trailing numbers give each section's position among the 28. Lists end with their $ line,
    // and single values take one line each.
    list(names);                                      // 1
    list(ids);                                        // 2
    list(blocks);                                     // 3
    list(states);                                     // 4
    line(productCode_);                               // 5
    line(title_);                                     // 6
    list(plugins_);                                   // 7
    line("Brennic Ltd.");                             // 8
    line("");                                         // 9
    line("");                                         // 10
    line("");                                         // 11
    line("");                                         // 12
    line("2.0.47");                                   // 13
    list({});                                         // 14
    list(media);                                      // 15
    line("1");                                        // 16
    list({});                                         // 17
    line("{3EDCCA79-A858-4303-9BCF-1D96429E97D7}");   // 18
    list({});                                         // 19
    line("FALSE");                                    // 20
    line("English");                                  // 21
    list(commandHeaders_);                            // 22
    list(compilerVariables_);                         // 23
    line("1252");                                     // 24
    list(sources);                                    // 25
    line(std::to_string(payloadSize_));               // 26
    list(fileHeaders_);                               // 27
    list(levels);                                     // 28
    return out;
}

TScriptPackage ScriptBuilder::package() const
{
    // Parses text() with LoadScriptPackage, so a test's package goes through the same loading as a
    // script text.
    return LoadScriptPackage(text());
}

}  // namespace pellion::testing
