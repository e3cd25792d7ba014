#include "browser/flagspage.h"

#include "browser/pagecommits.h"
#include "model/vocabulary.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark {

TFlagsPage::TFlagsPage(QWidget *parent) : TNodePage(epFlags, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvFlags = new QTreeWidget;
    tvFlags->setObjectName("tvFlags");
    tvFlags->setHeaderHidden(true);
    tvFlags->setRootIsDecorated(false);
    tvFlags->setIndentation(19);
    tvFlags->setFrameShape(QFrame::NoFrame);
    QPalette pal = tvFlags->palette();
    pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    tvFlags->setPalette(pal);
    layout->addWidget(tvFlags);
}

bool TFlagsPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    auto p = std::get_if<uint32_t *>(&rec.Data);
    if (!p || rec.Kind != nkFlags)
        return true;
    tvFlags->clear();
    for (size_t i = 0; i < kChangeFlagLabels.size(); ++i) {
        auto *item = new QTreeWidgetItem(tvFlags, {QString::fromLatin1(kChangeFlagLabels[i])});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, (**p >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

std::vector<TNodePath> TFlagsPage::commit(TFOSFile &, const TNodePath &path, const TMyRec &rec)
{
    auto p = std::get_if<uint32_t *>(&rec.Data);
    if (!p)
        return {};
    std::vector<bool> checked;
    for (int i = 0; i < tvFlags->topLevelItemCount(); ++i)
        checked.push_back(tvFlags->topLevelItem(i)->checkState(0) == Qt::Checked);
    **p = FlagsFromChecks(checked);
    return {path};
}

} // namespace quillmark
