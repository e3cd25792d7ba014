#include "browser/datapage.h"

#include "browser/hexport.h"
#include "controls/hexheadergrid.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "controls/thexeditor.h"
#include "model/codepage.h"

#include <QVBoxLayout>

namespace quillmark {

TDataPage::TDataPage(QWidget *parent) : TNodePage(epData, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sgHeader = new HexHeaderGrid;
    sgHeader->setObjectName("sgHeader");
    layout->addWidget(sgHeader);

    heData = new THexEditor;
    heData->setObjectName("heData");
    // What the user types into the text column is the save's 8-bit text.
    heData->SetCharToByte(AnsiByteOf);
    m_hex = std::make_unique<THexPort>(heData);
    layout->addWidget(heData, 1);
    sgHeader->followEditor(heData);

    pnData = new QWidget;
    pnData->setObjectName("pnData");
    pnData->setFixedHeight(29);
    btnExport = CreateGlassButton(pnData, "Export", giExport, QRect(2, 2, 75, 25));
    btnImport = CreateGlassButton(pnData, "Import", giImport, QRect(83, 2, 75, 25));
    btnZero = CreateGlassButton(pnData, "Fill zeros", giNone, QRect(164, 2, 75, 25));
    layout->addWidget(pnData);
}

TDataPage::~TDataPage() = default;

TBytesEditor &TDataPage::bytes()
{
    return *m_hex;
}

bool TDataPage::showNode(TFOSFile &, const TNodePath &, const TMyRec &rec)
{
    auto *data = std::get_if<TBytes *>(&rec.Data);
    const int32_t unpacked = rec.Kind == nkFormData ? rec.UnpackedSize : 0;
    if (!data || !LoadNodeBytes(**data, m_hexBuffer, rec.Size, *m_hex, unpacked)) {
        m_hexBuffer.clear();
        return false;
    }
    return true;
}

std::vector<TNodePath> TDataPage::commit(TFOSFile &f, const TNodePath &path, const TMyRec &)
{
    return CommitNodeBytes(f, path, m_hexBuffer, *m_hex);
}

void TDataPage::release()
{
    m_hexBuffer.clear();
    m_hex->ClearData();
}

} // namespace quillmark
