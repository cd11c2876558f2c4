// Installation statements and "Apply Changes": recording each statement as
// an action of the native engine (carried out at once, or deferred until
// "Apply Changes") or as Windows Installer properties, and applying them.
#pragma once

#include <string>
#include <vector>

namespace pellion {

class CommandTable;
class Statement;
struct CommandServices;
class NativeEngine;

void registerInstallCommands(CommandTable& commands, CommandServices& services);

// The action data items of an installation statement, in the order the
// native engine reads them (the header prefix first where there is one).
std::vector<std::u16string> BuildActionData(const Statement& st, CommandServices& services);

// The native engine of the run, made on first use.
NativeEngine& nativeEngineOf(const Statement& st, CommandServices& services);

}  // namespace pellion
