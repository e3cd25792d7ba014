#include "browser/nodepage.h"

#include <QLineEdit>
#include <QVBoxLayout>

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

QLineEdit *TNodePage::addLineEdit(const char *name)
{
    // The right margin is the one the box has at the window's initial size (page 762 wide,
    // box 16 + 720).
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 26, 0);
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    layout->addWidget(edit);
    layout->addStretch(1);
    return edit;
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
