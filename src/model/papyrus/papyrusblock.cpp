#include "model/papyrus/papyrusblock.h"

#include "model/save/bytereader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quillmark {

namespace {

// Thrown where the block stops making sense; carries the element being read.
struct TStop
{
    std::string what;
};

// The trailing parts of an active script's data on which the sources disagree.
struct TActiveReading
{
    bool handle = true;    // the u64 attached handle
    bool trailing = false; // one more u8 after the frames
};

// Fixed parameters of each opcode (0 to 46).
constexpr std::array<uint8_t, 47> kOpcodeParameters = {
    0,                         // nop
    3, 3, 3, 3, 3, 3, 3, 3, 3, // iadd … imod
    2, 2, 2, 2, 2,             // not, ineg, fneg, assign, cast
    3, 3, 3, 3, 3,             // cmp_*
    1,                         // jmp
    2, 2,                      // jmpt, jmpf
    3, 2, 3,                   // callmethod, callparent, callstatic
    1,                         // return
    3, 3, 3,                   // strcat, propget, propset
    2, 2,                      // array_create, array_length
    3, 3,                      // array_getelement, array_setelement
    4, 4,                      // array_findelement, array_rfindelement
    3,                         // is
    1,                         // struct_create
    3, 3,                      // struct_get, struct_set
    5, 5,                      // array_findstruct, array_rfindstruct
    3, 3,                      // array_add, array_insert
    1,                         // array_removelast
    3,                         // array_remove
    1,                         // array_clear
};

// What follows a variable's type byte: a string index or not, then that many fixed bytes;
// whether those are an object handle.
struct TVariableShape
{
    bool known = false;
    bool string = false;
    uint8_t fixed = 0;
    bool object = false;
};
constexpr std::array<TVariableShape, 18> kVariableShapes = {{
    {true, false, 4, false}, // 0 None
    {true, true, 8, true},   // 1 Object
    {true, true, 0, false},  // 2 String
    {true, false, 4, false}, // 3 Int
    {true, false, 4, false}, // 4 Float
    {true, false, 4, false}, // 5 Bool
    {},                      // 6 Variant: read on the long way
    {true, true, 8, false},  // 7 Struct
    {},
    {},
    {},
    {true, true, 8, false},  // 11 Object[]
    {true, false, 8, false}, // 12 String[]
    {true, false, 8, false}, // 13 Int[]
    {true, false, 8, false}, // 14 Float[]
    {true, false, 8, false}, // 15 Bool[]
    {true, false, 8, false}, // 16 Variant[]
    {true, true, 8, false},  // 17 Struct[]
}};
bool IsCallOpcode(uint8_t op)
{
    return op >= 23 && op <= 25;
}

class TPapyrusReader
{
public:
    TPapyrusReader(std::span<const uint8_t> block, uint8_t formVersion, TPapyrusNameSink *names)
        : m_r(block), m_wideStrings(formVersion > 61), m_names(names)
    {}

    void read(TPapyrusIndex &x)
    {
        m_x = &x;
        element("the version");
        x.Version = u16();
        readStrings();
        element("the script and struct counts");
        x.ScriptCountAt = uint32_t(m_r.pos());
        const uint32_t scripts = count(8);
        const uint32_t structs = count(6);
        readScripts(scripts);
        readStructs(structs);
        x.InstanceCountAt = uint32_t(m_r.pos());
        readInstanceHeaders(x.Instances, "script instance", true);
        x.ReferenceCountAt = uint32_t(m_r.pos());
        readInstanceHeaders(x.References, "reference", false);
        readStructInstanceHeaders();
        readArrayHeaders();
        element("the next stack ID");
        x.NextStackID = u32();
        readActiveScriptHeaders();
        readInstanceData(x.Instances, "script instance data", TPapyrusRecord::InstanceData);
        readInstanceData(x.References, "reference data", TPapyrusRecord::ReferenceData);
        readStructInstanceData();
        readArrayData();
        readActiveScriptData();
    }

    size_t pos() const { return m_r.pos(); }

private:
    // --- elements and bounds ------------------------------------------------------------------

    // The element being read: its kind, and its number (from 1) in its list when it has one.
    // Only a failure makes the text, so that naming costs nothing on the way.
    struct TElement
    {
        const char *kind = "";
        const char *suffix = "";
        size_t number = 0; // 0: none
    };

    void element(const char *kind) { m_element = {kind, "", 0}; }
    void element(const char *kind, size_t n) { m_element = {kind, "", n + 1}; }
    void elementCount(const char *kind) { m_element = {kind, " count", 0}; }

    // Cold and out of line, the message made inside: the readers that may stop stay small on
    // the way that does not.
    template <class... Parts>
    [[noreturn, gnu::cold, gnu::noinline]] void stop(const Parts &...parts)
    {
        std::string why;
        (append(why, parts), ...);
        std::string name = std::string(m_element.kind) + m_element.suffix;
        if (m_element.number != 0)
            name += " " + std::to_string(m_element.number);
        throw TStop{name + ": " + why};
    }
    static void append(std::string &s, std::string_view part) { s += part; }
    template <class N>
        requires std::is_integral_v<N>
    static void append(std::string &s, N n)
    {
        s += std::to_string(n);
    }

    // The readers of single fields are forced inline: they are most of the work, and the
    // compiler's own measure leaves some of them calls.
    template <class T> [[gnu::always_inline]] T value()
    {
        T v{};
        if (!m_r.readLE(v))
            stop("the block ends inside it");
        return v;
    }
    [[gnu::always_inline]] uint8_t u8() { return value<uint8_t>(); }
    [[gnu::always_inline]] uint16_t u16() { return value<uint16_t>(); }
    [[gnu::always_inline]] uint32_t u32() { return value<uint32_t>(); }
    [[gnu::always_inline]] uint64_t u64() { return value<uint64_t>(); }
    void skip(uint64_t n)
    {
        size_t at = 0;
        if (!m_r.take(n, at))
            stop("the block ends inside it");
    }
    uint32_t refID()
    {
        const uint8_t a = u8(), b = u8(), c = u8();
        return uint32_t(a) << 16 | uint32_t(b) << 8 | c;
    }

    // A count of elements that take at least `minSize` bytes each: believed only as far as
    // the bytes left could hold them, so that no list is reserved beyond the block.
    uint32_t count(size_t minSize)
    {
        const uint32_t n = u32();
        if (minSize != 0 && n > m_r.remaining() / minSize)
            stop("a count of ", n, " is more than the block holds");
        return n;
    }

    // A number as wide as the form version makes string indexes and the string count: 32 bits,
    // or 16 with 0xFFFF saying that 32 follow.
    [[gnu::always_inline]] uint32_t stringWidth()
    {
        if (m_wideStrings)
            return u32();
        const uint16_t narrow = u16();
        return narrow == 0xFFFF ? u32() : narrow;
    }

    [[gnu::always_inline]] uint32_t stringIndex()
    {
        const uint32_t i = stringWidth();
        if (i >= m_x->Strings.size())
            stop("string index ", i, " is not below the string count ", m_x->Strings.size());
        return i;
    }

    TPapyrusSpan spanFrom(size_t start) const
    {
        return {uint32_t(start), uint32_t(m_r.pos() - start)};
    }

    // --- the parts ---------------------------------------------------------------------------

    void readStrings()
    {
        element("the string count");
        const uint32_t n = stringWidth();
        if (n > m_r.remaining() / 2)
            stop("a count of ", n, " is more than the block holds");
        m_x->Strings.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            element("string", i);
            m_x->Strings.push_back(uint32_t(m_r.pos()));
            skip(u16());
        }
    }

    // Where an element of a list stands: the element itself for the lists of plain records.
    static void setWhere(TPapyrusSpan &item, TPapyrusSpan where) { item = where; }
    template <class T> static void setWhere(T &item, TPapyrusSpan where) { item.Where = where; }

    // `n` elements of `kind`, each read by `readOne` and recorded with where it stands.
    template <class List, class ReadOne>
    void readItems(List &list, const char *kind, uint32_t n, ReadOne readOne,
                   std::optional<TPapyrusRecord> record = std::nullopt)
    {
        list.clear();
        list.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            element(kind, i);
            if (m_names && record) {
                m_names->at(m_r.pos());
                m_names->record(*record, i);
            }
            const size_t start = m_r.pos();
            typename List::value_type item{};
            readOne(item);
            setWhere(item, spanFrom(start));
            list.push_back(item);
        }
    }

    // A count, then that many elements of at least `minSize` bytes each.
    template <class List, class ReadOne>
    void readList(List &list, const char *kind, size_t minSize, ReadOne readOne,
                  std::optional<TPapyrusRecord> record = std::nullopt)
    {
        elementCount(kind);
        readItems(list, kind, count(minSize), readOne, record);
    }

    // The data record of each element of `list`, in the order of their headers, each starting
    // with its header's ID.
    template <class List, class ReadOne>
    void readData(List &list, const char *kind, TPapyrusRecord record, ReadOne readOne)
    {
        for (size_t i = 0; i < list.size(); ++i) {
            element(kind, i);
            if (m_names) {
                m_names->at(m_r.pos());
                m_names->record(record, i);
            }
            const size_t start = m_r.pos();
            if (u64() != list[i].ID)
                stop("its ID is not the ID of its header");
            readOne(list[i]);
            list[i].Data = spanFrom(start);
        }
    }

    void namePairs(uint32_t n)
    {
        for (uint32_t m = 0; m < n; ++m) {
            stringIndex();
            stringIndex();
        }
    }

    void readScripts(uint32_t n)
    {
        readItems(m_x->Scripts, "script", n, [this](TPapyrusScript &s) {
            s.Name = stringIndex();
            s.Parent = stringIndex();
            s.Members = count(2);
            namePairs(s.Members);
        });
    }

    void readStructs(uint32_t n)
    {
        readItems(m_x->Structs, "struct", n, [this](TPapyrusStruct &s) {
            s.Name = stringIndex();
            s.Members = count(2);
            namePairs(s.Members);
        });
    }

    void readInstanceHeaders(TPapyrusList<TPapyrusInstance> &list, const char *kind,
                             bool attached)
    {
        readList(list, kind, 10, [this, attached](TPapyrusInstance &s) {
            s.ID = u64();
            s.Script = stringIndex();
            if (!attached)
                return;
            s.Flags = u16();
            u16();
            s.RefID = refID();
            u8();
            if ((s.Flags & 3) == 3)
                u8();
        });
    }

    void readStructInstanceHeaders()
    {
        readList(m_x->StructInstances, "struct instance", 10, [this](TPapyrusStructInstance &s) {
            s.ID = u64();
            s.Struct = stringIndex();
        });
    }

    void readArrayHeaders()
    {
        readList(m_x->Arrays, "array", 13, [this](TPapyrusArray &a) {
            a.ID = u64();
            a.ElementType = u8();
            switch (a.ElementType) {
            case 1:
            case 7:
            case 11:
            case 17:
                a.ElementName = stringIndex();
                break;
            default:
                checkVariableType(a.ElementType);
                break;
            }
            a.Length = u32();
        });
    }

    void readActiveScriptHeaders()
    {
        readList(m_x->ActiveScripts, "active script", 5, [this](TPapyrusActiveScript &a) {
            a.StackID = u32();
            a.Type = u8();
        });
    }

    void checkVariableType(uint8_t type)
    {
        if ((type > 7 && type < 11) || type > 17)
            stop("variable type ", type, " is unknown");
    }

    // One variable. A variant holds a variable: the chain is followed in a loop, so that any
    // depth costs no stack.
    // The most a variable other than a variant takes: type, escaped string index, handle.
    static constexpr size_t kLongestVariable = 1 + 6 + 8;

    // One variable. Where the block surely holds the longest, it is read from the bytes
    // directly, its shape from a table; otherwise, and for variants, field by field.
    [[gnu::always_inline]] void variable()
    {
        const size_t at = m_r.pos();
        if (m_r.remaining() < kLongestVariable) {
            variableSlowly();
            return;
        }
        const uint8_t *p = m_r.at(at);
        const uint8_t type = p[0];
        if (type >= kVariableShapes.size() || !kVariableShapes[type].known) {
            variableSlowly();
            return;
        }
        const TVariableShape shape = kVariableShapes[type];
        size_t length = 1;
        if (shape.string) {
            uint32_t index = 0;
            if (m_wideStrings) {
                std::memcpy(&index, p + 1, 4);
                length += 4;
            } else {
                uint16_t narrow = 0;
                std::memcpy(&narrow, p + 1, 2);
                length += 2;
                index = narrow;
                if (narrow == 0xFFFF) {
                    std::memcpy(&index, p + 3, 4);
                    length += 4;
                }
            }
            if (index >= m_x->Strings.size()) {
                variableSlowly(); // stops, naming the index
                return;
            }
        }
        if (shape.object && m_names) {
            uint64_t id = 0;
            std::memcpy(&id, p + length, 8);
            m_names->object(id);
        }
        m_r.seek(at + length + shape.fixed);
    }

    void variableSlowly()
    {
        uint8_t type = u8();
        while (type == 6)
            type = u8();
        checkVariableType(type);
        switch (type) {
        case 0:
        case 3:
        case 4:
        case 5:
            u32();
            break;
        case 2:
            stringIndex();
            break;
        case 1: {
            stringIndex();
            const uint64_t id = u64();
            if (m_names)
                m_names->object(id);
            break;
        }
        case 7:
        case 11:
        case 17:
            stringIndex();
            u64();
            break;
        default: // 12 to 16: an array ID
            u64();
            break;
        }
    }

    void variables(uint32_t n)
    {
        for (uint32_t v = 0; v < n; ++v)
            variable();
    }

    void readInstanceData(TPapyrusList<TPapyrusInstance> &list, const char *kind,
                          TPapyrusRecord record)
    {
        readData(list, kind, record, [this](TPapyrusInstance &s) {
            const uint8_t flag = u8();
            s.State = stringIndex();
            u32();
            if (flag & 4)
                u32();
            s.Variables = count(3);
            variables(s.Variables);
        });
    }

    void readStructInstanceData()
    {
        readData(m_x->StructInstances, "struct instance data",
                 TPapyrusRecord::StructInstanceData, [this](TPapyrusStructInstance &s) {
            u8();
            s.Variables = count(3);
            variables(s.Variables);
        });
    }

    void readArrayData()
    {
        readData(m_x->Arrays, "array data", TPapyrusRecord::ArrayData, [this](TPapyrusArray &a) {
            if (a.Length > m_r.remaining() / 3)
                stop("its length ", a.Length, " is more than the block holds");
            variables(a.Length);
        });
    }

    // --- active scripts ----------------------------------------------------------------------

    void parameter()
    {
        const uint8_t type = u8();
        switch (type) {
        case 0:
            break;
        case 1:
        case 2:
        case 8:
            stringIndex();
            break;
        case 3:
        case 4:
            u32();
            break;
        case 5:
            u8();
            break;
        default:
            stop("opcode parameter type ", type, " is unknown");
        }
    }

    void opcode()
    {
        const uint8_t op = u8();
        if (op >= kOpcodeParameters.size())
            stop("opcode ", op, " is unknown");
        for (uint8_t p = 0; p < kOpcodeParameters[op]; ++p)
            parameter();
        if (!IsCallOpcode(op))
            return;
        // The call's count of further parameters is an Int parameter.
        if (u8() != 3)
            stop("a call's parameter count is not an integer");
        const uint32_t extra = u32();
        if (extra > m_r.remaining())
            stop("a call's parameter count is more than the block holds");
        for (uint32_t p = 0; p < extra; ++p)
            parameter();
    }

    void stackFrame()
    {
        const uint32_t variableCount = count(3);
        const uint8_t flags = u8();
        const uint8_t functionType = u8();
        nameScript(stringIndex()); // script
        nameScript(stringIndex()); // base
        stringIndex();             // event
        if (!(flags & 1) && functionType == 0)
            stringIndex(); // status
        u8();
        u8();
        stringIndex(); // return type
        stringIndex(); // doc
        u32();         // user flags
        u8();          // function flags
        namePairs(u16()); // parameters
        namePairs(u16()); // locals
        const uint16_t opcodes = u16();
        for (uint16_t o = 0; o < opcodes; ++o)
            opcode();
        u32(); // instruction pointer
        variable(); // owner
        variables(variableCount);
    }

    // The fragment a kind 1 or 3 active script runs for; true for TerminalRunResults, whose
    // data one source ends without the attached handle.
    bool fragment()
    {
        const uint32_t length = u32();
        size_t at = 0;
        if (!m_r.take(length, at))
            stop("the block ends inside it");
        const std::string_view name(reinterpret_cast<const char *>(m_r.at(at)), length);
        if (name == "QuestStage") {
            refID();
            u16();
            u8();
        } else if (name == "ScenePhaseResults" || name == "SceneActionResults") {
            refID();
            u32();
        } else if (name == "SceneResults") {
            refID();
        } else if (name == "TerminalRunResults") {
            u8();
            u32();
            refID();
            stringIndex();
            return true;
        } else if (name != "TopicInfo") {
            stop("fragment type \"", name, "\" is unknown");
        }
        return false;
    }

    // What an active script's own fields say about the disputed parts of its data.
    struct TActiveFields
    {
        uint8_t flag = 0;
        bool terminal = false;
        uint32_t frames = 0;

        // A reading that one of the sources would give for these fields.
        bool allows(const TActiveReading &r) const
        {
            if (!r.handle && !terminal)
                return false;
            const bool one = frames > 0 && flag != 0;
            const bool other = !(flag & 1) && (flag & 2);
            return r.trailing == one || r.trailing == other;
        }
    };

    // One active script's data under one reading of its disputed parts.
    TActiveFields activeScript(const TPapyrusActiveScript &header, const TActiveReading &reading)
    {
        TActiveFields fields;
        if (u32() != header.StackID)
            stop("its stack ID is not the ID of its header");
        u8(); // major
        u8(); // minor
        variable();
        fields.flag = u8();
        u8();
        if (fields.flag & 1)
            u32();
        const uint8_t kind = u8();
        if (kind == 1 || kind == 3) {
            fields.terminal = fragment();
            u32();
            if (kind == 3)
                variable();
        } else if (kind == 2) {
            u32();
            variable();
        } else if (kind != 0) {
            stop("kind ", kind, " is unknown");
        }
        if (reading.handle) {
            // The instance the stack runs on.
            const uint64_t attached = u64();
            if (m_names)
                m_names->object(attached);
        }
        fields.frames = count(20);
        for (uint32_t f = 0; f < fields.frames; ++f)
            stackFrame();
        if (reading.trailing)
            u8();
        return fields;
    }

    void readActiveScriptData()
    {
        TPapyrusList<TPapyrusActiveScript> &list = m_x->ActiveScripts;
        for (size_t i = 0; i < list.size(); ++i) {
            element("active script data", i);
            const TElement name = m_element;
            const size_t start = m_r.pos();
            // Every reading the sources allow is tried; the one after which the block reads on
            // is kept.
            std::vector<std::pair<TActiveReading, size_t>> fitting;
            TPapyrusNameSink *const names = std::exchange(m_names, nullptr);
            for (const TActiveReading r : {TActiveReading{true, false}, TActiveReading{true, true},
                                           TActiveReading{false, false},
                                           TActiveReading{false, true}}) {
                m_r.seek(start);
                try {
                    if (activeScript(list[i], r).allows(r) && fitsAfter(i))
                        fitting.emplace_back(r, m_r.pos());
                } catch (const TStop &) {
                }
                m_element = name;
            }
            m_r.seek(start);
            m_names = names;
            if (fitting.empty())
                stop("no reading of it fits what follows");
            if (!sameEnd(fitting))
                stop("more than one reading of it fits what follows");
            if (m_names)
                m_names->record(TPapyrusRecord::ActiveScriptData, i);
            list[i].Frames = activeScript(list[i], fitting.front().first).frames;
            list[i].Data = spanFrom(start);
        }
        readTail(*m_x);
    }

    static bool sameEnd(const std::vector<std::pair<TActiveReading, size_t>> &fitting)
    {
        for (const auto &f : fitting)
            if (f.second != fitting.front().second)
                return false;
        return true;
    }

    // Whether the block reads on consistently after active script data `i` ends here: the next
    // record starts with its header's stack ID, or, after the last, the lists that follow read.
    bool fitsAfter(size_t i)
    {
        const size_t here = m_r.pos();
        bool fits = false;
        if (i + 1 < m_x->ActiveScripts.size()) {
            uint32_t next = 0;
            fits = m_r.readLE(next) && next == m_x->ActiveScripts[i + 1].StackID;
        } else {
            // Read into a scratch index: the lists name strings of the real one. Which layout
            // the lists after the stacks have is theirs to settle, not this record's.
            TPapyrusIndex scratch;
            try {
                readTail(scratch, false);
                fits = true;
            } catch (const TStop &) {
            }
        }
        m_r.seek(here);
        return fits;
    }

    // --- after the active scripts --------------------------------------------------------------

    void message()
    {
        u8();
        nameScript(stringIndex()); // script
        stringIndex(); // event
        variable();
        variables(count(3));
    }

    // With `settle`, the lists after the suspended stacks are read in the one layout that
    // fits, else only checked to fit in some layout.
    void readTail(TPapyrusIndex &x, bool settle = true)
    {
        readList(
            x.FunctionMessages, "function message", 2,
            [this](TPapyrusSpan &) {
                if (u8() <= 2)
                    u32();
                if (u8())
                    message();
            },
            TPapyrusRecord::FunctionMessage);
        const auto suspended = [this](TPapyrusSpan &) {
            u32();
            if (u8())
                message();
        };
        readList(x.SuspendedStacks1, "suspended stack", 5, suspended,
                 TPapyrusRecord::SuspendedStack);
        readList(x.SuspendedStacks2, "suspended stack", 5, suspended,
                 TPapyrusRecord::SuspendedStack);
        readLists(x, settle);
        x.Other = {uint32_t(m_r.pos()), uint32_t(m_r.remaining())};
    }

    // The lists after the suspended stacks in one of their two layouts, with the queued
    // unbinds that follow both.
    void readListsAs(TPapyrusIndex &x, TPapyrusListLayout layout)
    {
        x.ListLayout = layout;
        element("the values after the suspended stacks");
        if (u32() != 0)
            u32();
        if (layout == TPapyrusListLayout::TwoLists) {
            readList(
                x.List1, "first list entry", 5,
                [this](TPapyrusSpan &) {
                    u32();
                    variable();
                },
                TPapyrusRecord::ListEntry);
        } else {
            x.List1.clear();
        }
        readList(x.List2, "second list entry", 8, [this](TPapyrusSpan &) { u64(); });
        readList(
            x.QueuedUnbinds, "queued unbind", 12,
            [this](TPapyrusSpan &) {
                const uint64_t id = u64();
                if (m_names)
                    m_names->object(id);
                u32();
            },
            TPapyrusRecord::QueuedUnbind);
    }

    // Both layouts are tried, silently; the one that reads is kept. When both read and either
    // finds an element, the block is not understood: what it holds is in dispute. When both
    // find every list empty they differ only in whether four zero bytes end the lists or start
    // the rest, which nothing reads or changes, and the two-list layout is kept.
    void readLists(TPapyrusIndex &x, bool settle)
    {
        const size_t start = m_r.pos();
        const TElement name = m_element;
        TPapyrusNameSink *const names = std::exchange(m_names, nullptr);
        struct TFit
        {
            TPapyrusListLayout layout;
            size_t elements;
        };
        std::vector<TFit> fitting;
        std::string why; // of the two-list layout, which every save seen has
        for (const TPapyrusListLayout layout :
             {TPapyrusListLayout::TwoLists, TPapyrusListLayout::IDsOnly}) {
            m_r.seek(start);
            TPapyrusIndex scratch;
            try {
                readListsAs(scratch, layout);
                fitting.push_back({layout, scratch.List1.size() + scratch.List2.size() +
                                               scratch.QueuedUnbinds.size()});
            } catch (const TStop &stopped) {
                if (why.empty())
                    why = stopped.what;
            }
            m_element = name;
        }
        m_r.seek(start);
        m_names = names;
        element("the lists after the suspended stacks");
        if (fitting.empty())
            stop("neither layout of them reads (", why, ")");
        if (!settle)
            return;
        if (fitting.size() > 1 && (fitting[0].elements != 0 || fitting[1].elements != 0))
            stop("both layouts of them read, and they hold elements");
        readListsAs(x, fitting.front().layout);
    }

    void nameScript(uint32_t name)
    {
        if (m_names)
            m_names->script(name);
    }

    TByteReader m_r;
    bool m_wideStrings;
    TPapyrusNameSink *m_names;
    TPapyrusIndex *m_x = nullptr;
    TElement m_element;
};

} // namespace

TPapyrusRead ReadPapyrus(std::span<const uint8_t> block, uint8_t formVersion,
                         TPapyrusNameSink *names)
{
    TPapyrusRead result;
    if (block.size() > UINT32_MAX) {
        result.Reason = "the block is larger than 4 GiB";
        return result;
    }
    TPapyrusReader reader(block, formVersion, names);
    try {
        reader.read(result.Index);
        result.Understood = true;
    } catch (const TStop &stop) {
        result.Reason = stop.what;
        result.StoppedAt = reader.pos();
        result.Index = TPapyrusIndex();
    }
    return result;
}

const TGlobalData *FindPapyrusEntry(const TFOSFile &f)
{
    for (const TGlobalData &g : f.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType)
            return &g;
    return nullptr;
}

std::string PapyrusString(std::span<const uint8_t> block, const TPapyrusIndex &index,
                          uint32_t string)
{
    if (string >= index.Strings.size())
        return {};
    const size_t at = index.Strings[string];
    const uint16_t length = uint16_t(block[at] | block[at + 1] << 8);
    return std::string(reinterpret_cast<const char *>(block.data() + at + 2), length);
}

} // namespace quillmark
