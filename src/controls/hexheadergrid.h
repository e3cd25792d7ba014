#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace quillmark {

// The one-row column header shown above the hex editor on the "Data" page: "Address", the byte
// columns 0 … F over the digits and again over the characters. Its widths line up with the
// editor's default layout at a cell width of 10 pixels; it takes no input and does not follow
// the editor's scrolling or settings.
class HexHeaderGrid : public QWidget
{
    Q_OBJECT
public:
    struct Column
    {
        int width; // pixels
        QString text;
    };

    explicit HexHeaderGrid(QWidget *parent = nullptr);

    // 35 columns: address (100), gap (5), sixteen bytes (30), gap (15), sixteen characters (10).
    static QList<Column> defaultColumns();
    const QList<Column> &columns() const { return m_columns; }
    void setColumns(const QList<Column> &columns);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Column> m_columns;
};

} // namespace quillmark
