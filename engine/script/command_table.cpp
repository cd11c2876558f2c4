// The command registry.

#include "engine/script/command_table.h"

#include <stdexcept>

#include "common/text.h"

namespace pellion {

void CommandTable::add(std::u16string name, CommandHandler handler, CommandCheck check)
{
    // Converted before name is moved into the map, so the error can still name it.
    const std::string printable = toUtf8(name);
    // try_emplace keeps the first entry; a duplicate throws and leaves the table unchanged.
    if (!entries_.try_emplace(std::move(name), CommandEntry{std::move(handler), std::move(check)}).second)
        throw std::logic_error("command registered twice: " + printable);
}

const CommandEntry* CommandTable::find(std::u16string_view name) const
{
    // Builds a key string from the view because the map only looks up by std::u16string; the
    // letter case must match exactly.
    const auto found = entries_.find(std::u16string(name));
    return found == entries_.end() ? nullptr : &found->second;
}

std::vector<std::u16string> CommandTable::names() const
{
    std::vector<std::u16string> list;
    list.reserve(entries_.size());
    // The order is the hash map's iteration order.
    for (const auto& [name, entry] : entries_)
        list.push_back(name);
    return list;
}

}  // namespace pellion
