/*
 * Shows the one or two spans of a script data node as a single run of bytes under a line telling
 * where they stand. showNode checks the record, gathers the spans from the reading's block and
 * only then fills the editor and the label, whose text PlaceText builds. There is no commit here,
 * so the inherited one, which changes nothing, applies.
 */
#include "browser/papyruspage.h"

#include "controls/hexheadergrid.h"
#include "controls/thexeditor.h"
#include "model/structure/papyrusnodes.h"
#include "model/text/codepage.h"

#include <QLabel>
#include <QVBoxLayout>

#include <vector>

namespace quillmark {

TPapyrusPage::TPapyrusPage(QWidget *parent) : TNodePage(epPapyrus, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    lbPapyrusPlace = new QLabel;
    lbPapyrusPlace->setObjectName("lbPapyrusPlace");
    lbPapyrusPlace->setContentsMargins(4, 3, 4, 3);
    layout->addWidget(lbPapyrusPlace);

    sgPapyrusHeader = new THexHeaderGrid;
    sgPapyrusHeader->setObjectName("sgPapyrusHeader");
    layout->addWidget(sgPapyrusHeader);

    hePapyrus = new THexEditor;
    hePapyrus->setObjectName("hePapyrus");
    hePapyrus->SetCharToByte(AnsiByteOf);
    hePapyrus->SetReadOnly(true);
    layout->addWidget(hePapyrus, 1);
    // Tied last because the grid stands above the editor in the layout but needs it to exist.
    sgPapyrusHeader->followEditor(hePapyrus);
}

QString TPapyrusPage::PlaceText(const TPapyrusBytes &bytes)
{
    const QLocale locale;
    const auto part = [&](int i) {
        return QString("offset %1, %2 bytes")
            .arg(locale.toString(bytes.Spans[size_t(i)].Offset),
                 locale.toString(bytes.Spans[size_t(i)].Size));
    };
    // `part` indexes Spans unchecked, so the part count is tested before each call.
    if (bytes.Parts <= 0)
        return {};
    QString text = "Script data at " + part(0);
    if (bytes.Parts > 1)
        text += "; its data record at " + part(1) + " (shown after it)";
    // Typing into the bytes does nothing: the user is told so, and where the bytes do edit.
    return text + " \u2014 read-only here; the script entry's Data edits the block";
}

bool TPapyrusPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    const TPapyrusBytes &p = rec.Papyrus;
    // The tree is tested for null here, ahead of the dereference below.
    if (rec.Kind != nkPapyrus || !p.Tree || p.Parts <= 0)
        return false;
    // The reading's own bytes: the spans are of them, whatever the entry holds by now.
    const TBytes &block = p.Tree->bytes();
    std::vector<uint8_t> shown;
    for (int i = 0; i < p.Parts && i < int(p.Spans.size()); ++i) {
        const TPapyrusSpan s = p.Spans[size_t(i)];
        // In a block of 100 bytes, offset 90 with size 10 passes and size 11 fails. One bad span
        // refuses the whole node, with the editor still untouched.
        if (size_t(s.Offset) + s.Size > block.size())
            return false;
        shown.insert(shown.end(), block.data() + s.Offset, block.data() + s.Offset + s.Size);
    }
    // Spans of size 0 can leave nothing to show even though the node has parts.
    if (shown.empty())
        hePapyrus->ClearData();
    else
        hePapyrus->SetData(shown.data(), int32_t(shown.size()));
    hePapyrus->SetReadOnly(true);
    lbPapyrusPlace->setText(PlaceText(p));
    return true;
}

void TPapyrusPage::release()
{
    // The bytes and their place text go together, so neither outlasts the model they describe.
    hePapyrus->ClearData();
    lbPapyrusPlace->clear();
}

} // namespace quillmark
