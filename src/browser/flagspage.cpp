/*
 * Shows a 32-bit flags value as check boxes and gathers the boxes into a value again on commit. An
 * item's position in the list is its bit number, so filling and committing both address items by
 * index alone. The bold font follows the check state through the list's change signal, whoever
 * changed the box.
 */
#include "browser/flagspage.h"

#include "browser/pagecommits.h"
#include "model/text/vocabulary.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// Changing the font raises itemChanged and so runs this again; the second pass finds the font
// already matching and stops there.
void MatchFontToCheck(QTreeWidgetItem *item)
{
    QFont font = item->font(0);
    const bool bold = item->checkState(0) == Qt::Checked;
    // Setting an equal font would report the item changed once more.
    if (font.bold() != bold) {
        font.setBold(bold);
        item->setFont(0, font);
    }
}

} // namespace

bool GetFlagChecked(const QTreeWidget *tree, int index)
{
    const QTreeWidgetItem *item =
        index >= 0 && index < tree->topLevelItemCount() ? tree->topLevelItem(index) : nullptr;
    return item && item->checkState(0) == Qt::Checked;
}

void SetFlagChecked(QTreeWidget *tree, int index, bool checked)
{
    if (index >= 0 && index < tree->topLevelItemCount())
        tree->topLevelItem(index)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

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
    // The signal also comes for check states set from code, so showNode need not set any font
    // itself.
    connect(tvFlags, &QTreeWidget::itemChanged, this,
            [](QTreeWidgetItem *item, int) { MatchFontToCheck(item); });
}

bool TFlagsPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    auto p = std::get_if<uint32_t *>(&rec.Data);
    // Any other record leaves the list as it was and still counts as shown.
    if (!p || rec.Kind != nkFlags)
        return true;
    tvFlags->clear();
    for (size_t i = 0; i < kChangeFlagLabels.size(); ++i) {
        auto *item = new QTreeWidgetItem(tvFlags, {QString::fromLatin1(kChangeFlagLabels[i])});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // A value of 5 has bits 0 and 2 set, so the first and third items become checked.
    for (int bit = 0; bit < 32; ++bit)
        if (**p >> bit & 1)
            SetFlagChecked(tvFlags, bit, true);
    return true;
}

std::vector<TNodePath> TFlagsPage::commit(TFOSFile &, const TNodePath &path, const TMyRec &rec)
{
    // The record points into the model, so the assignment below changes the stored flags directly.
    auto p = std::get_if<uint32_t *>(&rec.Data);
    if (!p)
        return {};
    std::vector<bool> checked;
    for (int i = 0; i < 32; ++i)
        checked.push_back(GetFlagChecked(tvFlags, i));
    **p = FlagsFromChecks(checked);
    // The node is reported even when no box was changed.
    return {path};
}

} // namespace quillmark
