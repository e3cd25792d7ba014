#include "browser/stringpage.h"

#include "browser/nodetext.h"
#include "browser/pagecommits.h"
#include "model/text/vocabulary.h"

#include <QLineEdit>

namespace quillmark {

TStringPage::TStringPage(QWidget *parent) : TNodePage(epString, parent)
{
    edWString = addLineEdit("edWString");
    edWString->setMaxLength(65535);
}

bool TStringPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    if (auto p = std::get_if<wstring *>(&rec.Data); p && rec.Kind == nkString) {
        edWString->setText(AnsiToQString(WStringToStr(**p)));
        // As the box holds it, so that only the user's edits count as a change.
        m_filledText = edWString->text();
    }
    return true;
}

std::vector<TNodePath> TStringPage::commit(TFOSFile &, const TNodePath &path, const TMyRec &rec)
{
    auto p = std::get_if<wstring *>(&rec.Data);
    if (!p || edWString->text() == m_filledText)
        return {};
    const TStringInput input = TextToWString(edWString->text());
    if (!input.value) {
        // The text stays in the box and the node stays open, so the user can correct it;
        // writing a stand-in character would change the save without a word.
        refuseCommit(input.error);
        return {};
    }
    **p = *input.value;
    m_filledText = edWString->text();
    return {path};
}

} // namespace quillmark
