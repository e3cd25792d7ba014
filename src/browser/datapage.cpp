/*
 * Shows one node's bytes in a hex editor with an inspector beside it, and copies them to and from
 * binary files on disk. showNode loads the editor and remembers the file and, for raw and form
 * data, the node's path; export, import and zero filling do nothing without both. Import and zero
 * filling change the editor, name the step and emit commitRequested, while commit passes the
 * editor's bytes on with what showNode left in m_shown. The file is only borrowed, so release must
 * run before it goes away.
 */
#include "browser/datapage.h"

#include "browser/datainspector.h"
#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "browser/hexport.h"
#include "controls/hexcore/hexgoto.h"
#include "controls/hexheadergrid.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "controls/thexeditor.h"
#include "model/save/fileresult.h"
#include "model/text/codepage.h"
#include "model/text/csvfile.h"
#include "model/text/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cstring>
#include <new>

namespace quillmark {

namespace {

const QString kBinFilter = "Binary files (*.bin);;All files (*)";
// Keys in the user's settings. Under another name the stored value is no longer found, and the
// folder or the inspector's state falls back to its default.
const char *const kBinFolderKey = "binFileFolder";
const char *const kInspectorKey = "dataPage/inspector";

// FileErrorMessage's layout, with the reason as the caller has it.
QString FileError(TFileError what, const QString &fileName, const QString &reason)
{
    // One arg call with three strings fills the places in a single pass, so a file name that holds
    // "%3" is shown as it is and does not swallow the reason.
    return QString("%1\n%2\n%3")
        .arg(QString::fromStdString(FileErrorCaption(what)), fileName, reason);
}

} // namespace

QString ReadBinFile(const QString &fileName, TBytes &data)
{
    // Opening a FIFO waits for a writer, which may never come: refused before the open.
    const QFileInfo info(fileName);
    // A directory is let through here, so that the failing open below reports it with the system's
    // own reason.
    if (info.exists() && !info.isFile() && !info.isDir())
        return FileError(TFileError::Open, fileName, "Not a regular file");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return FileError(TFileError::Open, fileName, file.errorString());
    const int64_t size = file.size();
    std::vector<uint8_t> bytes;
    // The limit itself is already too large: a file must be at least one byte shorter to be read.
    bool tooLarge = size >= kMaxBinFileSize;
    if (!tooLarge) {
        try {
            bytes.resize(size_t(size));
        } catch (const std::bad_alloc &) {
            // A size under the limit can still be more than memory allows; the user gets the same
            // message for both.
            tooLarge = true;
        }
    }
    if (tooLarge) {
        data.clear();
        return "File is to large!";
    }
    // One read may return fewer bytes than asked for, so reading goes on from `done` until the
    // size is reached or a read gives nothing. An empty file skips the loop and succeeds with no
    // bytes.
    int64_t done = 0;
    while (done < size) {
        const int64_t got = file.read(reinterpret_cast<char *>(bytes.data()) + done, size - done);
        if (got <= 0)
            break;
        done += got;
    }
    const QString error =
        done < size ? FileError(TFileError::Read, fileName, file.errorString()) : QString();
    // Assigned after a short read too, with zeros for the part not read, so a caller must look at
    // the returned error before it uses `data`.
    data.assign(std::move(bytes));
    return error;
}

QString WriteBinFile(const QString &fileName, const uint8_t *data, size_t size)
{
    // An empty result means success. Otherwise Created chooses the caption: a failure after the
    // file was made is a write error, one before it a create error.
    const TFileWrite written = WriteWholeFile(ModelFileName(fileName), data, size);
    if (written.Error == 0)
        return {};
    return FileError(written.Created ? TFileError::Write : TFileError::Create, fileName,
                     QString::fromLocal8Bit(std::strerror(written.Error)));
}

QString ChooseBinFileToOpen(QWidget *owner)
{
    QFileDialog dialog(owner);
    dialog.setObjectName("odBinOpen");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kBinFilter);
    dialog.setDirectory(BinFileFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The folder is remembered only once a file is accepted; a cancelled dialog leaves the stored
    // one alone.
    RememberBinFileFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QString ChooseBinFileToSave(QWidget *owner, const QString &proposed)
{
    QFileDialog dialog(owner);
    dialog.setObjectName("sdBinSave");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kBinFilter);
    // Added when the user types no extension: "dump" is returned as "dump.bin".
    dialog.setDefaultSuffix("bin");
    // The proposal carries its folder as well as its name, so the dialog starts where the caller
    // wants, not in BinFileFolder by itself.
    dialog.setDirectory(QFileInfo(proposed).absolutePath());
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberBinFileFolder(dialog.selectedFiles().first());
    return dialog.selectedFiles().first();
}

QString BinFileFolder()
{
    // The remembered folder may have been deleted or unmounted since, so it counts only while it
    // is still a directory. After it come the documents folder, under the same test, and the home
    // folder.
    const QString last = QSettings().value(kBinFolderKey).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberBinFileFolder(const QString &fileName)
{
    if (!fileName.isEmpty())
        QSettings().setValue(kBinFolderKey, QFileInfo(fileName).absolutePath());
}

QString PortableFileName(const QString &name)
{
    // Each refused or control character becomes one underscore, so the length stays the same:
    // "A/B:C" gives "A_B_C". This takes a bare name, as the separators of a path would be replaced
    // too.
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
    QString portable = name;
    for (QChar &c : portable)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || kRefused.contains(c))
            c = u'_';
    return portable;
}

TDataPage::TDataPage(QWidget *parent) : TNodePage(epData, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The editor under its column header, the inspector to the right of both.
    auto *area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(2);
    auto *editorColumn = new QVBoxLayout;
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(0);
    sgHeader = new THexHeaderGrid;
    sgHeader->setObjectName("sgHeader");
    editorColumn->addWidget(sgHeader);

    heData = new THexEditor;
    heData->setObjectName("heData");
    // What the user types into the text column is the save's 8-bit text.
    heData->SetCharToByte(AnsiByteOf);
    // The port wraps the editor just made; loading, committing and exporting go through it and not
    // through heData directly.
    m_hex = std::make_unique<THexPort>(heData);
    editorColumn->addWidget(heData, 1);
    sgHeader->followEditor(heData);
    area->addLayout(editorColumn, 1);

    m_inspector = new TDataInspector(*heData);
    m_inspector->setObjectName("pnInspector");
    // The hex editor keeps room for every column, its text column too: the inspector gives up
    // width first, down to its own minimum.
    connect(heData, &THexEditor::layoutUpdated, this,
            [this] { heData->setMinimumWidth(FullLineWidth(*heData)); });
    m_inspector->setVisible(QSettings().value(kInspectorKey, true).toBool());
    connect(m_inspector, &TDataInspector::refused, this, [this](const QString &error) {
        emit message(QMessageBox::Critical, "Convert error", error);
    });
    area->addWidget(m_inspector);
    layout->addLayout(area, 1);

    // Wherever the focus is while the page is shown (the inspector, a button, the tree): a
    // shortcut of a hidden page does not fire.
    auto *goTo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    goTo->setContext(Qt::WindowShortcut);
    connect(goTo, &QShortcut::activated, this, &TDataPage::goToOffset);
    connect(heData, &THexEditor::caretPositionChanged, this, &TDataPage::showPosition);

    pnData = new QWidget;
    pnData->setObjectName("pnData");
    pnData->setFixedHeight(29);
    btnExport = CreateGlassButton(pnData, "Export", giExport, QRect(2, 2, 75, 25));
    btnImport = CreateGlassButton(pnData, "Import", giImport, QRect(83, 2, 75, 25));
    btnZero = CreateGlassButton(pnData, "Fill zeros", giNone, QRect(164, 2, 75, 25));
    layout->addWidget(pnData);
    connect(btnExport, &QPushButton::clicked, this, &TDataPage::exportData);
    connect(btnImport, &QPushButton::clicked, this, &TDataPage::importData);
    connect(btnZero, &QPushButton::clicked, this, &TDataPage::fillZeros);

    btnInspector = new QPushButton("Inspector", pnData);
    btnInspector->setObjectName("btnInspector");
    btnInspector->setCheckable(true);
    btnInspector->setChecked(m_inspector->isVisibleTo(this));
    btnInspector->setGeometry(245, 2, 75, 25);
    // Connected after the button got its first state, so that building the page does not write the
    // setting.
    connect(btnInspector, &QPushButton::toggled, this, [this](bool shown) {
        m_inspector->setVisible(shown);
        QSettings().setValue(kInspectorKey, shown);
    });
    lbDataPosition = new QLabel(pnData);
    lbDataPosition->setObjectName("lbDataPosition");
    lbDataPosition->setGeometry(328, 2, 700, 25);
}

// Defined here, where THexPort is a complete type, as deleting it through m_hex requires.
TDataPage::~TDataPage() = default;

TBytesEditor &TDataPage::bytes()
{
    return *m_hex;
}

bool TDataPage::showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec)
{
    auto *data = std::get_if<TBytes *>(&rec.Data);
    // Only form data has an unpacked size to pass on; for other kinds 0 stands for none.
    const int32_t unpacked = rec.Kind == nkFormData ? rec.UnpackedSize : 0;
    if (!data || !LoadNodeBytes(**data, m_hexBuffer, rec.Size, *m_hex, unpacked, &m_shown)) {
        m_hexBuffer.clear();
        return false;
    }
    m_file = &f;
    // Other kinds of node are shown but get no path, which is what makes the export, import and
    // zero buttons do nothing for them.
    m_node.reset();
    if (rec.Kind == nkRawData || rec.Kind == nkFormData)
        m_node = path;
    // With 100 bytes stored and 400 unpacked the label says the data is shown inflated; with an
    // unpacked size of 0 it does not.
    m_inflated = unpacked > rec.Size;
    m_inspector->setFile(&f);
    // Comes after m_file and m_inflated are set, since the label is built from both.
    showPosition();
    return true;
}

std::vector<TNodePath> TDataPage::commit(TFOSFile &f, const TNodePath &path, const TMyRec &)
{
    // m_shown was filled when showNode loaded this node, so a commit belongs between that call and
    // release.
    return CommitNodeBytes(f, path, m_hexBuffer, *m_hex, m_shown);
}

void TDataPage::release()
{
    m_hexBuffer.clear();
    m_hex->ClearData();
    m_shown.reset();
    m_file = nullptr;
    m_node.reset();
    m_inflated = false;
    m_inspector->setFile(nullptr);
    // Cleared last, in case emptying the editor moved the caret and showPosition wrote the label
    // while m_file was still set.
    lbDataPosition->clear();
}

QString TDataPage::ProposedExportName(TFOSFile &f, const TNodePath &path)
{
    const TMyRec rec = InitNode(f, {}, path);
    // The path leads to the data below an entry; its parent gives the entry's section and its
    // position in the list.
    const TNodePath entry = path.parent();
    const auto pos = size_t(entry.position());
    QString typeName;
    if (rec.Kind == nkRawData) {
        const std::vector<TGlobalData> *list = GlobalDataList(f, entry.section());
        if (!list || pos >= list->size())
            return {};
        typeName = QString::fromStdString(GlobalDataTypeName((*list)[pos].Type));
    } else if (rec.Kind == nkFormData && pos < f.ChangeForms.size()) {
        // Change forms contribute just the first four characters of their type name, global data
        // the whole name.
        typeName = QString::fromStdString(ChangeFormTypeName(f.ChangeForms[pos].Type)).left(4);
    } else {
        return {};
    }
    // Positions count from 0 and file names from 1, so the entry at position 4 gets a name
    // starting with "5_". A slash in a type name would otherwise be read as a folder.
    return PortableFileName(QString("%1_%2.BIN").arg(pos + 1).arg(typeName));
}

void TDataPage::exportData()
{
    if (!m_file || !m_node)
        return;
    const QString proposed = QDir(BinFileFolder()).filePath(ProposedExportName(*m_file, *m_node));
    // Taken from the editor, so edits not yet committed are exported too. With no bytes the user
    // is not asked for a file at all.
    GetEditorBytes(m_hexBuffer, *m_hex);
    if (m_hexBuffer.empty())
        return;
    const QString fileName = dialogs().chooseBinFileToSave(this, proposed);
    if (!fileName.isEmpty()) {
        const QString error = WriteBinFile(fileName, m_hexBuffer.data(), m_hexBuffer.size());
        if (!error.isEmpty())
            emit message(QMessageBox::Critical, "Error", error);
    }
    // The buffer is shared with showNode and commit and holds the copy only for the length of the
    // export.
    m_hexBuffer.clear();
}

void TDataPage::importData()
{
    if (!m_file || !m_node)
        return;
    const QString fileName = dialogs().chooseBinFileToOpen(this);
    if (fileName.isEmpty())
        return;
    TBytes bytes;
    // Read into a local buffer first: on an error the editor keeps what it had and no commit is
    // requested.
    const QString error = ReadBinFile(fileName, bytes);
    if (!error.isEmpty()) {
        emit message(QMessageBox::Critical, "Error", error);
        return;
    }
    SetEditorBytes(bytes, *m_hex);
    // The name has to be set before the signal, because a directly connected slot commits during
    // the emit.
    nameNextCommit("Import " + QFileInfo(fileName).fileName());
    emit commitRequested();
}

void TDataPage::fillZeros()
{
    if (!m_file || !m_node)
        return;
    const TMyRec rec = InitNode(*m_file, {}, *m_node);
    if (rec.Size <= 0)
        return;
    // The editor shows form data unpacked, so the unpacked size decides when there is one: 120
    // bytes stored and 500 unpacked give 500 zeros. With an unpacked size of 0 the stored 120 are
    // used.
    const int32_t length = rec.UnpackedSize != 0 ? rec.UnpackedSize : rec.Size;
    if (length <= 0)
        return;
    SetEditorBytes(TBytes(std::vector<uint8_t>(size_t(length))), *m_hex);
    nameNextCommit("Fill zeros");
    emit commitRequested();
}

void TDataPage::goToOffset()
{
    if (heData->IsEmpty())
        return;
    const QString text = dialogs().askText(this, "Go to offset",
                                           "Offset (decimal, 0x for hex, + or - from the caret):");
    if (text.isEmpty())
        return;
    const TGotoOffset target =
        ParseGotoOffset(text.toStdString(), heData->Caret().Pos, heData->Size());
    if (!target.offset) {
        emit message(QMessageBox::Warning, "Go to offset", QString::fromStdString(target.error));
        return;
    }
    const TEditPosition at{int32_t(*target.offset), 0};
    // Anchor and caret on the same byte leave nothing selected; the command then brings that byte
    // into view.
    heData->SetAnchor(at);
    heData->SetCaret(at);
    heData->ExecuteCommand(ecScrollToCaret);
}

void TDataPage::showPosition()
{
    if (!m_file) {
        lbDataPosition->clear();
        return;
    }
    const auto both = [](int64_t n) {
        return QString("%1 (0x%2)").arg(n).arg(QString::number(n, 16).toUpper());
    };
    QString text = "Offset " + both(heData->Caret().Pos);
    if (const int32_t length = heData->SelLength().bytes; length > 0) {
        // The end shown is the last selected byte, not the one after it: 4 bytes from 16 read "16
        // (0x10) to 19 (0x13), 4 (0x4) bytes".
        const int32_t start = heData->SelStart().Pos;
        text += "    Selection " + both(start) + " to " + both(start + length - 1) + ", " +
                both(length) + (length == 1 ? " byte" : " bytes");
    }
    if (m_inflated)
        text += "    Shown inflated";
    lbDataPosition->setText(text);
}

} // namespace quillmark
