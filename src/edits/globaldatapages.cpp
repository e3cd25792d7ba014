#include "edits/globaldatapages.h"

namespace quillmark {

TGlobalDataPage::TGlobalDataPage(TEditorPage id, QWidget *parent) : TNodePage(id, parent) {}

bool TGlobalDataPage::showNode(TFOSFile &, const TNodePath &path, const TMyRec &)
{
    m_dataNode = path;
    return true;
}

} // namespace quillmark
