#include "browser/nodepage.h"

namespace quillmark {

namespace {

const char *const kPageNames[kEditorPageCount] = {
    "tsMain",   "tsScreen", "tsData",  "tsForms", "tsInteger", "tsReadCalc",
    "tsString", "tsFloat",  "tsFlags", "tsGD01",  "tsGD04",
};
const char *const kPageCaptions[kEditorPageCount] = {
    "Main",   "Screen", "Data",  "Forms", "Integer", "ReadCalc",
    "String", "Float",  "Flags", "GD01",  "GD04",
};

} // namespace

TNodePage::TNodePage(TEditorPage id, QWidget *parent) : QWidget(parent), m_id(id)
{
    setObjectName(pageName(id));
    setWindowTitle(pageCaption(id));
}

const char *TNodePage::pageName(TEditorPage id)
{
    return id >= 0 && id < kEditorPageCount ? kPageNames[id] : "";
}

const char *TNodePage::pageCaption(TEditorPage id)
{
    return id >= 0 && id < kEditorPageCount ? kPageCaptions[id] : "";
}

bool TNodePage::showNode(TFOSFile &, const TNodePath &, const TMyRec &)
{
    return true;
}

std::vector<TNodePath> TNodePage::commit(TFOSFile &, const TNodePath &, const TMyRec &)
{
    return {};
}

} // namespace quillmark
