#pragma once

// The data inspector beside the Data page's hex editor: the bytes at the caret (the
// selection's start) read as every common type and as the save's own, one row a kind, kept
// in step as the caret moves or the bytes change. A row edits in place (F2, a double-click on
// either of its cells), even one whose bytes cannot be read as its kind: the typed value is
// written over the bytes at the caret as one undo step of the editor, or refused with the
// reason, nothing written and the box left open with what was typed.

#include "model/save/fosfile.h"
#include "model/text/datainspector.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QTableView;

namespace quillmark {

class THexEditor;

// Pixels `editor` needs to show a whole line, its address, digits and text, with its frame and
// vertical scroll bar: the width the inspector beside it leaves it.
int FullLineWidth(const THexEditor &editor);

class TInspectorModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A row's type edits its value.
    QModelIndex buddy(const QModelIndex &index) const override;

    // What `text` typed into row `kind` writes at the caret, or why it is refused: it must
    // read as the kind and fit in the bytes left after the caret.
    TInspectInput parse(TInspectKind kind, const QString &text) const;
    // Whether `text` in row `kind` would leave the bytes as they are: the box's text at start
    // or, on a row that could not be read, nothing typed.
    bool unchanged(TInspectKind kind, const QString &text) const;

    // Reads the rows from the editor's bytes at its caret; `f` names the plugins of RefIDs and
    // form IDs.
    void read(const THexEditor *editor, const TFOSFile *f);

signals:
    // The typed text of row `kind` was refused: `error` says why.
    void refused(const QString &error);
    // Row `kind` was given `bytes`, to be written at the caret.
    void written(TInspectKind kind, const QByteArray &bytes);

private:
    // The bytes the rows were read from, at the caret or the selection's start.
    std::span<const uint8_t> inspected() const;

    std::array<std::optional<std::string>, kInspectKinds> m_rows;
    const THexEditor *m_editor = nullptr;
    bool m_editable = false;
};

class TDataInspector : public QWidget
{
    Q_OBJECT
public:
    explicit TDataInspector(THexEditor &editor, QWidget *parent = nullptr);

    // The save whose plugins a RefID or a form ID is named after; none for none.
    void setFile(const TFOSFile *f);
    // Reads the rows again (the caret or the bytes changed while hidden).
    void refresh();
    // As wide as its longest values want, and narrower when the hex editor beside it needs
    // the room.
    QSize sizeHint() const override;

signals:
    // A typed value was refused: `error` says why, as the value pages say it.
    void refused(const QString &error);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void write(TInspectKind kind, const QByteArray &bytes);

    THexEditor &m_editor;
    const TFOSFile *m_file = nullptr;
    TInspectorModel *m_model = nullptr;
    QTableView *tvInspector = nullptr;
};

} // namespace quillmark
