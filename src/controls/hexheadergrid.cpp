/*
 * Draws a single row of column titles over a hex editor, built either from a fixed table or from
 * the cells of an editor it follows. Each layout signal from that editor rebuilds the column list
 * in pixels, together with the left offset and the right clip edge, and asks for a repaint.
 * Painting then walks the list from the left offset, so the widths must add up without gaps.
 */
#include "controls/hexheadergrid.h"

#include "controls/thexeditor.h"

#include <QPainter>

namespace quillmark {

namespace {

const QColor kBackground(0xF0, 0xF0, 0xF0);
constexpr int kRowHeight = 18;

} // namespace

THexHeaderGrid::THexHeaderGrid(QWidget *parent) : QWidget(parent), m_columns(defaultColumns())
{
    setObjectName(QStringLiteral("sgHeader"));
    setFixedHeight(kRowHeight);
    setEnabled(false);
    // The paint handler fills the whole rectangle first, so Qt need not erase the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont font = HexCellFace();
    font.setBold(true);
    font.setPixelSize(13);
    setFont(font);
}

// The widths add up to 100 + 5 + 16 * 30 + 15 + 16 * 10 = 760 pixels, which is the width hint
// until other columns are set.
QList<THexHeaderGrid::Column> THexHeaderGrid::defaultColumns()
{
    static const char kDigits[] = "0123456789ABCDEF";
    QList<Column> columns;
    columns.append({100, QStringLiteral("Address")});
    columns.append({5, QString()});
    for (int i = 0; i < 16; ++i)
        columns.append({30, QString(QLatin1Char(kDigits[i]))});
    columns.append({15, QString()});
    for (int i = 0; i < 16; ++i)
        columns.append({10, QString(QLatin1Char(kDigits[i]))});
    return columns;
}

void THexHeaderGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    updateGeometry();
    update();
}

void THexHeaderGrid::followEditor(THexEditor *editor)
{
    // Drops the previous editor's signal, or its layout would go on rebuilding these columns.
    // Following nullptr leaves the last columns in place.
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (!editor)
        return;
    connect(editor, &THexEditor::layoutUpdated, this, &THexHeaderGrid::syncWithEditor);
    syncWithEditor();
}

void THexHeaderGrid::syncWithEditor()
{
    if (!m_editor)
        return;
    static const char kDigits[] = "0123456789ABCDEF";
    const THexLayout l = m_editor->core().layout();
    const int cw = m_editor->cellWidth();
    const int lineSize = m_editor->LineSize();
    const int grouping = m_editor->DigitGrouping();
    QList<Column> columns;
    int at = 0; // cells from the start of a line
    // Turns a cell range into a column and fills any space before it with an untitled one. Ranges
    // must come in ascending order: with 10 cells used and a cell width of 8, a range at 12 of
    // width 2 adds a blank of 16 pixels and a column of 16, and `at` becomes 14.
    const auto put = [&](int start, int width, const QString &text) {
        if (width <= 0)
            return;
        if (start > at)
            columns.append({(start - at) * cw, QString()});
        columns.append({width * cw, text});
        at = start + width;
    };
    // Lines may hold more than 16 bytes; byte 16 is titled "10".
    const auto byteName = [&](int i) {
        return i < 16 ? QString(QLatin1Char(kDigits[i]))
                      : QString::number(i, 16).toUpper();
    };
    put(0, l.addressWidth, QStringLiteral("Address"));
    if (l.digitsWidth > 0) {
        const int first = l.digitsLeft() + l.gapBeforeDigits;
        for (int i = 0; i < lineSize; ++i)
            put(first + digitCellOfByte(i, grouping), 2, byteName(i));
    }
    if (l.textWidth > 0) {
        const int first = l.textLeft() + l.gapBeforeText;
        for (int i = 0; i < lineSize; ++i)
            put(first + i, 1, byteName(i));
    }
    // The viewport's place in the grid's pixels: the editor's frame and any layout margin
    // between the two widgets count, not only the scroll position.
    const QWidget *viewport = m_editor->viewport();
    const int viewportLeft = mapFromGlobal(viewport->mapToGlobal(QPoint(0, 0))).x();
    // With the viewport at x = 1, a left column of 5 and cells of 8 pixels, the columns start at 1
    // - 40 = -39.
    m_left = viewportLeft - m_editor->core().viewport().leftColumn() * cw;
    m_clipRight = viewportLeft + viewport->width();
    m_columns = columns;
    updateGeometry();
    update();
}

QSize THexHeaderGrid::sizeHint() const
{
    int width = 0;
    for (const Column &c : m_columns)
        width += c.width;
    return {width, kRowHeight};
}

void THexHeaderGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The grid is disabled only so that it takes no input; it is drawn in active colours.
    const QColor line = palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    // A negative edge means that no editor has been followed yet, so the full width is drawn.
    if (m_clipRight >= 0)
        painter.setClipRect(QRect(0, 0, m_clipRight, height()));
    int x = m_left;
    for (const Column &c : m_columns) {
        const QRect cell(x, 0, c.width, height());
        painter.fillRect(cell.left(), cell.bottom(), cell.width(), 1, line);
        painter.setPen(text);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, c.text);
        x += c.width;
    }
}

} // namespace quillmark
