/*
 * Fills a text box from a float node and writes the parsed text back only when it differs from the
 * text last filled or written. A refusal leaves the model and that remembered text alone, so the
 * next commit tries the input again.
 */
#include "browser/floatpage.h"

#include "browser/nodetext.h"
#include "browser/pagecommits.h"

#include <QLineEdit>

namespace quillmark {

TFloatPage::TFloatPage(QWidget *parent) : TNodePage(epFloat, parent)
{
    edFloat = addLineEdit("edFloat");
    filterTypedCharacters(edFloat, TCharFilter::Float);
}

bool TFloatPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    if (rec.Kind == nkFloat && rec.hasData()) {
        m_filledText = NodeValueText(rec);
        edFloat->setText(m_filledText);
    }
    return true;
}

std::vector<TNodePath> TFloatPage::commit(TFOSFile &, const TNodePath &path, const TMyRec &rec)
{
    const QString text = edFloat->text().trimmed();
    if (text == m_filledText)
        return {};
    const TFloatInput input = ParseFloatInput(text, std::holds_alternative<float *>(rec.Data));
    if (!input.value) {
        refuseCommit(input.error);
        return {};
    }
    if (auto p = std::get_if<double *>(&rec.Data))
        **p = *input.value;
    else if (auto p = std::get_if<float *>(&rec.Data))
        **p = float(*input.value);
    // The accepted text becomes the new baseline; another commit without typing writes nothing.
    m_filledText = text;
    return {path};
}

} // namespace quillmark
