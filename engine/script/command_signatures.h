// What every statement the engine carries out reads from its parameter block:
// how many lines, and which line names a result variable that must not be
// empty. The package reader never checks where a block ends, so a block
// shorter than its command reads hands the command the next block's id; the
// authoring tool refuses such statements from this table, validation checks
// the result names from it, and debug builds check every handler read
// against it. A command family that joins the engine adds its commands here.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pellion {

class StatementView;

// How the result variable is written in its parameter.
enum class ResultForm {
    none,             // the command stores no result that must be named
    name,             // the text as written
    nameOrReference,  // the name between two "$" signs, else the text
    nameBeforeBar,    // the text before the first "|" (a computer may follow it)
};

struct CommandSignature {
    std::u16string_view name;
    int parameterLines;     // the highest parameter number the command reads
    int resultParameter;    // the result variable's parameter, 0 for none
    ResultForm resultForm;
};

// Every statement name the engine carries out, the loop's own included.
std::span<const CommandSignature> commandSignatures();
// Nothing for a name the engine does not carry out.
const CommandSignature* findCommandSignature(std::u16string_view name);
// The result variable the statement names, as the command will read it;
// empty for a command without a required result.
std::u16string requiredResultName(const CommandSignature& signature, const StatementView& statement);

}  // namespace pellion
