#include "controls/hexheadergrid.h"

#include <QFontDatabase>
#include <QPainter>

namespace quillmark {

namespace {

const QColor kBackground(0xF0, 0xF0, 0xF0);
constexpr int kRowHeight = 18;

} // namespace

HexHeaderGrid::HexHeaderGrid(QWidget *parent) : QWidget(parent), m_columns(defaultColumns())
{
    setObjectName(QStringLiteral("sgHeader"));
    setFixedHeight(kRowHeight);
    setEnabled(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                     ? QFont(QStringLiteral("Courier New"))
                     : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setBold(true);
    font.setPixelSize(13);
    setFont(font);
}

QList<HexHeaderGrid::Column> HexHeaderGrid::defaultColumns()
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

void HexHeaderGrid::setColumns(const QList<Column> &columns)
{
    m_columns = columns;
    updateGeometry();
    update();
}

QSize HexHeaderGrid::sizeHint() const
{
    int width = 0;
    for (const Column &c : m_columns)
        width += c.width;
    return {width, kRowHeight};
}

void HexHeaderGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    // The grid is disabled only so that it takes no input; it is drawn in active colours.
    const QColor line = palette().color(QPalette::Active, QPalette::ButtonText);
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    int x = 0;
    for (const Column &c : m_columns) {
        const QRect cell(x, 0, c.width, height());
        painter.fillRect(cell.left(), cell.bottom(), cell.width(), 1, line);
        painter.setPen(text);
        painter.drawText(cell, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, c.text);
        x += c.width;
    }
}

} // namespace quillmark
