#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quillmark {

class THexEditor;

// The one-row column header shown above the hex editor on the "Data" page: "Address", the byte
// columns 0 … F over the digits and again over the characters. On its own its widths line up
// with the editor's default layout at a cell width of 10 pixels; once it follows an editor it
// takes its columns from that editor's cells and scrolls with them, so header and cells agree
// at every width, font and scroll position. It takes no input.
class THexHeaderGrid : public QWidget
{
    Q_OBJECT
public:
    struct Column
    {
        int width; // pixels
        QString text;
    };

    explicit THexHeaderGrid(QWidget *parent = nullptr);

    // 35 columns: address (100), gap (5), sixteen bytes (30), gap (15), sixteen characters (10).
    static QList<Column> defaultColumns();
    const QList<Column> &columns() const { return m_columns; }
    void setColumns(const QList<Column> &columns);

    // Lines the columns up with `editor`'s cells from now on and follows its scrolling,
    // resizing and settings; nothing is drawn over the editor's vertical scroll bar.
    void followEditor(THexEditor *editor);
    // Where the first column starts, in the grid's own pixels: negative while the editor is
    // scrolled to the right.
    int columnsLeft() const { return m_left; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncWithEditor();

    QList<Column> m_columns;
    QPointer<THexEditor> m_editor;
    int m_left = 0;
    // Columns are drawn only left of this x (the end of the editor's viewport).
    int m_clipRight = -1;
};

} // namespace quillmark
