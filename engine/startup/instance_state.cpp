// Reading an instance data file into the run and writing the run into one.

#include "engine/startup/instance_state.h"

#include <algorithm>
#include <array>

#include "common/letter_case.h"
#include "common/text.h"
#include "common/text_lines.h"
#include "engine/script/script_environment.h"
#include "engine/startup/instance_data.h"

namespace pellion {

namespace {

// The context name passed with every variable this file sets while reading instance data.
constexpr char16_t loadContext[] = u"LoadComponents";

// Matches mode against the three known names, ignoring case. On a match it stores the known
// spelling, so "X64" becomes "x64". On no match, canonical is left untouched and false is
// returned.
bool knownBitnessMode(std::u16string_view mode, std::u16string& canonical)
{
    for (const char16_t* known : {u"Win32", u"x64", u"ia64"})
        if (equalsNoCase(mode, known)) {
            canonical = known;
            return true;
        }
    return false;
}

void append(std::vector<std::u16string>& to, const std::vector<std::u16string>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Names and states are parallel: a file whose state list is shorter or longer
// than its name list must not shift the states of other components.
void appendComponents(ComponentTable& components, const std::vector<std::u16string>& names,
                      std::vector<std::u16string> states)
{
    // Pads a short state list with "FALSE" and drops extra states, so three names with one state
    // store that state plus two "FALSE" entries.
    states.resize(names.size(), u"FALSE");
    const size_t before = components.names.size();
    // Brings the table's own state list to the current name count first, so the new states start
    // at the same index as the new names.
    components.states.resize(before);
    append(components.names, names);
    append(components.states, states);
}

void mergeStates(ComponentTable& components, const std::vector<std::u16string>& names,
                 const std::vector<std::u16string>& states)
{
    // Only rows that have both a name and a state are used. Each row sets the state of every table
    // entry whose name matches ignoring case, and names not in the table are skipped.
    for (size_t row = 0; row < names.size() && row < states.size(); ++row)
        for (size_t i = 0; i < components.names.size(); ++i)
            if (equalsNoCase(components.names[i], names[row])) {
                // The table's state list can be shorter than its name list, so it grows to reach
                // index i, and the gaps it fills are empty strings.
                if (components.states.size() <= i)
                    components.states.resize(i + 1);
                components.states[i] = states[row];
            }
}

void applyLists(InstanceContext& context, InstanceDataFile& file, bool merge, bool keepSizes)
{
    ComponentTable& components = context.components;
    auto& lists = file.lists;
    const auto& names = lists[componentNamesList];
    const auto& states = lists[componentStatesList];
    // Merge mode moves the deleted, hidden and choice lists out of the file, replacing the table's
    // lists, and never touches the sizes.
    if (merge) {
        if (names && states)
            mergeStates(components, *names, *states);
        if (lists[deletedComponentsList])
            components.deleted = std::move(*lists[deletedComponentsList]);
        if (lists[hiddenComponentsList])
            components.hidden = std::move(*lists[hiddenComponentsList]);
        if (lists[choiceComponentsList])
            components.fixed = std::move(*lists[choiceComponentsList]);
        return;
    }
    // Normal mode appends every list the file has; a list the file lacks leaves the table's list
    // as it was.
    if (names && states)
        appendComponents(components, *names, *states);
    if (lists[deletedComponentsList])
        append(components.deleted, *lists[deletedComponentsList]);
    if (lists[hiddenComponentsList])
        append(components.hidden, *lists[hiddenComponentsList]);
    if (lists[choiceComponentsList])
        append(components.fixed, *lists[choiceComponentsList]);
    if (auto& sizes = lists[componentSizesList]; sizes && !keepSizes) {
        // An odd count drops its last entry, e.g. five entries keep four, which is two pairs.
        sizes->resize(sizes->size() / 2 * 2);  // only whole pairs
        append(components.sizes, *sizes);
    }
}

void applyVariables(InstanceContext& context, const InstanceDataFile& file)
{
    ScriptEnvironment& environment = context.environment;
    EngineVariables& variables = environment.variables;
    if (file.targetDir)
        variables.SetVariable(u"TARGETDIR", *file.targetDir, loadContext);
    if (file.allUsers)
        variables.SetVariable(u"ALLUSERS", *file.allUsers, loadContext);
    if (file.startMenu)
        variables.SetVariable(u"STARTMENU", *file.startMenu, loadContext);
    // Counts how many named pairs after a QUAV64WOW pair are still set as variables but not added
    // to the remembered list.
    int unremembered = 0;
    for (const auto& [name, value] : file.pairs) {
        if (equalsNoCase(name, u"QUAV64WOW")) {
            // An unknown mode leaves bitnessMode as it was, and the QUAV64WOW pair itself is never
            // set as a variable.
            knownBitnessMode(value, environment.bitnessMode);
            unremembered = 2;
            continue;
        }
        // Pairs with an empty name are skipped without using up the count.
        if (name.empty())
            continue;
        // E.g. with the pairs A, QUAV64WOW, B, C, D, the names A and D are remembered while B and
        // C are only set. A name already remembered, compared ignoring case, is not added twice.
        if (unremembered > 0) {
            --unremembered;
        } else if (std::none_of(context.remembered.begin(), context.remembered.end(),
                                [&](const std::u16string& known) { return equalsNoCase(known, name); })) {
            context.remembered.push_back(name);
        }
        variables.SetVariable(name, value, loadContext);
    }
}

std::vector<NamedValue> rememberedValues(const InstanceContext& context)
{
    // Pairs each remembered name, in list order, with its current variable value.
    std::vector<NamedValue> values;
    for (const auto& name : context.remembered)
        values.emplace_back(name, context.environment.variables.GetVariable(name));
    return values;
}

}  // namespace

CacheSite InstanceContext::site() const
{
    return CacheSite{files,
                     machine,
                     environment.facts.windows95Family(),
                     environment.variables.GetVariable(u"OVERRIDECACHE"),
                     environment.identity.productCode,
                     environment.identity.revisionCode};
}

bool InstanceContext::patchRun() const
{
    return environment.package.mediaMode == 3;
}

std::u16string InstanceContext::cacheName() const
{
    return patchRun() ? state.patchCacheName : environment.identity.revisionCode;
}

std::u16string InstanceContext::instanceCacheFolder(std::u16string_view name) const
{
    // Returns empty for a name that usableCacheName rejects, before any cache root is worked out.
    if (!usableCacheName(name))
        return {};
    const CacheSite where = site();
    return CacheRoot(where, CacheForAllUsers(where, environment.msiFile, cacheName())) + std::u16string(name) + u"\\";
}

std::u16string InstanceContext::nativeLogBase() const
{
    const std::u16string logging = environment.variables.GetVariable(u"NATIVE_LOGGING");
    // NATIVE_LOGGING counts only when it is non-empty, is not "FALSE" in any letter case, its
    // folder exists and native logs exist for it.
    if (!logging.empty() && !equalsNoCase(logging, u"FALSE") && folderExists(files, folderOfPath(logging))
        && nativeLogsExist(files, logging))
        return logging;
    const std::u16string folder = instanceCacheFolder(cacheName());
    // An empty cache folder stays empty instead of becoming the bare product code.
    return folder.empty() ? folder : folder + environment.identity.productCode;
}

namespace {

// The data file is the only record of an installed instance: the new content
// goes to a file beside it that then replaces it in one step, and whatever
// fails on the way leaves the old file as it was and no temporary file.
void replaceWithContent(InstanceContext& context, std::u16string_view path, std::string_view content)
{
    // The temporary file sits beside the target, e.g. x.ini gets x.ini.dat.
    const std::u16string fresh = std::u16string(path) + u".dat";
    const std::array<std::string_view, 1> pieces{content};
    // The replace step is tried only after the write succeeded, and either failure removes the
    // temporary file.
    if (!context.files.writeFile(fresh, pieces) || !context.machine.replaceFile(fresh, path))
        context.machine.deleteFile(fresh);
}

}  // namespace

void ReadInstanceData(InstanceContext& context, std::u16string_view path, bool merge, bool keepSizes)
{
    std::u16string source(path);
    // In merge mode a missing file reads nothing. Otherwise a cached setup in the same folder is
    // read instead, when one is found.
    if (!fileExists(context.files, source)) {
        if (merge)
            return;
        const auto cached = FindCachedSetup(context.files, folderOfPath(path));
        if (!cached)
            return;
        source = *cached;
    }
    const auto bytes = readWholeFile(context.files, source);
    if (!bytes)
        return;
    InstanceDataFile file = parseInstanceData(*bytes);
    applyLists(context, file, merge, keepSizes);
    applyVariables(context, file);
}

void WriteInstanceData(InstanceContext& context, std::u16string_view path, bool noMediaLine, bool full)
{
    ScriptEnvironment& environment = context.environment;
    const EngineVariables& variables = environment.variables;
    const std::u16string overrideCache = variables.GetVariable(u"OVERRIDECACHE");
    const std::u16string nativeEngine = variables.GetVariable(u"NATIVE_ENGINE");
    // Update mode needs an existing, readable file that updatedInstanceData can rework, and any
    // failure on the way leaves the file untouched.
    if (!full) {
        if (!fileExists(context.files, path))
            return;
        const auto old = readWholeFile(context.files, path);
        if (!old)
            return;
        const auto updated =
            updatedInstanceData(*old, rememberedValues(context), environment.bitnessMode, overrideCache, nativeEngine);
        if (!updated)
            return;
        replaceWithContent(context, path, *updated);
        return;
    }
    const ComponentTable& components = context.components;
    InstanceDataContent content;
    // The lists are taken from the table in the order names, states, deleted, hidden, choice,
    // sizes.
    content.lists = {components.names, components.states, components.deleted,
                     components.hidden, components.fixed, components.sizes};
    // States are written one per name, so a reader never pairs a name with
    // another component's state.
    content.lists[componentStatesList].resize(components.names.size(), u"FALSE");
    content.targetDir = variables.GetVariable(u"TARGETDIR");
    content.allUsers = variables.GetVariable(u"ALLUSERS");
    content.startMenu = variables.GetVariable(u"STARTMENU");
    if (!noMediaLine) {
        const std::u16string& media = environment.settings.mediaDir;
        // The media folder is written in its short form when the machine can give one, and as it
        // stands otherwise.
        content.mediaLine = context.machine.shortPath(media).value_or(media);
    }
    content.remembered = rememberedValues(context);
    content.bitnessMode = environment.bitnessMode;
    content.overrideCache = overrideCache;
    content.nativeEngine = nativeEngine;
    replaceWithContent(context, path, formatInstanceData(content));
}

void loadLineList(FileSystem& files, std::u16string_view path, std::vector<std::u16string>& list)
{
    // A missing or unreadable file leaves the list as it was, while a file that is read replaces
    // it entirely.
    if (!fileExists(files, path))
        return;
    if (const auto bytes = readWholeFile(files, path))
        list = utf8Lines(*bytes);
}

}  // namespace pellion
