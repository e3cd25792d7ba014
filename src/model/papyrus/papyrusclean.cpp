#include "model/papyrus/papyrusclean.h"

#include "model/papyrus/papyrushealth.h"
#include "model/save/hugepages.h"
#include "model/save/refid.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace quillmark {

namespace {

constexpr uint32_t kNone = UINT32_MAX;
// The owner of an instance attached to no form.
constexpr uint32_t kUnattached = kNone - 1;

// An instance or reference as a plan keeps it: where it stands and its script. Its ID is the
// first field of both its header and its data record, read from the block when needed.
struct TPlanElement
{
    TPapyrusSpan Where;
    TPapyrusSpan Data;
    uint32_t Script = 0;
};

// A record's place as the reader tells it, before the instances are counted: its number and
// whether it is an instance's data, a reference's data or any other record.
enum : uint32_t { kInstanceTag = 0, kReferenceTag = 1, kOtherTag = 2 };
constexpr uint32_t Tagged(uint32_t number, uint32_t tag)
{
    return number << 2 | tag;
}

// Thrown by a reading's progress when the user breaks it off; caught in this file.
struct TCleanBroken
{
};

// What the one reading of a plan is told: the names that running or waiting scripts hold
// (whatever they name stays), and every name of an element, with the record that holds it.
// With `progress`, it reports how far into the block the reading has got (0 to 100) and throws
// TCleanBroken when told to stop.
class TPlanNames : public TPapyrusNameSink
{
public:
    TPlanNames(const TProgressEvent &progress, size_t blockSize)
        : m_progress(progress), m_blockSize(std::max<size_t>(blockSize, 1))
    {}

    std::vector<uint64_t> runningIDs;
    std::vector<uint32_t> runningScripts;
    // (Tagged record, ID named).
    std::vector<std::pair<uint32_t, uint64_t>> names;

    void record(TPapyrusRecord kind, size_t number) override
    {
        m_running = IsRunningRecord(kind);
        const uint32_t tag = kind == TPapyrusRecord::InstanceData    ? kInstanceTag
                             : kind == TPapyrusRecord::ReferenceData ? kReferenceTag
                                                                     : kOtherTag;
        m_record = tag == kOtherTag ? Tagged(0, kOtherTag) : Tagged(uint32_t(number), tag);
    }
    void object(uint64_t id) override
    {
        if (m_running)
            runningIDs.push_back(id);
        names.emplace_back(m_record, id);
    }
    void script(uint32_t name) override
    {
        if (m_running)
            runningScripts.push_back(name);
    }
    void at(size_t offset) override
    {
        if (!m_progress || (++m_seen & 0xFFF) != 0)
            return;
        bool stop = false;
        m_progress(int(uint64_t(100) * std::min(offset, m_blockSize) / m_blockSize), stop);
        if (stop)
            throw TCleanBroken();
    }

private:
    const TProgressEvent &m_progress;
    size_t m_blockSize;
    size_t m_seen = 0;
    bool m_running = false;
    uint32_t m_record = Tagged(0, kOtherTag);
};

template <class T> void SortUnique(std::vector<T> &v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The first element with each ID, found in one probe or two: a bloated block names its
// elements millions of times, and a search through a sorted list costs a cache miss a step.
class TIDTable
{
public:
    explicit TIDTable(size_t elements)
        : m_mask(std::bit_ceil(std::max<size_t>(2 * elements, 16)) - 1),
          m_shift(64 - std::bit_width(m_mask)), m_ids(m_mask + 1), m_elements(m_mask + 1, kNone)
    {}

    // The element that holds `id` from now on: `element`, unless an earlier one has it.
    uint32_t insertFirst(uint64_t id, uint32_t element)
    {
        size_t at = slot(id);
        while (m_elements[at] != kNone && m_ids[at] != id)
            at = (at + 1) & m_mask;
        if (m_elements[at] == kNone) {
            m_ids[at] = id;
            m_elements[at] = element;
        }
        return m_elements[at];
    }
    // The first element with `id`, or kNone.
    uint32_t find(uint64_t id) const
    {
        for (size_t at = slot(id);; at = (at + 1) & m_mask) {
            if (m_elements[at] == kNone || m_ids[at] == id)
                return m_elements[at];
        }
    }

private:
    size_t slot(uint64_t id) const
    {
        // Fibonacci hashing, the product's top bits: IDs that differ in their low bits alone
        // spread all the same.
        return size_t((id * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    size_t m_mask;
    int m_shift;
    std::vector<uint64_t> m_ids;
    std::vector<uint32_t> m_elements;
};

// Reports the check of a new block by its records (the headers before them read quickly), and
// counts the names of removed elements that stay behind: every record in the new block is one
// that stays.
class TCheckNames : public TPapyrusNameSink
{
public:
    TCheckNames(const std::vector<uint64_t> &removedIDs, size_t records,
                const TProgressEvent &progress, int from)
        : m_removedIDs(removedIDs), m_records(std::max<size_t>(records, 1)), m_progress(progress),
          m_from(from)
    {}

    size_t count = 0;

    void record(TPapyrusRecord, size_t) override
    {
        if (!m_progress || (++m_seen & 0xFFF) != 0)
            return;
        bool stop = false;
        m_progress(m_from + int(uint64_t(100 - m_from) * std::min(m_seen, m_records) / m_records),
                   stop);
        if (stop)
            throw TCleanBroken();
    }
    void object(uint64_t id) override
    {
        count += std::binary_search(m_removedIDs.begin(), m_removedIDs.end(), id);
    }
    void script(uint32_t) override {}

private:
    const std::vector<uint64_t> &m_removedIDs;
    size_t m_records;
    const TProgressEvent &m_progress;
    int m_from;
    size_t m_seen = 0;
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
// (it is as large as the block at most), which the save's entry then views. Progress from
// `from` to `to` as the bytes are copied; empty when it is broken off.
TBytes WriteBlock(std::span<const uint8_t> block, const std::vector<TBlockEdit> &edits,
                  const TProgressEvent &progress, int from, int to)
{
    const std::shared_ptr<uint8_t> buffer(
        static_cast<uint8_t *>(AllocateLarge(block.size())),
        [capacity = block.size()](uint8_t *p) { FreeLarge(p, capacity); });
    size_t size = 0;
    size_t pos = 0;
    size_t reported = 0;
    constexpr size_t kReportEvery = size_t(8) << 20;
    bool stop = false;
    const auto copyTo = [&](size_t at) {
        std::memcpy(buffer.get() + size, block.data() + pos, at - pos);
        size += at - pos;
        pos = at;
        if (progress && pos - reported >= kReportEvery) {
            reported = pos;
            progress(from + int(uint64_t(to - from) * pos / block.size()), stop);
        }
    };
    for (const TBlockEdit &e : edits) {
        copyTo(e.Offset);
        if (stop)
            return TBytes();
        if (e.Count) {
            std::memcpy(buffer.get() + size, &e.Value, 4);
            size += 4;
        }
        pos = size_t(e.Offset) + e.Size;
    }
    copyTo(block.size());
    if (stop)
        return TBytes();
    return TBytes::view(buffer, buffer.get(), size);
}

} // namespace

struct TPapyrusCleanPlan::TState
{
    const uint8_t *blockData = nullptr;
    size_t blockSize = 0;
    uint8_t formVersion = 0;
    uint32_t scriptCountAt = 0;
    uint32_t instanceCountAt = 0;
    uint32_t referenceCountAt = 0;
    TPapyrusList<TPapyrusScript> scripts;
    TPapyrusList<TPlanElement> instances;
    TPapyrusList<TPlanElement> references;
    size_t strings = 0;
    // Per string: it names an undefined script.
    std::vector<bool> undefinedName;
    // Per element (the instances, then the references): a running script names it.
    std::vector<bool> runningElement;
    std::vector<uint32_t> runningScripts; // sorted
    // Per instance: the plugin that owns its form (plugins, then light plugins), kUnattached,
    // or kNone.
    std::vector<uint32_t> owner;
    std::vector<std::string> pluginNames;
    // Every name of an instance or reference: (the element whose data holds it, or kNone for
    // any other record; the first element with the ID named).
    std::vector<std::pair<uint32_t, uint32_t>> names;
    // Per element: the first element with its ID, which the names stand for.
    std::vector<uint32_t> firstOfID;
    // The records besides the instances' and references' data, for the check's progress.
    size_t otherRecords = 0;

    size_t elements() const { return instances.size() + references.size(); }
    const TPlanElement &element(size_t e) const
    {
        return e < instances.size() ? instances[e] : references[e - instances.size()];
    }
    uint64_t id(const TPlanElement &e) const
    {
        uint64_t v = 0;
        std::memcpy(&v, blockData + e.Where.Offset, sizeof v);
        return v;
    }

    // Which elements and scripts `choice` takes out, with the counts of `r`.
    void decide(const TPapyrusCleanChoice &choice, std::vector<bool> &goes,
                std::vector<bool> &scriptGoes, TPapyrusCleanResult &r) const
    {
        std::vector<bool> pluginChosen(pluginNames.size());
        for (size_t p = 0; p < pluginNames.size(); ++p)
            pluginChosen[p] = std::find(choice.Plugins.begin(), choice.Plugins.end(),
                                        pluginNames[p]) != choice.Plugins.end();
        const std::vector<bool> none(strings);
        const std::vector<bool> &undefined = choice.Undefined ? undefinedName : none;
        // A script stays while anything of it stays.
        std::vector<bool> scriptInUse(strings);
        goes.assign(elements(), false);
        uint64_t dropped = 0;
        const auto decideOne = [&](size_t e, const TPlanElement &i, bool remove) {
            if (remove && runningElement[e]) {
                ++r.KeptRunning;
                remove = false;
            }
            goes[e] = remove;
            if (remove)
                dropped += uint64_t(i.Where.Size) + i.Data.Size;
            else
                scriptInUse[i.Script] = true;
            return remove;
        };
        for (size_t n = 0; n < instances.size(); ++n) {
            const TPlanElement &i = instances[n];
            const uint32_t o = owner[n];
            r.Instances +=
                decideOne(n, i,
                          undefined[i.Script] || (choice.Unattached && o == kUnattached) ||
                              (o < pluginChosen.size() && pluginChosen[o]));
        }
        for (size_t n = 0; n < references.size(); ++n)
            r.References +=
                decideOne(instances.size() + n, references[n], undefined[references[n].Script]);
        // A stub has no parent, so no stub extends another: the scripts that extend one all
        // stay.
        std::vector<bool> extended(strings);
        for (const TPapyrusScript &s : scripts)
            if (!undefined[s.Name])
                extended[s.Parent] = true;
        scriptGoes.assign(scripts.size(), false);
        for (size_t n = 0; n < scripts.size(); ++n) {
            const uint32_t name = scripts[n].Name;
            if (!undefined[name])
                continue;
            // An instance of it that stays is counted already where it was kept: its script
            // is kept for it, a reason of its own.
            if (std::binary_search(runningScripts.begin(), runningScripts.end(), name))
                ++r.KeptRunning;
            else if (scriptInUse[name])
                ++r.KeptForInstances;
            else if (extended[name])
                ++r.KeptParents;
            else
                scriptGoes[n] = true;
            if (scriptGoes[n]) {
                ++r.UndefinedScripts;
                dropped += scripts[n].Where.Size;
            }
        }
        r.BytesAfter = blockSize - dropped;
    }
};

TPapyrusCleanPlan::TPapyrusCleanPlan(const TFOSFile &f, const TProgressEvent &progress)
    : m(std::make_unique<TState>())
{
    const TGlobalData *entry = FindPapyrusEntry(f);
    if (!entry) {
        m_reason = "the save has no script data";
        return;
    }
    const std::span<const uint8_t> block = entry->Data.span();
    TPlanNames told(progress, block.size());
    TPapyrusRead read;
    try {
        read = ReadPapyrus(block, f.FormVersion, &told);
    } catch (const TCleanBroken &) {
        m_broken = true;
        m_reason = "the reading was broken off";
        return;
    }
    if (!read.Understood) {
        m_reason = read.Reason;
        m_stoppedAt = read.StoppedAt;
        return;
    }
    m_understood = true;
    TState &s = *m;
    TPapyrusIndex &x = read.Index;
    s.blockData = block.data();
    s.blockSize = block.size();
    s.formVersion = f.FormVersion;
    s.scriptCountAt = x.ScriptCountAt;
    s.instanceCountAt = x.InstanceCountAt;
    s.referenceCountAt = x.ReferenceCountAt;
    s.strings = x.Strings.size();
    s.undefinedName = UndefinedScriptNames(block, x);
    s.otherRecords = x.StructInstances.size() + x.Arrays.size() + x.ActiveScripts.size() +
                     x.FunctionMessages.size() + x.SuspendedStacks1.size() +
                     x.SuspendedStacks2.size() + x.List1.size() + x.QueuedUnbinds.size();
    s.scripts = std::move(x.Scripts);
    // The owners come from the RefIDs, which the plan does not keep.
    for (const auto *list : {&f.PluginInfo.Plugins, &f.PluginInfo.LightPlugins})
        for (const wstring &name : *list)
            s.pluginNames.push_back(WStringToStr(name));
    const size_t regular = f.PluginInfo.Plugins.size();
    s.owner.resize(x.Instances.size(), kNone);
    for (size_t n = 0; n < x.Instances.size(); ++n) {
        if (x.Instances[n].RefID == 0) {
            s.owner[n] = kUnattached;
            continue;
        }
        const TOwner o = ResolveRefID(f, x.Instances[n].RefID).Owner;
        if (o.Kind == TOwnerKind::Plugin)
            s.owner[n] = uint32_t(o.Index);
        else if (o.Kind == TOwnerKind::LightPlugin)
            s.owner[n] = uint32_t(regular + o.Index);
    }
    const auto keep = [](const TPapyrusList<TPapyrusInstance> &from,
                         TPapyrusList<TPlanElement> &to) {
        to.reserve(from.size());
        for (const TPapyrusInstance &i : from)
            to.push_back({i.Where, i.Data, i.Script});
    };
    keep(x.Instances, s.instances);
    keep(x.References, s.references);
    read = TPapyrusRead();

    SortUnique(told.runningIDs);
    SortUnique(told.runningScripts);
    s.runningScripts = std::move(told.runningScripts);
    // The elements by ID; a name stands for the first element with its ID, and an element's
    // removal takes that ID away.
    TIDTable byID(s.elements());
    s.runningElement.resize(s.elements());
    s.firstOfID.resize(s.elements());
    for (size_t e = 0; e < s.elements(); ++e) {
        const uint64_t id = s.id(s.element(e));
        s.firstOfID[e] = byID.insertFirst(id, uint32_t(e));
        s.runningElement[e] =
            std::binary_search(told.runningIDs.begin(), told.runningIDs.end(), id);
    }
    std::vector<uint64_t>().swap(told.runningIDs);
    for (const auto &[record, id] : told.names) {
        const uint32_t named = byID.find(id);
        if (named == kNone)
            continue;
        const uint32_t number = record >> 2;
        const uint32_t in = (record & 3) == kInstanceTag    ? number
                            : (record & 3) == kReferenceTag ? uint32_t(s.instances.size() + number)
                                                            : kNone;
        s.names.emplace_back(in, named);
    }
    s.names.shrink_to_fit();
}

TPapyrusCleanPlan::~TPapyrusCleanPlan() = default;

bool TPapyrusCleanPlan::isOf(const TFOSFile &f) const
{
    const TGlobalData *entry = FindPapyrusEntry(f);
    return m_understood && entry && entry->Data.data() == m->blockData &&
           entry->Data.size() == m->blockSize && f.FormVersion == m->formVersion;
}

TPapyrusCleanResult TPapyrusCleanPlan::count(const TPapyrusCleanChoice &choice) const
{
    TPapyrusCleanResult r;
    if (!m_understood) {
        r.Reason = m_reason;
        r.StoppedAt = m_stoppedAt;
        return r;
    }
    r.Understood = true;
    r.BytesBefore = m->blockSize;
    std::vector<bool> goes, scriptGoes;
    m->decide(choice, goes, scriptGoes, r);
    if (r.removed() == 0)
        return r;
    std::vector<bool> idGone(m->elements());
    for (size_t e = 0; e < goes.size(); ++e)
        if (goes[e])
            idGone[m->firstOfID[e]] = true;
    for (const auto &[in, named] : m->names)
        r.DanglingNames += idGone[named] && (in == kNone || !goes[in]);
    return r;
}

std::vector<uint64_t> TPapyrusCleanPlan::pluginInstances() const
{
    if (!m_understood)
        return {};
    std::vector<uint64_t> byPlugin(m->pluginNames.size());
    for (const uint32_t o : m->owner)
        if (o < byPlugin.size())
            ++byPlugin[o];
    // A name listed twice is one plugin to the cleaning, which matches by name.
    std::vector<uint64_t> counts(byPlugin.size());
    for (size_t p = 0; p < counts.size(); ++p)
        for (size_t q = 0; q < counts.size(); ++q)
            if (m->pluginNames[q] == m->pluginNames[p])
                counts[p] += byPlugin[q];
    return counts;
}

struct TPapyrusCleanPlan::TEdits
{
    std::span<const uint8_t> block;
    uint8_t formVersion = 0;
    std::vector<TBlockEdit> edits;
    std::vector<uint64_t> removedIDs; // sorted
    size_t scriptsLeft = 0;
    size_t instancesLeft = 0;
    size_t referencesLeft = 0;
    size_t otherRecords = 0;
};

std::unique_ptr<TPapyrusCleanPlan::TEdits>
TPapyrusCleanPlan::edits(const TPapyrusCleanChoice &choice) const
{
    const TState &s = *m;
    auto out = std::make_unique<TEdits>();
    TPapyrusCleanResult r;
    std::vector<bool> goes, scriptGoes;
    s.decide(choice, goes, scriptGoes, r);
    const size_t nI = s.instances.size();
    out->block = {s.blockData, s.blockSize};
    out->formVersion = s.formVersion;
    out->scriptsLeft = s.scripts.size() - r.UndefinedScripts;
    out->instancesLeft = nI - r.Instances;
    out->referencesLeft = s.references.size() - r.References;
    out->otherRecords = s.otherRecords;

    // What the new block leaves out, and the counts it writes anew, in the order of the block.
    std::vector<TBlockEdit> &edits = out->edits;
    edits.reserve(3 + r.UndefinedScripts + 2 * (r.Instances + r.References));
    edits.push_back(TBlockEdit::count(s.scriptCountAt, out->scriptsLeft));
    for (size_t n = 0; n < s.scripts.size(); ++n)
        if (scriptGoes[n])
            edits.push_back(TBlockEdit::drop(s.scripts[n].Where));
    edits.push_back(TBlockEdit::count(s.instanceCountAt, out->instancesLeft));
    for (size_t n = 0; n < nI; ++n)
        if (goes[n])
            edits.push_back(TBlockEdit::drop(s.instances[n].Where));
    edits.push_back(TBlockEdit::count(s.referenceCountAt, out->referencesLeft));
    for (size_t n = 0; n < s.references.size(); ++n)
        if (goes[nI + n])
            edits.push_back(TBlockEdit::drop(s.references[n].Where));
    for (size_t n = 0; n < nI; ++n)
        if (goes[n])
            edits.push_back(TBlockEdit::drop(s.instances[n].Data));
    for (size_t n = 0; n < s.references.size(); ++n)
        if (goes[nI + n])
            edits.push_back(TBlockEdit::drop(s.references[n].Data));
    out->removedIDs.reserve(r.Instances + r.References);
    for (size_t e = 0; e < goes.size(); ++e)
        if (goes[e])
            out->removedIDs.push_back(s.id(s.element(e)));
    std::sort(out->removedIDs.begin(), out->removedIDs.end());
    return out;
}

namespace {

// The cleaned block of `counted` made by `plan`'s edits, and read again to check it. A break
// leaves `counted` without a block and Broken.
void WriteAndCheck(TPapyrusCleanPlan::TEdits &plan, TPapyrusCleanResult &counted,
                   const TProgressEvent &progress)
{
    // Copying is quick beside the check, which reads the whole new block.
    constexpr int kWritten = 20;
    TBytes cleaned = WriteBlock(plan.block, plan.edits, progress, 0, kWritten);
    std::vector<TBlockEdit>().swap(plan.edits);
    if (cleaned.empty()) {
        counted.Broken = true;
        return;
    }

    // The new block is held to the same rule as any other: a block that does not read exactly
    // is never written. The same reading counts the names of removed elements that stay behind.
    TCheckNames check(plan.removedIDs, plan.instancesLeft + plan.referencesLeft + plan.otherRecords,
                      progress, kWritten);
    TPapyrusRead read;
    try {
        read = ReadPapyrus(cleaned.span(), plan.formVersion, &check);
    } catch (const TCleanBroken &) {
        counted.Broken = true;
        return;
    }
    if (!read.Understood || read.Index.Instances.size() != plan.instancesLeft ||
        read.Index.References.size() != plan.referencesLeft ||
        read.Index.Scripts.size() != plan.scriptsLeft) {
        counted = TPapyrusCleanResult();
        counted.Reason = "the cleaned script data does not read exactly" +
                         (read.Understood ? std::string() : ": " + read.Reason);
        return;
    }
    counted.DanglingNames = check.count;
    counted.BytesAfter = cleaned.size();
    counted.Block = std::move(cleaned);
}

} // namespace

TPapyrusCleanResult CleanPapyrus(const TFOSFile &f, TPapyrusCleanChoice choice, bool write,
                                 const TProgressEvent &progress)
{
    std::shared_ptr<const TPapyrusCleanPlan> plan = std::move(choice.Plan);
    if (!plan || !plan->isOf(f))
        plan = std::make_shared<const TPapyrusCleanPlan>(f);
    TPapyrusCleanResult result = plan->count(choice);
    if (!write || !result.Understood || result.removed() == 0)
        return result;
    const std::unique_ptr<TPapyrusCleanPlan::TEdits> edits = plan->edits(choice);
    // A bloated block's reading is as large as a third of the block, the new block up to the
    // whole, and the check reads it again.
    plan.reset();
    WriteAndCheck(*edits, result, progress);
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

std::string CountedText(size_t n, const char *one, const char *many, const TNumberText &number)
{
    return number(n) + " " + (n == 1 ? one : many);
}

std::vector<std::string> PapyrusCleanLines(const TPapyrusCleanResult &result, bool dryRun,
                                           const TNumberText &number)
{
    const auto counted = [&number](size_t n, const char *one, const char *many) {
        return CountedText(n, one, many, number);
    };
    const std::string verb = dryRun ? "Would remove " : "Removed ";
    const std::string keep = dryRun ? "Would keep " : "Kept ";
    std::vector<std::string> lines = {
        verb + counted(result.UndefinedScripts, "undefined script", "undefined scripts"),
        verb + counted(result.Instances, "script instance", "script instances"),
        verb + counted(result.References, "reference", "references"),
    };
    if (result.KeptRunning != 0)
        lines.push_back(keep + counted(result.KeptRunning, "element", "elements") +
                        " named by running scripts");
    if (result.KeptForInstances != 0)
        lines.push_back(keep +
                        counted(result.KeptForInstances, "undefined script", "undefined scripts") +
                        " whose kept instances need them");
    if (result.KeptParents != 0)
        lines.push_back(keep +
                        counted(result.KeptParents, "undefined script", "undefined scripts") +
                        " that other scripts extend");
    if (result.DanglingNames != 0)
        lines.push_back((dryRun ? "Would leave " : "Left ") +
                        counted(result.DanglingNames, "name", "names") +
                        " of removed elements in other data");
    return lines;
}

} // namespace quillmark
