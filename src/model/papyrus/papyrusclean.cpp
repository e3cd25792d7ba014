#include "model/papyrus/papyrusclean.h"

#include "model/papyrus/papyrushealth.h"
#include "model/save/hugepages.h"
#include "model/save/refid.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillmark {

namespace {

// The names that running or waiting scripts hold: whatever they name stays.
class TRunningNames : public TPapyrusNameSink
{
public:
    std::vector<uint64_t> ids;
    std::vector<uint32_t> scripts;

    void record(TPapyrusRecord kind, size_t) override { m_running = IsRunningRecord(kind); }
    void object(uint64_t id) override
    {
        if (m_running)
            ids.push_back(id);
    }
    void script(uint32_t name) override
    {
        if (m_running)
            scripts.push_back(name);
    }

    void sort()
    {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::sort(scripts.begin(), scripts.end());
        scripts.erase(std::unique(scripts.begin(), scripts.end()), scripts.end());
    }
    bool namesID(uint64_t id) const { return std::binary_search(ids.begin(), ids.end(), id); }
    bool namesScript(uint32_t name) const
    {
        return std::binary_search(scripts.begin(), scripts.end(), name);
    }

private:
    bool m_running = false;
};

// Counts the names of removed elements in a block they were taken out of.
class TDanglingNames : public TPapyrusNameSink
{
public:
    explicit TDanglingNames(const std::vector<uint64_t> &removedIDs) : m_removedIDs(removedIDs) {}

    size_t count = 0;

    void record(TPapyrusRecord, size_t) override {}
    void object(uint64_t id) override
    {
        count += std::binary_search(m_removedIDs.begin(), m_removedIDs.end(), id);
    }
    void script(uint32_t) override {}

private:
    const std::vector<uint64_t> &m_removedIDs;
};

// Which plugin list entries carry one of the names of `choice`.
struct TPluginMatch
{
    std::vector<bool> regular;
    std::vector<bool> light;

    TPluginMatch(const TFOSFile &f, const std::vector<std::string> &names)
        : regular(f.PluginInfo.Plugins.size()), light(f.PluginInfo.LightPlugins.size())
    {
        const auto listed = [&names](const wstring &name) {
            return std::find(names.begin(), names.end(), WStringToStr(name)) != names.end();
        };
        for (size_t i = 0; i < regular.size(); ++i)
            regular[i] = listed(f.PluginInfo.Plugins[i]);
        for (size_t i = 0; i < light.size(); ++i)
            light[i] = listed(f.PluginInfo.LightPlugins[i]);
    }

    bool owns(const TFOSFile &f, uint32_t refID) const
    {
        const TOwner owner = ResolveRefID(f, refID).Owner;
        if (owner.Kind == TOwnerKind::Plugin)
            return regular[owner.Index];
        if (owner.Kind == TOwnerKind::LightPlugin)
            return light[owner.Index];
        return false;
    }
};

// One change of the block: a span left out, or a count written anew.
struct TBlockEdit
{
    uint32_t Offset = 0;
    uint32_t Size = 0;
    bool Count = false;
    uint32_t Value = 0;

    static TBlockEdit drop(TPapyrusSpan span) { return {span.Offset, span.Size, false, 0}; }
    static TBlockEdit count(uint32_t at, size_t value) { return {at, 4, true, uint32_t(value)}; }
};

// The block with `edits` (in the order of the block) made, in memory of its own in huge pages
// (it is as large as the block at most), which the save's entry then views.
TBytes WriteBlock(std::span<const uint8_t> block, const std::vector<TBlockEdit> &edits)
{
    const std::shared_ptr<uint8_t> buffer(
        static_cast<uint8_t *>(AllocateLarge(block.size())),
        [capacity = block.size()](uint8_t *p) { FreeLarge(p, capacity); });
    size_t size = 0;
    size_t pos = 0;
    const auto copyTo = [&](size_t at) {
        std::memcpy(buffer.get() + size, block.data() + pos, at - pos);
        size += at - pos;
        pos = at;
    };
    for (const TBlockEdit &e : edits) {
        copyTo(e.Offset);
        if (e.Count) {
            std::memcpy(buffer.get() + size, &e.Value, 4);
            size += 4;
        }
        pos = size_t(e.Offset) + e.Size;
    }
    copyTo(block.size());
    return TBytes::view(buffer, buffer.get(), size);
}

} // namespace

TPapyrusCleanResult CleanPapyrus(const TFOSFile &f, const TPapyrusCleanChoice &choice, bool write)
{
    TPapyrusCleanResult result;
    const TGlobalData *entry = FindPapyrusEntry(f);
    if (!entry) {
        result.Reason = "the save has no script data";
        return result;
    }
    const std::span<const uint8_t> block = entry->Data.span();
    TRunningNames running;
    TPapyrusRead read = ReadPapyrus(block, f.FormVersion, &running);
    if (!read.Understood) {
        result.Reason = read.Reason;
        result.StoppedAt = read.StoppedAt;
        return result;
    }
    result.Understood = true;
    result.BytesBefore = result.BytesAfter = block.size();
    running.sort();
    const TPapyrusIndex &x = read.Index;

    // Scripts to remove, by the string of their name: instances name their script that way.
    const std::vector<bool> undefinedName =
        choice.Undefined ? UndefinedScriptNames(block, x) : std::vector<bool>(x.Strings.size());
    const TPluginMatch plugins(f, choice.Plugins);

    // A script stays while anything of it stays.
    std::vector<bool> scriptInUse(x.Strings.size());
    std::vector<uint64_t> removedIDs;
    const auto decide = [&](const TPapyrusInstance &i, bool remove) {
        if (remove && running.namesID(i.ID)) {
            ++result.KeptRunning;
            remove = false;
        }
        if (remove)
            removedIDs.push_back(i.ID);
        else
            scriptInUse[i.Script] = true;
        return remove;
    };
    std::vector<bool> instanceGoes(x.Instances.size());
    for (size_t n = 0; n < x.Instances.size(); ++n) {
        const TPapyrusInstance &i = x.Instances[n];
        instanceGoes[n] =
            decide(i, undefinedName[i.Script] || (choice.Unattached && i.RefID == 0) ||
                          (!choice.Plugins.empty() && i.RefID != 0 && plugins.owns(f, i.RefID)));
        result.Instances += instanceGoes[n];
    }
    std::vector<bool> referenceGoes(x.References.size());
    for (size_t n = 0; n < x.References.size(); ++n) {
        referenceGoes[n] = decide(x.References[n], undefinedName[x.References[n].Script]);
        result.References += referenceGoes[n];
    }
    // A stub has no parent, so no stub extends another: the scripts that extend one all stay.
    std::vector<bool> extended(x.Strings.size());
    for (const TPapyrusScript &s : x.Scripts)
        if (!undefinedName[s.Name])
            extended[s.Parent] = true;
    std::vector<bool> scriptGoes(x.Scripts.size());
    for (size_t n = 0; n < x.Scripts.size(); ++n) {
        const uint32_t name = x.Scripts[n].Name;
        if (!undefinedName[name])
            continue;
        // An instance of it that stays is counted already where it was kept: its script is
        // kept for it, a reason of its own.
        if (running.namesScript(name))
            ++result.KeptRunning;
        else if (scriptInUse[name])
            ++result.KeptForInstances;
        else if (extended[name])
            ++result.KeptParents;
        else
            scriptGoes[n] = true;
        result.UndefinedScripts += scriptGoes[n];
    }
    if (result.removed() == 0)
        return result;

    // What the new block leaves out, and the counts it writes anew, in the order of the block:
    // taken from the index so that the index can go before the new block is made (a bloated
    // block's index is as large as a third of the block, the new block up to the whole).
    std::vector<TBlockEdit> edits;
    edits.reserve(3 + result.UndefinedScripts + 2 * (result.Instances + result.References));
    edits.push_back(TBlockEdit::count(x.ScriptCountAt, x.Scripts.size() - result.UndefinedScripts));
    for (size_t n = 0; n < x.Scripts.size(); ++n)
        if (scriptGoes[n])
            edits.push_back(TBlockEdit::drop(x.Scripts[n].Where));
    edits.push_back(TBlockEdit::count(x.InstanceCountAt, x.Instances.size() - result.Instances));
    for (size_t n = 0; n < x.Instances.size(); ++n)
        if (instanceGoes[n])
            edits.push_back(TBlockEdit::drop(x.Instances[n].Where));
    edits.push_back(TBlockEdit::count(x.ReferenceCountAt, x.References.size() - result.References));
    for (size_t n = 0; n < x.References.size(); ++n)
        if (referenceGoes[n])
            edits.push_back(TBlockEdit::drop(x.References[n].Where));
    for (size_t n = 0; n < x.Instances.size(); ++n)
        if (instanceGoes[n])
            edits.push_back(TBlockEdit::drop(x.Instances[n].Data));
    for (size_t n = 0; n < x.References.size(); ++n)
        if (referenceGoes[n])
            edits.push_back(TBlockEdit::drop(x.References[n].Data));
    const size_t scriptsLeft = x.Scripts.size() - result.UndefinedScripts;
    const size_t instancesLeft = x.Instances.size() - result.Instances;
    const size_t referencesLeft = x.References.size() - result.References;
    read = TPapyrusRead();
    std::vector<bool>().swap(instanceGoes);
    std::vector<bool>().swap(referenceGoes);

    TBytes cleaned = WriteBlock(block, edits);
    std::vector<TBlockEdit>().swap(edits);
    result.BytesAfter = cleaned.size();

    // The new block is held to the same rule as any other: a block that does not read exactly
    // is never written. The same reading counts the names of removed elements that stay behind:
    // every record in it is one that stays.
    std::sort(removedIDs.begin(), removedIDs.end());
    TDanglingNames dangling(removedIDs);
    const TPapyrusRead again = ReadPapyrus(cleaned.span(), f.FormVersion, &dangling);
    if (!again.Understood || again.Index.Instances.size() != instancesLeft ||
        again.Index.References.size() != referencesLeft ||
        again.Index.Scripts.size() != scriptsLeft) {
        result = TPapyrusCleanResult();
        result.Reason = "the cleaned script data does not read exactly" +
                        (again.Understood ? std::string() : ": " + again.Reason);
        return result;
    }
    result.DanglingNames = dangling.count;
    if (write)
        result.Block = std::move(cleaned);
    return result;
}

bool ApplyPapyrusClean(TFOSFile &f, TPapyrusCleanResult &&result)
{
    if (!result.Understood || result.removed() == 0 || result.Block.empty())
        return false;
    for (TGlobalData &g : f.GlobalDataTable3) {
        if (g.Type != kPapyrusEntryType)
            continue;
        g.Length = uint32_t(result.Block.size());
        g.Data = std::move(result.Block);
        return true;
    }
    return false;
}

std::string CountedText(size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string> PapyrusCleanLines(const TPapyrusCleanResult &result, bool dryRun)
{
    const std::string verb = dryRun ? "Would remove " : "Removed ";
    const std::string keep = dryRun ? "Would keep " : "Kept ";
    std::vector<std::string> lines = {
        verb + CountedText(result.UndefinedScripts, "undefined script", "undefined scripts"),
        verb + CountedText(result.Instances, "script instance", "script instances"),
        verb + CountedText(result.References, "reference", "references"),
    };
    if (result.KeptRunning != 0)
        lines.push_back(keep + CountedText(result.KeptRunning, "element", "elements") +
                        " named by running scripts");
    if (result.KeptForInstances != 0)
        lines.push_back(
            keep + CountedText(result.KeptForInstances, "undefined script", "undefined scripts") +
            " whose kept instances need them");
    if (result.KeptParents != 0)
        lines.push_back(keep +
                        CountedText(result.KeptParents, "undefined script", "undefined scripts") +
                        " that other scripts extend");
    if (result.DanglingNames != 0)
        lines.push_back((dryRun ? "Would leave " : "Left ") +
                        CountedText(result.DanglingNames, "name", "names") +
                        " of removed elements in other data");
    return lines;
}

} // namespace quillmark
