#pragma once

// The kinds of change a save takes, each a TSaveEdit.

#include "model/document/saveedit.h"
#include "model/edits/fosrestore.h"

#include <cstdint>
#include <vector>

namespace quillmark {

// A value edit at a node: the part of the save the node belongs to (TNodeUnit) replaced.
class TValueEdit final : public TSaveEdit
{
public:
    // `before` and `after` are the same part (TakeNodeUnit of one node) before and after the
    // change.
    TValueEdit(TNodeUnit before, TNodeUnit after, std::string name = "Edit Value");

    std::string name() const override { return m_name; }
    bool canApply(const TFOSFile &f) const override;
    void apply(TFOSFile &f) override;
    void revert(TFOSFile &f) override;
    std::vector<TChangeNotice> notices() const override;

private:
    TNodeUnit m_before;
    TNodeUnit m_after;
    std::string m_name;
};

// Change forms removed at their positions in the list, the counters and the file location
// table following; revert puts each back where it stood.
class TRemoveFormsEdit final : public TSaveEdit
{
public:
    explicit TRemoveFormsEdit(std::vector<int32_t> positions, std::string name = "Delete");

    std::string name() const override { return m_name; }
    bool canApply(const TFOSFile &f) const override;
    void apply(TFOSFile &f) override;
    void revert(TFOSFile &f) override;
    std::vector<TChangeNotice> notices() const override;

private:
    std::vector<int32_t> m_positions;
    std::string m_name;
    TDerivedFields m_before;
    TTakenForms m_taken;
};

} // namespace quillmark
