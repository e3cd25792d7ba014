#include "browser/stringpage.h"

#include "browser/nodetext.h"
#include "browser/pagecommits.h"
#include "model/vocabulary.h"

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
        m_filledText = AnsiToQString(WStringToStr(**p));
        edWString->setText(m_filledText);
    }
    return true;
}

std::vector<TNodePath> TStringPage::commit(TFOSFile &, const TNodePath &path, const TMyRec &rec)
{
    auto p = std::get_if<wstring *>(&rec.Data);
    if (!p || edWString->text() == m_filledText)
        return {};
    **p = TextToWString(edWString->text());
    m_filledText = edWString->text();
    return {path};
}

} // namespace quillmark
