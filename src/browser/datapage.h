#pragma once

// The Data page: the hex editor under its column header, with the Export, Import and
// Fill zeros buttons below. Opened for a global data entry's or a change form's data; a
// change form's bytes are shown inflated and deflated again on commit.

#include "browser/nodebytes.h"
#include "browser/nodepage.h"

#include <memory>

namespace quillmark {

class HexHeaderGrid;
class TGlassButton;
class THexEditor;
class THexPort;

class TDataPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TDataPage(QWidget *parent = nullptr);
    ~TDataPage() override;

    // Loads the node's bytes into the hex editor; false when change-form data does not
    // inflate (the editor then keeps what it showed).
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    // Writes the editor's bytes back with the lengths that belong to them.
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    void release() override;

    // The hex editor as the write-back sees it.
    TBytesEditor &bytes();
    THexEditor *hexEditor() const { return heData; }

private:
    HexHeaderGrid *sgHeader = nullptr;
    THexEditor *heData = nullptr;
    QWidget *pnData = nullptr;
    TGlassButton *btnExport = nullptr;
    TGlassButton *btnImport = nullptr;
    TGlassButton *btnZero = nullptr;
    std::unique_ptr<THexPort> m_hex;
    // Carries bytes between the model and the editor; empty between operations.
    TBytes m_hexBuffer;
};

} // namespace quillmark
