/*
 * Counts what is broken in a script block and words the summary, working from an index that was
 * already read and changing neither block nor index. A script counts as undefined by the text of
 * its name and parent, and that one test feeds both the script count and the per-string table used
 * for instances. The block-only counts are the base on which the whole-save health and the printed
 * lines build.
 */
#include "model/papyrus/papyrushealth.h"

#include "model/save/refid.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace quillmark {

namespace {

// The engine's scripts that extend nothing. Every other script without a parent is a stub.
constexpr std::array<std::string_view, 4> kRootScripts = {"ScriptObject", "Form", "Alias",
                                                          "ActiveMagicEffect"};

} // namespace

bool IsRootScript(std::string_view name)
{
    return std::any_of(kRootScripts.begin(), kRootScripts.end(), [name](std::string_view root) {
        // The sizes must match first: this std::equal has no end for the root, so a longer name
        // would read past it, and "For" would pass as "Form".
        return name.size() == root.size() &&
               std::equal(name.begin(), name.end(), root.begin(), [](char a, char b) {
                   // The casts keep bytes above 127 from reaching tolower as negative values,
                   // which it does not accept.
                   return std::tolower(uint8_t(a)) == std::tolower(uint8_t(b));
               });
    });
}

bool IsUndefinedScript(std::span<const uint8_t> block, const TPapyrusIndex &index,
                       const TPapyrusScript &script)
{
    // "Form" extending "ScriptObject" fails the first test, "ScriptObject" with no parent fails
    // the second; a mod script with an empty parent passes both.
    return PapyrusString(block, index, script.Parent).empty() &&
           !IsRootScript(PapyrusString(block, index, script.Name));
}

std::vector<bool> UndefinedScriptNames(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    // One flag per string, so each script's Name must be an index below Strings.size(); the access
    // below does not check it.
    std::vector<bool> undefined(index.Strings.size());
    for (const TPapyrusScript &s : index.Scripts)
        if (IsUndefinedScript(block, index, s))
            undefined[s.Name] = true;
    return undefined;
}

TPapyrusHealth PapyrusHealth(std::span<const uint8_t> block, const TPapyrusIndex &index)
{
    TPapyrusHealth h;
    for (const TPapyrusInstance &i : index.Instances)
        h.UnattachedInstances += i.RefID == 0;
    for (const TPapyrusScript &s : index.Scripts)
        h.UndefinedScripts += IsUndefinedScript(block, index, s);
    return h;
}

TPapyrusFileHealth PapyrusFileHealth(const TFOSFile &f, std::span<const uint8_t> block,
                                     const TPapyrusIndex &index)
{
    TPapyrusFileHealth h;
    // Fills just the two inherited counts; the others are set below.
    static_cast<TPapyrusHealth &>(h) = PapyrusHealth(block, index);
    h.ActiveScripts = index.ActiveScripts.size();
    h.SuspendedStacks = index.SuspendedStacks1.size() + index.SuspendedStacks2.size();

    const std::vector<bool> undefinedName = UndefinedScriptNames(block, index);
    // Script is a string index here, so one lookup per element replaces a search through the
    // scripts.
    for (const auto *list : {&index.Instances, &index.References})
        for (const TPapyrusInstance &i : *list)
            h.UndefinedInstances += undefinedName[i.Script];

    // A created form's RefID is kind 2; the change forms hold every one the save still has.
    std::vector<uint32_t> created;
    for (const TChangeForm &cf : f.ChangeForms)
        if (RefKindOf(cf.FormID) == TRefKind::Created)
            created.push_back(RefValueOf(cf.FormID));
    // binary_search below needs sorted values.
    std::sort(created.begin(), created.end());
    // The top two of the RefID's 24 bits are the kind, the low 22 the value: 0x800005 gives kind
    // 2, value 5. Several instances on one missing form count separately.
    for (const TPapyrusInstance &i : index.Instances)
        if (i.RefID >> 22 == uint32_t(TRefKind::Created) &&
            !std::binary_search(created.begin(), created.end(), i.RefID & 0x3FFFFF))
            ++h.MissingCreatedForms;
    return h;
}

std::vector<std::string> PapyrusSummaryLines(std::span<const uint8_t> block,
                                             const TPapyrusIndex &index)
{
    const TPapyrusHealth h = PapyrusHealth(block, index);
    const auto line = [](const char *name, size_t n) {
        return std::string(name) + ": " + std::to_string(n);
    };
    // The two stack lists stay apart here, as in "Suspended stacks: 1 / 0", while
    // PapyrusFileHealth adds them up.
    return {
        line("Papyrus version", index.Version),
        line("Strings", index.Strings.size()),
        line("Scripts", index.Scripts.size()),
        line("Structs", index.Structs.size()),
        line("Script instances", index.Instances.size()),
        line("References", index.References.size()),
        line("Struct instances", index.StructInstances.size()),
        line("Arrays", index.Arrays.size()),
        line("Active scripts", index.ActiveScripts.size()),
        line("Function messages", index.FunctionMessages.size()),
        line("Suspended stacks", index.SuspendedStacks1.size()) + " / " +
            std::to_string(index.SuspendedStacks2.size()),
        line("Queued unbinds", index.QueuedUnbinds.size()),
        line("Unattached instances", h.UnattachedInstances),
        line("Undefined scripts", h.UndefinedScripts),
        line("Size", block.size()) + " bytes",
    };
}

} // namespace quillmark
