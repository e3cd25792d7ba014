#include "model/document/edits.h"

#include <utility>

namespace quillmark {

TValueEdit::TValueEdit(TNodeUnit before, TNodeUnit after, std::string name)
    : m_before(std::move(before)), m_after(std::move(after)), m_name(std::move(name))
{}

bool TValueEdit::canApply(const TFOSFile &f) const
{
    // The part must still be there: taken from the save as it is, it names the same node.
    return !m_after.empty() && m_after.Unit == m_before.Unit &&
           !TakeNodeUnit(f, m_before.Unit).empty();
}

void TValueEdit::apply(TFOSFile &f)
{
    RestoreNodeUnit(f, m_after);
}

void TValueEdit::revert(TFOSFile &f)
{
    RestoreNodeUnit(f, m_before);
}

std::vector<TChangeNotice> TValueEdit::notices() const
{
    return {{TChangeNotice::TKind::Value, m_before.Unit, 0, 0}};
}

TRemoveFormsEdit::TRemoveFormsEdit(std::vector<int32_t> positions, std::string name)
    : m_positions(std::move(positions)), m_name(std::move(name))
{}

bool TRemoveFormsEdit::canApply(const TFOSFile &f) const
{
    for (int32_t p : m_positions)
        if (p >= 0 && size_t(p) < f.ChangeForms.size())
            return true;
    return false;
}

void TRemoveFormsEdit::apply(TFOSFile &f)
{
    m_before = TakeDerivedFields(f);
    m_taken = TakeChangeForms(f, m_positions);
}

void TRemoveFormsEdit::revert(TFOSFile &f)
{
    PutBackChangeForms(f, m_taken);
    RestoreDerivedFields(f, m_before);
}

std::vector<TChangeNotice> TRemoveFormsEdit::notices() const
{
    // The rows go in many runs; the branch is read again as a whole.
    return {{TChangeNotice::TKind::Branch, TNodePath::of({secChangeForms}), 0, 0}};
}

} // namespace quillmark
