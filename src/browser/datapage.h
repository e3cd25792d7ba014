#pragma once

// The Data page: the hex editor under its column header, with the Export, Import and
// Fill zeros buttons below. Opened for a global data entry's or a change form's data; a
// change form's bytes are shown inflated and deflated again on commit.

#include "browser/nodebytes.h"
#include "browser/nodepage.h"

#include <QString>

class QLabel;
class QPushButton;

#include <functional>
#include <memory>
#include <optional>

namespace quillmark {

// Binary files of one data block, as the Data page and the add dialog move them to and from
// disk. Every failure comes back as the full message text for an "Error" box; empty text
// means success.

// Files of this many bytes or more are refused: the hex editor holds at most 2 GiB - 1.
constexpr int64_t kMaxBinFileSize = int64_t(1) << 31;

// Reads the whole file into `data`. When the file cannot be opened `data` stays as it was;
// when it is too large (or its memory cannot be had) `data` is emptied; when a read fails
// part way `data` has the file's length, filled as far as the read got.
QString ReadBinFile(const QString &fileName, TBytes &data);
// Creates or overwrites the file with `size` bytes at `data`.
QString WriteBinFile(const QString &fileName, const uint8_t *data, size_t size);

// The open dialog for a binary file ("odBinOpen", the file must exist, starts in
// BinFileFolder()) and the save dialog ("sdBinSave", asks before overwriting, starts at
// `proposed`: a folder and a file name). Both return the chosen path, empty when cancelled,
// and remember its folder for the next binary file dialog, in this run and the next.
QString ChooseBinFileToOpen(QWidget *owner);
QString ChooseBinFileToSave(QWidget *owner, const QString &proposed);

// Where the binary file dialogs start: the folder of the last binary file chosen in either,
// kept in the user's settings, while it exists; else the user's documents folder (the home
// folder when there is none). Never the program's own folder, which an installed program
// cannot write to.
QString BinFileFolder();
// Remembers the folder of `fileName` as the one BinFileFolder() gives; an empty name is
// ignored.
void RememberBinFileFolder(const QString &fileName);

// `name` fit to be a file name on every system: each character that one of them refuses
// (\ / : * ? " < > | and control characters) becomes "_", so "1_Type: 100.BIN" is
// proposed as "1_Type_ 100.BIN".
QString PortableFileName(const QString &name);

class TDataInspector;
class THexHeaderGrid;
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

    // The file name Export proposes for the data node at `path` of `f` ("15_ACHR.BIN"), made
    // portable (PortableFileName); empty for any other node.
    static QString ProposedExportName(TFOSFile &f, const TNodePath &path);

private:
    void exportData();
    void importData();
    void fillZeros();
    // Ctrl+G: asks for an offset and puts the caret there.
    void goToOffset();
    // The caret, the selection and whether the bytes are shown inflated, in the status strip.
    void showPosition();

    // The data node shown, while the page shows one.
    TFOSFile *m_file = nullptr;
    std::optional<TNodePath> m_node;
    THexHeaderGrid *sgHeader = nullptr;
    THexEditor *heData = nullptr;
    QWidget *pnData = nullptr;
    TGlassButton *btnExport = nullptr;
    TGlassButton *btnImport = nullptr;
    TGlassButton *btnZero = nullptr;
    QPushButton *btnInspector = nullptr;
    QLabel *lbDataPosition = nullptr;
    TDataInspector *m_inspector = nullptr;
    // The change form's data is shown inflated (it is stored deflated).
    bool m_inflated = false;
    std::unique_ptr<THexPort> m_hex;
    // Carries bytes between the model and the editor; empty between operations.
    TBytes m_hexBuffer;
    // The bytes the editor was loaded with or last wrote: a commit of the same bytes writes
    // nothing.
    std::optional<TBytes> m_shown;
};

} // namespace quillmark
