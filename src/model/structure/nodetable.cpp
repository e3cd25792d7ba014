#include "model/structure/nodetable.h"

#include "model/save/payloads.h"
#include "model/structure/papyrusnodes.h"
#include "model/text/vocabulary.h"

#include <charconv>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quillmark {

TNodePath TNodePath::of(std::initializer_list<int> positions)
{
    TNodePath p;
    for (int pos : positions)
        p = p.child(pos);
    return p;
}

TNodePath TNodePath::child(int position) const
{
    TNodePath p = *this;
    if (level < kMaxLevel)
        p.pos[size_t(level)] = position;
    p.level = level + 1;
    return p;
}

TNodePath TNodePath::parent() const
{
    TNodePath p = *this;
    if (level > 0) {
        p.pos[size_t(level - 1)] = 0;
        --p.level;
    }
    return p;
}

namespace {

// The rows below reach the model through untyped record pointers so that one table can
// describe records of every type. Each row carries the type it expects, and TableFits()
// proves at compile time that every row is only ever handed a record of that type. The
// types are numbered from a list because, under some sanitizers, addresses are never
// constant expressions.
using TTag = int; // 0: reads nothing
template <typename... T>
struct TTypes
{
};
using TReadTypes = TTypes<TFOSFile, THeaderF, TPluginInfo, TFileLocationTable, TUnknown3Table,
                          TGlobalData, TChangeForm, TFormIDEntry, wstring, uint32_t>;

template <typename T, typename... L>
constexpr TTag TagIn(TTypes<L...>)
{
    TTag tag = 1;
    const bool found = ((std::is_same_v<T, L> || (++tag, false)) || ...);
    return found ? tag : 0;
}

template <typename T>
constexpr TTag TagOf()
{
    constexpr TTag tag = TagIn<T>(TReadTypes{});
    static_assert(tag != 0, "a row reads a type that TReadTypes does not list");
    return tag;
}

template <typename R, typename T>
R RecordTypeOf(T R::*);
template <typename R, typename T>
T MemberTypeOf(T R::*);
template <auto M>
using RecordOf = decltype(RecordTypeOf(M));
template <auto M>
using MemberOf = decltype(MemberTypeOf(M));
template <typename R>
R TailRecordOf(void (*)(std::string &, const R &));

using TValueFn = TNodeData (*)(void *record);
using TTailFn = void (*)(std::string &caption, const void *record);
using TUnpackedFn = int32_t (*)(const void *record);
using TRecordFn = void *(*)(void *record);
using TLengthFn = size_t (*)(const void *list);
using TElementFn = void *(*)(void *list, size_t index);
using TPresentFn = bool (*)(const TFOSFile &f);

template <auto M>
TNodeData ValueAt(void *record)
{
    return &(static_cast<RecordOf<M> *>(record)->*M);
}

template <auto M>
void *RecordAt(void *record)
{
    return &(static_cast<RecordOf<M> *>(record)->*M);
}

template <auto M>
int32_t Int32At(const void *record)
{
    return int32_t(static_cast<const RecordOf<M> *>(record)->*M);
}

template <auto F>
void TailAt(std::string &caption, const void *record)
{
    F(caption, *static_cast<const decltype(TailRecordOf(F)) *>(record));
}

template <typename L>
size_t LengthAt(const void *list)
{
    return static_cast<const L *>(list)->size();
}

// The caller has checked `index` against LengthAt.
template <typename L>
void *ElementAt(void *list, size_t index)
{
    return &(*static_cast<L *>(list))[index];
}

template <typename E>
TNodeData Itself(void *element)
{
    return static_cast<E *>(element);
}

struct TFieldRow;
struct TListRule;

// A node's children: a fixed set of rows, or one node per element of a list.
struct TChildRule
{
    const TFieldRow *Rows = nullptr;
    int RowCount = 0;
    const TListRule *List = nullptr;
    // The record the children read, found from the node's own; none: the same record.
    TRecordFn Record = nullptr;
    TTag RecordFrom = 0;
    TTag RecordTo = 0;
};

// A node with a fixed caption whose value, if any, is a field of the record it reads.
struct TFieldRow
{
    const char *Caption = "";
    TNodeKind Kind = nkLabel;
    TValueFn Value = nullptr;
    TTailFn Tail = nullptr; // appends what the caption shows of the record
    TUnpackedFn Unpacked = nullptr;
    TTag Reads = 0;               // the record type Value, Tail and Unpacked expect
    TPresentFn Present = nullptr; // none: always present
    TChildRule Children;
    // The reading of a global data entry's data, present only for the script engine's entry;
    // its children come from that reading, not from rows.
    bool ScriptData = false;
};

// The elements of a list inside a record: numbered captions, the element as the value, and
// the same rows below each element.
struct TListRule
{
    TRecordFn Container = nullptr;
    TTag Owner = 0;
    bool HoldsGlobalData = false;
    TLengthFn Length = nullptr;
    TElementFn Element = nullptr;
    int FirstNumber = 0;
    const char *Separator = "";
    TTailFn Tail = nullptr; // reads the element
    TTag TailReads = 0;
    TNodeKind Kind = nkLabel;
    TValueFn Value = nullptr;
    TTag ElementType = 0;
    TChildRule ElementChildren; // rows reading the element
    // The payload list of the element at each position; positions past the column hold none.
    const TPayloadList *Payloads = nullptr;
    size_t PayloadCount = 0;
};

struct TSectionRow
{
    TFieldRow Node;
    // The list whose elements the structure edits append and remove: the section's own list,
    // or the list that is the section's child 1 (the plugins, whose section has the light
    // plugins as child 2, and the Unknown 3 names); none: no structure edits.
    TElementList Edits = TElementList::None;
};

// Level of the elements of `list`: 2 a section's own list, 3 a list under a section's child.
constexpr int ElementLevel(TElementList list)
{
    switch (list) {
    case TElementList::None:
        return 0;
    case TElementList::Plugins:
    case TElementList::LightPlugins:
    case TElementList::Unknown3:
        return 3;
    default:
        return 2;
    }
}

template <auto M>
constexpr TFieldRow Field(const char *caption, TNodeKind kind)
{
    TFieldRow r;
    r.Caption = caption;
    r.Kind = kind;
    r.Value = ValueAt<M>;
    r.Reads = TagOf<RecordOf<M>>();
    return r;
}

// A row without a value whose caption goes on with text made from the record.
template <auto F>
constexpr TFieldRow Titled(const char *caption, TNodeKind kind)
{
    TFieldRow r;
    r.Caption = caption;
    r.Kind = kind;
    r.Tail = TailAt<F>;
    r.Reads = TagOf<decltype(TailRecordOf(F))>();
    return r;
}

// Stored bytes with the length they inflate to beside them.
template <auto M, auto U>
constexpr TFieldRow Packed(const char *caption, TNodeKind kind)
{
    static_assert(std::is_same_v<RecordOf<M>, RecordOf<U>>);
    TFieldRow r = Field<M>(caption, kind);
    r.Unpacked = Int32At<U>;
    return r;
}

constexpr TFieldRow Label(const char *caption, TChildRule children = {})
{
    TFieldRow r;
    r.Caption = caption;
    r.Children = children;
    return r;
}

constexpr TFieldRow ScriptDataRow(const char *caption)
{
    TFieldRow r;
    r.Caption = caption;
    r.Reads = TagOf<TGlobalData>();
    r.ScriptData = true;
    return r;
}

constexpr TFieldRow OnlyIf(TPresentFn present, TFieldRow r)
{
    r.Present = present;
    return r;
}

template <size_t N>
constexpr TChildRule Rows(const TFieldRow (&rows)[N])
{
    TChildRule c;
    c.Rows = rows;
    c.RowCount = int(N);
    return c;
}

// Rows that read the member M of the node's record.
template <auto M, size_t N>
constexpr TChildRule RowsOf(const TFieldRow (&rows)[N])
{
    TChildRule c = Rows(rows);
    c.Record = RecordAt<M>;
    c.RecordFrom = TagOf<RecordOf<M>>();
    c.RecordTo = TagOf<MemberOf<M>>();
    return c;
}

constexpr TChildRule Elements(const TListRule &list)
{
    TChildRule c;
    c.List = &list;
    return c;
}

// The list M; element N is captioned N + firstNumber, the separator, and what Tail appends.
template <auto M, auto Tail = nullptr>
constexpr TListRule List(int firstNumber, const char *separator, TNodeKind kind,
                         TChildRule children = {})
{
    using L = MemberOf<M>;
    using E = std::remove_cvref_t<decltype(std::declval<L &>()[0])>;
    TListRule l;
    l.Container = RecordAt<M>;
    l.Owner = TagOf<RecordOf<M>>();
    l.HoldsGlobalData = std::is_same_v<L, std::vector<TGlobalData>>;
    l.Length = LengthAt<L>;
    l.Element = ElementAt<L>;
    l.FirstNumber = firstNumber;
    l.Separator = separator;
    if constexpr (!std::is_same_v<decltype(Tail), std::nullptr_t>) {
        l.Tail = TailAt<Tail>;
        l.TailReads = TagOf<decltype(TailRecordOf(Tail))>();
    }
    l.Kind = kind;
    l.Value = Itself<E>;
    l.ElementType = TagOf<E>();
    l.ElementChildren = children;
    return l;
}

// The table's own checks compare captions and type tags only: under some sanitizers the
// address of a function is not a constant expression.
constexpr bool Named(const TFieldRow &row, std::string_view caption)
{
    return std::string_view(row.Caption) == caption;
}

template <typename N>
void AppendNumber(std::string &s, N n)
{
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
    s.append(buf, end);
}

void MagicText(std::string &s, const TFOSFile &f)
{
    s += AnsiToUtf8(MagicToStr(f.Magic));
}

void FileTimeText(std::string &s, const THeaderF &h)
{
    s += FileTimeToStr(h.FileTime);
}

template <typename R>
void FormIDText(std::string &s, const R &r)
{
    s += FormIDToStr(r.FormID);
}

void GlobalDataTypeText(std::string &s, const TGlobalData &e)
{
    s += GlobalDataTypeName(e.Type);
}

// "128 [REFR]": a type number and its name.
void TypeLine(std::string &s, unsigned type, const std::string &name)
{
    AppendNumber(s, type);
    s += " [";
    s += name;
    s += ']';
}

void GlobalDataTypeLine(std::string &s, const TGlobalData &e)
{
    TypeLine(s, e.Type, GlobalDataTypeName(e.Type));
}

void ChangeFormTitle(std::string &s, const TChangeForm &cf)
{
    s += FormIDToStr(cf.FormID);
    s += "] ";
    s += ChangeFormTypeName(cf.Type);
}

void ChangeFormTypeLine(std::string &s, const TChangeForm &cf)
{
    TypeLine(s, cf.Type, ChangeFormTypeName(cf.Type));
}

void FormIDEntryTitle(std::string &s, const TFormIDEntry &e)
{
    s += FormIDToStr(e.FormID);
    s += "] ";
}

bool HasLightPlugins(const TFOSFile &f)
{
    return f.hasLightPlugins();
}

constexpr TFieldRow kGlobalDataRows[] = {
    Titled<GlobalDataTypeLine>("Type: ", nkLabel),
    Field<&TGlobalData::Length>("Length: ", nkCalculated),
    Field<&TGlobalData::Data>("Data", nkRawData),
};
static_assert(std::size(kGlobalDataRows) == kGlobalDataChildren);
static_assert(Named(kGlobalDataRows[gdType], "Type: ") &&
              Named(kGlobalDataRows[gdLength], "Length: ") &&
              Named(kGlobalDataRows[gdData], "Data"));

// Table 3 holds the script engine's entry, whose data is read on below it.
constexpr TFieldRow kGlobalData3Rows[] = {
    kGlobalDataRows[gdType],
    kGlobalDataRows[gdLength],
    kGlobalDataRows[gdData],
    ScriptDataRow("Papyrus"),
};
static_assert(Named(kGlobalData3Rows[gdPapyrus], "Papyrus"));

constexpr TFieldRow kChangeFormRows[] = {
    Titled<FormIDText<TChangeForm>>("Form ID: ", nkLabel),
    Field<&TChangeForm::ChangeFlags>("Change flags: ", nkFlags),
    Titled<ChangeFormTypeLine>("Type: ", nkLabel),
    Field<&TChangeForm::Version>("Version: ", nkInteger),
    Field<&TChangeForm::Length1>("Length 1: ", nkCalculated),
    Field<&TChangeForm::Length2>("Length 2: ", nkCalculated),
    Packed<&TChangeForm::Data, &TChangeForm::Length2>("Data", nkFormData),
};
static_assert(std::size(kChangeFormRows) == kChangeFormChildren);
static_assert(Named(kChangeFormRows[cfFormID], "Form ID: ") &&
              Named(kChangeFormRows[cfChangeFlags], "Change flags: ") &&
              Named(kChangeFormRows[cfType], "Type: ") &&
              Named(kChangeFormRows[cfVersion], "Version: ") &&
              Named(kChangeFormRows[cfLength1], "Length 1: ") &&
              Named(kChangeFormRows[cfLength2], "Length 2: ") &&
              Named(kChangeFormRows[cfData], "Data"));

constexpr TFieldRow kFormIDEntryRows[] = {
    Titled<FormIDText<TFormIDEntry>>("Form ID: ", nkLabel),
    Field<&TFormIDEntry::Count>("Count: ", nkInteger),
};

constexpr TFieldRow kHeaderRows[] = {
    Field<&THeaderF::Version>("Version: ", nkInteger),
    Field<&THeaderF::SaveNumber>("Save number: ", nkInteger),
    Field<&THeaderF::PlayerName>("Player name: ", nkString),
    Field<&THeaderF::PlayerLevel>("Player level: ", nkInteger),
    Field<&THeaderF::PlayerLocation>("Player location: ", nkString),
    Field<&THeaderF::GameDate>("Game date: ", nkString),
    Field<&THeaderF::PlayerRaceEditorID>("Player race editor ID: ", nkString),
    Field<&THeaderF::PlayerSex>("Player sex: ", nkInteger),
    Field<&THeaderF::PlayerCurrentExperience>("Player current experience: ", nkFloat),
    Field<&THeaderF::PlayerLevelUpExperience>("Player level up experience: ", nkFloat),
    Titled<FileTimeText>("File time: ", nkReadOnly),
    Field<&THeaderF::ShotWidth>("Shot width: ", nkReadOnly),
    Field<&THeaderF::ShotHeight>("Shot height: ", nkReadOnly),
};

constexpr TListRule kPlugins = List<&TPluginInfo::Plugins>(0, " - ", nkString);
constexpr TListRule kLightPlugins = List<&TPluginInfo::LightPlugins>(0, " - ", nkString);

constexpr TFieldRow kPluginInfoRows[] = {
    Field<&TPluginInfo::Count>("Plugin count: ", nkCalculated),
    Label("plugins", Elements(kPlugins)),
    OnlyIf(HasLightPlugins, Label("light plugins", Elements(kLightPlugins))),
};

constexpr TListRule kUnusedWords = List<&TFileLocationTable::Unused>(1, " ", nkInteger);

constexpr TFieldRow kFileLocationRows[] = {
    Field<&TFileLocationTable::FormIDArrayCountOffset>("Form ID array offest: ", nkCalculated),
    Field<&TFileLocationTable::Unknown3TableOffset>("Unknown table 3 offset: ", nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable1Offset>("Global data table 1 offset: ",
                                                       nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable2Offset>("Global data table 2 offset: ",
                                                       nkCalculated),
    Field<&TFileLocationTable::ChangeFormsOffset>("Change forms offset: ", nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable3Offset>("Global data table 3 offset: ",
                                                       nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable1Count>("Global data table 1 count: ", nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable2Count>("Global data table 2 count: ", nkCalculated),
    Field<&TFileLocationTable::GlobalDataTable3Count>("Global data table 3 count: ", nkCalculated),
    Field<&TFileLocationTable::ChangeFormCount>("Change form count: ", nkCalculated),
    Label("Unused", Elements(kUnusedWords)),
};

constexpr TListRule kUnknown3Entries = List<&TUnknown3Table::Entries>(0, " - ", nkString);

constexpr TFieldRow kUnknown3Rows[] = {
    Field<&TUnknown3Table::Count>("Count: ", nkCalculated),
    Label("unknown", Elements(kUnknown3Entries)),
};

// Global data table 1's entries by position: which of them hold a list of values.
constexpr TPayloadList kGlobalData1Payloads[] = {TPayloadList::Statistics, TPayloadList::None,
                                                 TPayloadList::None, TPayloadList::Variables};
static_assert(kGlobalData1Payloads[kMiscStatsEntry] == TPayloadList::Statistics &&
              kGlobalData1Payloads[kGlobalVariablesEntry] == TPayloadList::Variables);

template <size_t N>
constexpr TListRule WithPayloads(TListRule list, const TPayloadList (&payloads)[N])
{
    list.Payloads = payloads;
    list.PayloadCount = N;
    return list;
}

constexpr TListRule kGlobalData1 = WithPayloads(
    List<&TFOSFile::GlobalDataTable1, GlobalDataTypeText>(1, " ", nkEntry, Rows(kGlobalDataRows)),
    kGlobalData1Payloads);
constexpr TListRule kGlobalData2 =
    List<&TFOSFile::GlobalDataTable2, GlobalDataTypeText>(1, " ", nkEntry, Rows(kGlobalDataRows));
constexpr TListRule kGlobalData3 =
    List<&TFOSFile::GlobalDataTable3, GlobalDataTypeText>(1, " ", nkEntry, Rows(kGlobalData3Rows));
constexpr TListRule kChangeForms =
    List<&TFOSFile::ChangeForms, ChangeFormTitle>(1, " [", nkEntry, Rows(kChangeFormRows));
constexpr TListRule kFormIDArray =
    List<&TFOSFile::FormIDArray, FormIDEntryTitle>(0, " [", nkEntry, Rows(kFormIDEntryRows));
constexpr TListRule kVisitedWorldspaces = List<&TFOSFile::VisitedWorldspaces>(0, " ", nkHexInteger);

// The sections in file order.
constexpr TSectionRow kSections[] = {
    {Titled<MagicText>("Magic: ", nkReadOnly)},
    {Field<&TFOSFile::HeaderSize>("Header size: ", nkCalculated)},
    {Label("Header", RowsOf<&TFOSFile::Header>(kHeaderRows))},
    {Field<&TFOSFile::Screenshot>("Screenshot data", nkScreenshot)},
    {Field<&TFOSFile::FormVersion>("Form version: ", nkInteger)},
    {Field<&TFOSFile::ProgramVersion>("Program version: ", nkString)},
    {Field<&TFOSFile::PluginInfoSize>("Plugin info size: ", nkCalculated)},
    {Label("Plugin info", RowsOf<&TFOSFile::PluginInfo>(kPluginInfoRows)), TElementList::Plugins},
    {Label("File location table", RowsOf<&TFOSFile::FileLocationTable>(kFileLocationRows))},
    {Label("Global data table 1", Elements(kGlobalData1))},
    {Label("Global data table 2", Elements(kGlobalData2))},
    {Label("Change forms", Elements(kChangeForms)), TElementList::ChangeForms},
    {Label("Global data table 3", Elements(kGlobalData3))},
    {Field<&TFOSFile::FormIDArrayCount>("Form ID array count: ", nkCalculated)},
    {Label("Form ID array", Elements(kFormIDArray)), TElementList::FormIDArray},
    {Field<&TFOSFile::VisitedWorldspaceCount>("Visited Worldspace Array Count: ", nkCalculated)},
    {Label("Visited Worldspace Array", Elements(kVisitedWorldspaces)),
     TElementList::VisitedWorldspaces},
    {Field<&TFOSFile::Unknown3TableSize>("Unknown 3 table size: ", nkCalculated)},
    {Label("Unknown 3 table", RowsOf<&TFOSFile::Unknown3Table>(kUnknown3Rows)),
     TElementList::Unknown3},
};
static_assert(std::size(kSections) == kSectionCount);

// The positions other code names must hold the sections it means.
static_assert(Named(kSections[secMagic].Node, "Magic: ") &&
              Named(kSections[secHeader].Node, "Header") &&
              Named(kSections[secScreenshot].Node, "Screenshot data") &&
              Named(kSections[secPluginInfo].Node, "Plugin info") &&
              Named(kSections[secFileLocationTable].Node, "File location table") &&
              Named(kSections[secGlobalData1].Node, "Global data table 1") &&
              Named(kSections[secGlobalData2].Node, "Global data table 2") &&
              Named(kSections[secChangeForms].Node, "Change forms") &&
              Named(kSections[secGlobalData3].Node, "Global data table 3") &&
              Named(kSections[secFormIDArray].Node, "Form ID array") &&
              Named(kSections[secVisitedWorldspaces].Node, "Visited Worldspace Array") &&
              Named(kSections[secUnknown3].Node, "Unknown 3 table"));

constexpr bool RowsFit(const TFieldRow *rows, int count, TTag record, int level);

// `level` is the level of the children; `record` the type of the node's own record.
constexpr bool ChildrenFit(const TChildRule &c, TTag record, int level)
{
    if (!c.Rows && !c.List)
        return c.RowCount == 0 && !c.RecordFrom;
    if (level > 3 || (c.Rows && c.List)) // a path holds three positions
        return false;
    if (c.RecordFrom) {
        if (c.RecordFrom != record)
            return false;
        record = c.RecordTo;
    }
    if (c.List) {
        const TListRule &l = *c.List;
        if (l.Owner != record || (l.TailReads && l.TailReads != l.ElementType))
            return false;
        return ChildrenFit(l.ElementChildren, l.ElementType, level + 1);
    }
    return RowsFit(c.Rows, c.RowCount, record, level);
}

constexpr bool RowsFit(const TFieldRow *rows, int count, TTag record, int level)
{
    for (int i = 0; i < count; ++i) {
        const TFieldRow &r = rows[i];
        if (r.Reads && r.Reads != record)
            return false;
        if (!ChildrenFit(r.Children, record, level + 1))
            return false;
    }
    return true;
}

// Every row reads the record type it is given; every structure edit has elements to act on.
constexpr bool TableFits()
{
    for (const TSectionRow &s : kSections) {
        const TFieldRow &n = s.Node;
        if (!RowsFit(&n, 1, TagOf<TFOSFile>(), 1))
            return false;
        const int level = ElementLevel(s.Edits);
        if (level == 2 && !n.Children.List)
            return false;
        if (level == 3 && (n.Children.RowCount < 2 || !n.Children.Rows[1].Children.List))
            return false;
    }
    return true;
}
static_assert(TableFits());

// A node found by its path.
struct TFound
{
    const TFieldRow *Row = nullptr;  // a row of a fixed set,
    const TListRule *List = nullptr; // or an element of a list; neither: the root
    void *Record = nullptr;          // what the row reads, or the element itself
    int Position = 0;
    // At or below a script-data row: the reading, and the path's positions below that row.
    std::shared_ptr<const TPapyrusTree> Papyrus;
    std::span<const int> Sub;
};

const TChildRule &ChildRuleOf(const TFound &n)
{
    return n.List ? n.List->ElementChildren : n.Row->Children;
}

// `record` is the record the row reads.
bool IsPresent(const TFOSFile &f, const TFieldRow &r, const void *record)
{
    if (r.ScriptData)
        return static_cast<const TGlobalData *>(record)->Type == kPapyrusEntryType;
    return !r.Present || r.Present(f);
}

int CountChildren(const TFOSFile &f, const TFound &n)
{
    if (n.Papyrus)
        return n.Papyrus->childCount(n.Sub);
    if (!n.Row && !n.List)
        return kSectionCount;
    const TChildRule &c = ChildRuleOf(n);
    void *record = c.Record ? c.Record(n.Record) : n.Record;
    if (c.List)
        return int(c.List->Length(c.List->Container(record)));
    int count = 0;
    for (int i = 0; i < c.RowCount; ++i)
        count += IsPresent(f, c.Rows[i], record) ? 1 : 0;
    return count;
}

bool StepDown(const TFOSFile &f, const TFound &parent, int pos, TFound &child)
{
    if (pos < 0)
        return false;
    if (!parent.Row && !parent.List) {
        if (pos >= kSectionCount)
            return false;
        child = {&kSections[pos].Node, nullptr, parent.Record, pos, nullptr, {}};
        return true;
    }
    const TChildRule &c = ChildRuleOf(parent);
    void *record = c.Record ? c.Record(parent.Record) : parent.Record;
    if (c.List) {
        void *list = c.List->Container(record);
        if (size_t(pos) >= c.List->Length(list))
            return false;
        child = {nullptr, c.List, c.List->Element(list, size_t(pos)), pos, nullptr, {}};
        return true;
    }
    int left = pos;
    for (int i = 0; i < c.RowCount; ++i) {
        if (!IsPresent(f, c.Rows[i], record))
            continue;
        if (left-- == 0) {
            child = {&c.Rows[i], nullptr, record, pos, nullptr, {}};
            return true;
        }
    }
    return false;
}

// Looking a node up only reads the model; the pointers are non-const because NodeInfo hands
// them out for editing. `found` refers to `path`'s positions.
bool Find(const TFOSFile &f, const TNodePath &path, TFound &found, TPapyrusCache *papyrus)
{
    if (path.level < 0 || path.level > int(path.pos.size()))
        return false;
    TFound n;
    n.Record = const_cast<TFOSFile *>(&f);
    for (int i = 0; i < path.level; ++i) {
        if (n.Row && n.Row->ScriptData) {
            // The rest of the path lies in the reading of the entry's data.
            n.Papyrus = PapyrusTreeOf(f, path.pos[1], papyrus);
            n.Sub = std::span<const int>(path.pos).subspan(size_t(i), size_t(path.level - i));
            if (!n.Papyrus || !n.Papyrus->exists(n.Sub))
                return false;
            break;
        }
        if (!StepDown(f, n, path.pos[size_t(i)], n))
            return false;
    }
    found = std::move(n);
    return true;
}

int32_t SizeOf(const TNodeData &data)
{
    return std::visit(
        [](auto p) -> int32_t {
            using P = decltype(p);
            if constexpr (std::is_pointer_v<P>) {
                using T = std::remove_pointer_t<P>;
                if constexpr (std::is_same_v<T, TBytes>)
                    return int32_t(p->size());
                else if constexpr (std::is_arithmetic_v<T>)
                    return int32_t(sizeof(T));
            }
            return 0;
        },
        data);
}

TElementList SectionList(const TNodePath &path)
{
    const int s = path.section();
    return s >= 0 && s < kSectionCount ? kSections[s].Edits : TElementList::None;
}

int EditedLevel(const TNodePath &path)
{
    return ElementLevel(SectionList(path));
}

} // namespace

TNodeInfo NodeInfo(TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus)
{
    TNodeInfo info;
    TFound n;
    if (path.level == 0 || !Find(f, path, n, papyrus))
        return info;
    if (n.Papyrus && !n.Sub.empty()) {
        TPapyrusNode node = n.Papyrus->node(f, n.Sub);
        info.Caption = std::move(node.Caption);
        if (node.ByteParts > 0) {
            info.Kind = nkPapyrus;
            info.Papyrus.Tree = n.Papyrus;
            info.Papyrus.Spans = node.Bytes;
            info.Papyrus.Parts = node.ByteParts;
        }
        return info;
    }
    if (n.Row) {
        const TFieldRow &r = *n.Row;
        info.Caption = r.Caption;
        if (r.Tail)
            r.Tail(info.Caption, n.Record);
        info.Kind = r.Kind;
        if (r.Value)
            info.Data = r.Value(n.Record);
        if (r.Unpacked)
            info.UnpackedSize = r.Unpacked(n.Record);
    } else {
        const TListRule &l = *n.List;
        AppendNumber(info.Caption, n.Position + l.FirstNumber);
        info.Caption += l.Separator;
        if (l.Tail)
            l.Tail(info.Caption, n.Record);
        info.Kind = l.Kind;
        info.Data = l.Value(n.Record);
    }
    info.Size = SizeOf(info.Data);
    return info;
}

int ChildCount(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus)
{
    TFound n;
    if (!Find(f, path, n, papyrus))
        return 0;
    if (n.Row && n.Row->ScriptData && !n.Papyrus) {
        // Only the count of the Papyrus node's own children needs the block read.
        const auto tree = PapyrusTreeOf(f, path.pos[1], papyrus);
        return tree ? tree->childCount({}) : 0;
    }
    return CountChildren(f, n);
}

bool NodeExists(const TFOSFile &f, const TNodePath &path, TPapyrusCache *papyrus)
{
    TFound n;
    return Find(f, path, n, papyrus);
}

int PapyrusEntryOf(const TNodePath &path)
{
    if (path.level < 3 || path.section() != secGlobalData3 || path.pos[2] != gdPapyrus)
        return -1;
    return path.pos[1];
}

std::vector<TGlobalData> *GlobalDataList(TFOSFile &f, int section)
{
    if (section < 0 || section >= kSectionCount)
        return nullptr;
    const TChildRule &c = kSections[section].Node.Children;
    if (!c.List || c.RecordFrom || !c.List->HoldsGlobalData)
        return nullptr;
    return static_cast<std::vector<TGlobalData> *>(c.List->Container(&f));
}

TPayloadList EntryPayloadList(const TNodePath &path)
{
    const int s = path.section();
    if (path.level != 2 || s < 0 || s >= kSectionCount)
        return TPayloadList::None;
    const TChildRule &c = kSections[s].Node.Children;
    const size_t position = size_t(path.position());
    if (!c.List || path.position() < 0 || position >= c.List->PayloadCount)
        return TPayloadList::None;
    return c.List->Payloads[position];
}

bool DeleteAllowed(const TNodePath &path)
{
    const int level = EditedLevel(path);
    return level != 0 && path.level == level;
}

bool AddAllowed(const TNodePath &path)
{
    const int level = EditedLevel(path);
    return level != 0 && path.level == level - 1;
}

TElementList EditedList(const TNodePath &path)
{
    const TElementList list = SectionList(path);
    if (!DeleteAllowed(path) && !AddAllowed(path))
        return TElementList::None;
    // Whichever child of the plugin section is selected, an added name goes to the list it
    // belongs with: the light plugins only from their own node or one of theirs.
    if (list == TElementList::Plugins && path.level >= 2 && path.pos[1] == 2)
        return TElementList::LightPlugins;
    return list;
}

TNodePath EditedListNode(const TNodePath &path)
{
    const TElementList list = EditedList(path);
    if (list == TElementList::None)
        return {};
    const TNodePath section = TNodePath::of({path.section()});
    if (ElementLevel(list) == 2)
        return section;
    return section.child(list == TElementList::LightPlugins ? 2 : 1);
}

} // namespace quillmark
