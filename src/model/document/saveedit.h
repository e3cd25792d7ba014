#pragma once

// One change to a save, as the document applies it: a small object that makes the change,
// takes it back to the very bytes it found, and says which part of the save it touches, so
// that whoever shows the save can follow without looking at the save itself.

#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <string>
#include <vector>

namespace quillmark {

// What a change touches, as the tree shows the save.
struct TChangeNotice
{
    enum class TKind {
        Value,        // the value of `Node` (and of the nodes inside it) is new
        RowsInserted, // `Count` rows at `First` under `Node` are new
        RowsRemoved,  // `Count` rows at `First` under `Node` are gone
        Branch,       // everything under `Node` is to be read again
        ScriptData,   // the script engine's data was read again
    };
    TKind Kind = TKind::Value;
    TNodePath Node;
    size_t First = 0;
    size_t Count = 0;

    bool operator==(const TChangeNotice &) const = default;
};

class TSaveEdit
{
public:
    virtual ~TSaveEdit() = default;

    // The step's name in the history ("Edit Value", "Delete").
    virtual std::string name() const = 0;
    // Whether apply can make the change in `f` (the parts it names are there).
    virtual bool canApply(const TFOSFile &f) const = 0;
    // Makes the change in `f`, which canApply allowed. Called again after revert, it makes
    // the same change.
    virtual void apply(TFOSFile &f) = 0;
    // Takes back what the last apply did: `f` holds the bytes it held before it.
    virtual void revert(TFOSFile &f) = 0;
    // What apply touches, in the order a view is to hear it. Revert touches the same, the
    // other way round (TSaveDocument turns the notices over).
    virtual std::vector<TChangeNotice> notices() const = 0;
};

} // namespace quillmark
