/*
 * Puts a hex editing core on screen as a Qt scroll area. Mouse, keyboard, wheel and focus events
 * become commands, typed characters, caret moves or scrolling in the core, which calls back
 * through the view-host methods for the client size, the clipboard, repaints and news of changes.
 * Those callbacks bring the scroll bars and the blinking caret up to date and emit signals, while
 * painting reads data, selection and layout afresh from the core. The scroll bars mirror the
 * core's viewport, and a flag keeps the two from driving each other in a loop.
 */
#include "controls/thexeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace quillmark {

// Qt's Windows clipboard code maps a MIME type of this form to the native clipboard format named
// in its value, so the spelling must stay exactly as it is for other programs to find the data.
const char *const kAnyBinaryDataMime = "application/x-qt-windows-mime;value=\"Any binary data\"";

namespace {

// Background of the address and text areas and of the space right of the last column; the digits
// area uses the slightly lighter shade below, which sets the areas apart.
const QColor kLightGrey(0xF0, 0xF0, 0xF0);
const QColor kLighterGrey(0xF8, 0xF8, 0xF8);
const QColor kAddressBlue(0, 0, 255);
// Colours of the steady caret cell that is painted while the blinking caret is absent, if the
// edInactiveCaret style is set.
const QColor kCaretCellBackground(0, 0, 0);
const QColor kCaretCellText(255, 255, 0);
// Selected cells outside the edited area. The palette's disabled text is too light behind
// white highlighted text on some styles, so the classic grey-text colour is used.
const QColor kGrayText(0x6D, 0x6D, 0x6D);

QFont defaultEditorFont()
{
    QFont font = HexCellFace();
    font.setFixedPitch(true);
    font.setBold(true);
    font.setPointSize(10);
    return font;
}

// Addresses and text-area characters are drawn without the font's style.
QFont plainFont(QFont font)
{
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

// Indexed by a half byte, 0 to 15. The cells show lower-case digits.
const char kHexDigits[] = "0123456789abcdef";

} // namespace

// Looks for a fixed-pitch face in order of preference: Courier New, the system's fixed font, the
// first installed fixed-pitch family with Latin letters, and at last the system font with a
// typewriter hint. The painting code puts one character in each cell, so a proportional face would
// not fill the cells evenly.
QFont HexCellFace()
{
    const QString courier = QStringLiteral("Courier New");
    const QStringList families = QFontDatabase::families();
    if (families.contains(courier))
        return QFont(courier);
    // Windows names Courier New as its fixed font also where it is not installed (Wine has
    // none); asked for, a missing face is replaced by any other, a proportional one too.
    QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo describes the font that was really matched, whereas QFont would repeat what was
    // asked for.
    if (QFontInfo(system).fixedPitch())
        return system;
    // Private families are meant for the system's own interface and symbol fonts have no Latin
    // digits, so both are passed over.
    for (const QString &family : families)
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family) &&
            QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
            return QFont(family);
    system.setStyleHint(QFont::TypeWriter);
    return system;
}

THexEditor::THexEditor(QWidget *parent) : QAbstractScrollArea(parent), m_core(this)
{
    m_keyMapping = defaultKeyMapping();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Qt does not clear the viewport before painting, so paintEvent has to cover every pixel
    // itself, including the space below the last line and right of the last column.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Move events are needed without a button held, because the mouse cursor's shape depends on
    // the area under it.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setFrameShape(QFrame::StyledPanel);
    setFont(defaultEditorFont());
    SetScrollBars(ssBoth);
    m_autoScrollTimer.setInterval(int(m_scrollSpeed));
    connect(&m_autoScrollTimer, &QTimer::timeout, this, &THexEditor::autoScrollTick);
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full cycle, on and off, so each phase gets half: 1000 ms gives a
    // timer of 500 ms. A time of 0 or less falls back to 500 ms.
    m_blinkTimer.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        // Only the caret's own rectangle is repainted on a blink, which lets paintEvent skip the
        // other lines.
        viewport()->update(caretRect());
    });
    measureFont();
}

THexEditor::~THexEditor()
{
    // The core holds this widget as its view host, so it is detached while the widget is still
    // whole.
    m_core.setView(nullptr);
}

// ---- data and commands ------------------------------------------------------------------

void THexEditor::SetData(const uint8_t *data, int32_t size)
{
    m_core.SetData(data, size);
}

void THexEditor::SetData(const QByteArray &bytes)
{
    // The size is narrowed to 32 bits, so the array must not be longer than an int32_t can hold.
    m_core.SetData(reinterpret_cast<const uint8_t *>(bytes.constData()),
                   static_cast<int32_t>(bytes.size()));
}

void THexEditor::ClearData()
{
    m_core.ClearData();
}

QByteArray THexEditor::data() const
{
    const auto bytes = m_core.GetData();
    // This QByteArray constructor makes a deep copy, so the result stays valid when the editor's
    // data changes later.
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

bool THexEditor::InsertBytes(int32_t index, const uint8_t *bytes, int32_t count)
{
    return m_core.InsertBytes(index, bytes, count);
}

bool THexEditor::DeleteBytes(int32_t index, int32_t count)
{
    return m_core.DeleteBytes(index, count);
}

bool THexEditor::ExecuteCommand(TEditCommand command, const HexCommandParam &param)
{
    return m_core.ExecuteCommand(command, param);
}

// ---- properties -------------------------------------------------------------------------

void THexEditor::SetOptions(TEditOptions options)
{
    const bool drop = options.has(eoDropFiles);
    m_core.SetOptions(options);
    // The flag is set on the frame and on the viewport, because the viewport covers the inside of
    // the widget and is where a drag arrives.
    setAcceptDrops(drop);
    viewport()->setAcceptDrops(drop);
}

QString THexEditor::AddressPrefix() const
{
    return QString::fromLatin1(m_core.settings().AddressPrefix());
}

void THexEditor::SetAddressPrefix(const QString &prefix)
{
    // The core keeps the prefix as 8-bit text, so characters outside Latin-1 do not survive.
    m_core.SetAddressPrefix(prefix.toLatin1().toStdString());
}

void THexEditor::SetAddressCursor(Qt::CursorShape cursor)
{
    m_addressCursor = cursor;
    // Applies the shape at once if the mouse already rests on an address, without waiting for it
    // to move.
    updateMouseCursor(viewport()->mapFromGlobal(QCursor::pos()));
}

void THexEditor::SetCharSpacing(int pixels)
{
    // Clamping comes before the comparison, so asking for 150 when the spacing is already 100
    // changes nothing and causes no new layout.
    pixels = std::clamp(pixels, 0, 100);
    if (pixels == m_charSpacing)
        return;
    m_charSpacing = pixels;
    measureFont();
}

void THexEditor::SetLineHeightPercent(int percent)
{
    // Percent of the font's height. The lower bound keeps the line height from collapsing to
    // nothing at ordinary font sizes.
    percent = std::clamp(percent, 10, 1000);
    if (percent == m_lineHeightPercent)
        return;
    m_lineHeightPercent = percent;
    measureFont();
}

void THexEditor::SetDisabledDrawStyle(TDisabledDrawStyle style)
{
    m_disabledDrawStyle = style;
    if (!isEnabled())
        viewport()->update();
}

void THexEditor::SetScrollBars(TScrollStyle style)
{
    m_scrollBars = style;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    const bool vertical = style == ssVertical || style == ssBoth;
    // An allowed bar still hides itself while its range is empty; a bar that is not allowed stays
    // hidden, but the view can be scrolled by other means.
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    syncScrollBars();
}

void THexEditor::SetBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    setFrameShape(style == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void THexEditor::SetScrollSpeed(unsigned milliseconds)
{
    m_scrollSpeed = std::clamp(milliseconds, 50u, 1000u);
    // Ends an automatic scroll that is under way; the next mouse move outside the text starts it
    // again at the new speed.
    m_autoScrollTimer.stop();
    m_autoScrollTimer.setInterval(int(m_scrollSpeed));
}

void THexEditor::UpdateLayout()
{
    m_core.UpdateLayout();
}

void THexEditor::Assign(const THexEditor &source)
{
    // Copies appearance and layout settings first, then the data, and only then the caret and
    // anchor, since these are positions within that data. The scroll speed, the character
    // converter and the replace callback are not copied.
    SetAddressCursor(source.m_addressCursor);
    SetAddressPrefix(source.AddressPrefix());
    SetAddressSize(source.AddressSize());
    setFont(source.font());
    SetBorderStyle(source.m_borderStyle);
    SetCharSpacing(source.m_charSpacing);
    SetLineSize(source.LineSize());
    SetDigitGrouping(source.DigitGrouping());
    SetDisabledDrawStyle(source.m_disabledDrawStyle);
    SetDrawStyles(source.DrawStyles());
    SetEditArea(source.EditArea());
    SetLineHeightPercent(source.m_lineHeightPercent);
    SetOptions(source.Options());
    SetScrollBars(source.m_scrollBars);
    const auto bytes = source.GetData();
    SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
    SetCaret(source.Caret());
    SetAnchor(source.Anchor());
    SetCharMapping(source.CharMapping());
    SetKeyMapping(source.KeyMapping());
    // Comes last so that the copy starts out unmodified, whatever the steps before it did to the
    // flag.
    SetModified(false);
}

QPoint THexEditor::positionToPoint(TEditPosition position, TEditorArea area) const
{
    const THexPoint p = m_core.positionToPoint(position, area);
    return {p.x, p.y};
}

// ---- THexViewHost ------------------------------------------------------------------------

int THexEditor::clientWidth() const
{
    return viewport()->width();
}

int THexEditor::clientHeight() const
{
    return viewport()->height();
}

bool THexEditor::acceptsCommands() const
{
    // Commands are turned down while the widget is disabled or hidden, which is why focusOutEvent
    // updates the caret itself.
    return isEnabled() && isVisible();
}

void THexEditor::setClipboard(const THexClipboardData &data)
{
    // The clipboard takes ownership of the MIME object, so it is not deleted here. Text and binary
    // data may both be present, and the program that pastes picks one.
    auto *mime = new QMimeData;
    if (data.hasText)
        mime->setText(QString::fromStdU16String(data.text));
    if (data.hasBinary)
        mime->setData(QString::fromLatin1(kAnyBinaryDataMime),
                      QByteArray(reinterpret_cast<const char *>(data.binary.data()),
                                 qsizetype(data.binary.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
}

THexClipboardData THexEditor::clipboard() const
{
    THexClipboardData result;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return result;
    const auto toBytes = [](const QByteArray &b) {
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    const QString binaryFormat = QString::fromLatin1(kAnyBinaryDataMime);
    if (mime->hasFormat(binaryFormat)) {
        result.hasBinary = true;
        result.binary = toBytes(mime->data(binaryFormat));
    }
    if (mime->hasText()) {
        result.hasText = true;
        result.text = mime->text().toStdU16String();
    }
    // Content in some other format is handed over raw, taken from the first format offered, and
    // only when there is neither text nor our binary format.
    if (!result.hasBinary && !result.hasText && !mime->formats().isEmpty()) {
        result.hasOther = true;
        result.other = toBytes(mime->data(mime->formats().first()));
    }
    return result;
}

std::optional<TReplaceAction> THexEditor::promptReplace(const std::string &findText,
                                                        const std::string &replaceText)
{
    if (!m_onReplaceText)
        return std::nullopt;
    // Without a handler the result is empty, not a refusal. With one, the action goes in as
    // eraYes, so a handler that leaves it alone agrees to the replacement.
    TReplaceAction action = eraYes;
    m_onReplaceText(this, QByteArray::fromStdString(findText),
                    QByteArray::fromStdString(replaceText), action);
    return action;
}

void THexEditor::dataChanged()
{
    emit OnChange();
}

void THexEditor::invalidate()
{
    viewport()->update();
}

void THexEditor::layoutChanged()
{
    // The bars are brought into line with the new extent before the signal goes out, so that
    // listeners such as the column header read a settled view.
    syncScrollBars();
    updateCaret(true);
    emit layoutUpdated();
}

void THexEditor::caretMoved()
{
    updateCaret(false);
    emit caretPositionChanged();
}

void THexEditor::modeChanged()
{
    updateCaret(true);
}

// ---- metrics, scroll bars, caret --------------------------------------------------------

void THexEditor::measureFont()
{
    const QFontMetrics fm(font());
    int average = fm.averageCharWidth();
    if (average <= 0)
        average = fm.horizontalAdvance(QLatin1Char('0'));
    // The cell stays even so that half a cell (hit test, vertical rules) is a whole pixel.
    m_extraSpacing = 2 * m_charSpacing + (average % 2);
    // Kept for painting and for the caret, which centre the text by the font's real height, not by
    // the line height.
    m_fontHeight = fm.height();
    m_fontAscent = fm.ascent();
    // An average width of 7 with a spacing of 1 gives 3 extra pixels and a cell of 10; a font
    // height of 16 at 150 percent gives lines of 24 pixels.
    m_core.viewport().setMetrics(average + m_extraSpacing, m_lineHeightPercent * fm.height() / 100);
}

void THexEditor::syncScrollBars()
{
    // Changing a range or value makes Qt call scrollContentsBy. The flag stops that call from
    // taking half-updated bar values for a move by the user, which would scroll the core and take
    // the focus.
    m_syncingBars = true;
    QScrollBar *h = horizontalScrollBar();
    // The range is set before the value, because a bar clamps its value to the current range: 40
    // in an old range of 0 to 10 would end up as 10.
    h->setRange(0, m_core.viewport().maxLeftColumn());
    h->setPageStep(std::max(1, m_core.viewport().visibleColumns()));
    h->setSingleStep(1);
    h->setValue(m_core.viewport().leftColumn());
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, m_core.viewport().maxTopLine());
    v->setPageStep(std::max(1, m_core.viewport().visibleLines()));
    v->setSingleStep(1);
    v->setValue(m_core.viewport().topLine());
    m_syncingBars = false;
}

void THexEditor::scrollContentsBy(int, int)
{
    if (m_syncingBars)
        return;
    // The user moved a scroll bar: the control takes the focus, as a click would give it.
    if (isVisible() && isEnabled() && window()->isEnabled())
        setFocus(Qt::OtherFocusReason);
    // Uses the bars' absolute values and ignores the distances passed in, since bars count lines
    // and columns, not pixels.
    m_core.viewport().scrollTo(verticalScrollBar()->value(), horizontalScrollBar()->value());
    updateCaret(false);
    viewport()->update();
}

bool THexEditor::isActive() const
{
    return isActiveWindow() && hasFocus();
}

void THexEditor::updateCaret(bool recreate)
{
    const TEditorArea area = m_core.EditArea();
    // The blinking caret exists only in an enabled, focused editor whose edited area is digits or
    // text. When it goes away, a repaint lets the steady caret cell take its place if that style
    // is on.
    const bool wanted = isEnabled() && hasFocus() && (area == eaDigits || area == eaText);
    if (!wanted) {
        if (m_caretCreated) {
            m_caretCreated = false;
            m_blinkTimer.stop();
            viewport()->update();
        }
        return;
    }
    if (!m_caretCreated || recreate) {
        m_caretCreated = true;
        viewport()->update();
    }
    // Restart the blink so that the caret shows at once where it moved to.
    m_caretVisible = true;
    m_blinkTimer.start();
    viewport()->update();
}

QRect THexEditor::caretRect() const
{
    const int cw = cellWidth();
    const int lh = lineHeight();
    const QPoint p = positionToPoint(m_core.Caret(), m_core.EditArea());
    // A thin bar marks insert mode and a full cell marks overwrite mode. The bar grows with the
    // font: a height of 16 gives the minimum of 2 pixels, a height of 50 gives 4.
    const int width = InsertMode() ? std::max(2, std::abs(m_fontHeight) * 2 / 25) : cw;
    const int thickness = DrawStyles().has(edHorzLines) ? std::max(1, lh / 25) : 0;
    // Leaves one pixel free above and below the caret and keeps off the grid line: a line height
    // of 20 with a 1-pixel rule gives a caret 17 pixels high. The rule's thickness must be worked
    // out as in paintEvent.
    return QRect(p.x(), p.y() + 1, width, std::max(1, lh - 2 - thickness));
}

// ---- painting ---------------------------------------------------------------------------

void THexEditor::paintEvent(QPaintEvent *event)
{
    // Paints line by line from the first visible line, and within a line from left to right:
    // address, digits, text. Then it fills the space below the lines, draws the vertical
    // separators over the finished areas, fills the space on the right, and puts the caret on top.
    QPainter painter(viewport());
    const QRect clip = event->rect();
    const QRect client = viewport()->rect();
    const THexLayout l = m_core.layout();
    const int cw = cellWidth();
    const int lh = lineHeight();
    const int lineSize = m_core.settings().LineSize();
    const int grouping = m_core.settings().DigitGrouping();
    const int32_t size = m_core.Size();
    const auto bytes = m_core.GetData();
    const TEditorDrawStyles styles = m_core.settings().DrawStyles();
    const TEditorArea area = m_core.EditArea();
    const bool active = isActive();
    // Where column 0 falls in the client area; scrolled right by 5 columns of 8 pixels it is -40.
    // Every x below builds on it.
    const int originX = client.left() - m_core.viewport().leftColumn() * cw;
    // Distance from a line's top to the text baseline, with the font centred in the line: a line
    // of 20, a font height of 16 and an ascent of 12 give 2 + 12 = 14.
    const int textOffset = (lh - std::abs(m_fontHeight)) / 2 + m_fontAscent;
    const int half = cw / 2;
    const int thickness = styles.has(edHorzLines) ? std::max(1, lh / 25) : 0;
    const int vertical = styles.has(edVertLines) ? std::max(1, cw / 20) : 0;
    const int separator = styles.has(edSeparators) ? std::max(1, cw / 20) : 0;
    const bool inactiveCaret = styles.has(edInactiveCaret) && !m_caretCreated;
    const TEditPosition caret = m_core.Caret();
    const TEditPosition anchor = m_core.Anchor();
    const TEditPosition s = m_core.SelStart();
    const TEditPosition e = m_core.SelEnd();
    const bool selection = s != e;

    const QPalette &pal = palette();
    const QColor windowText = pal.color(QPalette::Active, QPalette::WindowText);
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor highlightText = pal.color(QPalette::Active, QPalette::HighlightedText);
    const QColor grayText = kGrayText;
    // The highlight colour marks the selection just in the area being edited, and only while the
    // editor is active; the same bytes are grey in the other areas.
    const auto selectedBackground = [&](TEditorArea cellArea) {
        return cellArea == area && active ? highlight : grayText;
    };
    const QFont boldFont = font();
    const QFont styleless = plainFont(font());

    const auto drawChar = [&](int x, int top, QChar ch, const QColor &color) {
        painter.setPen(color);
        painter.drawText(QPoint(x, top + textOffset), QString(ch));
    };
    // A cell (or run of cells) with its grid line below it.
    const auto fillCell = [&](int x, int top, int width, const QColor &background,
                              const QColor &grid) {
        painter.fillRect(x, top, width, lh - thickness, background);
        if (thickness)
            painter.fillRect(x, top + lh - thickness, width, thickness, grid);
    };

    const int32_t firstLine = m_core.viewport().topLine();
    const int32_t lastLine =
        std::min<int32_t>(client.height() / lh + firstLine, l.totalLines - 1);
    int top = client.top();
    for (int32_t line = firstLine; line <= lastLine; ++line, top += lh) {
        // Lines outside the area to repaint are skipped, but the loop header still advances `top`,
        // so later lines keep their place.
        if (top > clip.bottom() || top + lh <= clip.top())
            continue;
        // Computed in 64 bits, because positions on the last line can pass the 32-bit range when
        // the data is close to that size.
        const int64_t lineStart = int64_t(line) * lineSize;
        int x = originX;
        if (styles.has(edAddress)) {
            const bool marked = selection && lineStart + lineSize - 1 >= s.Pos && lineStart < e.Pos;
            const QColor background = marked ? selectedBackground(eaAddress) : kLightGrey;
            const QColor text = marked ? highlightText : kAddressBlue;
            fillCell(x, top, l.addressWidth * cw, background, marked ? highlightText : windowText);
            painter.setFont(styleless);
            const std::string address = m_core.settings().addressText(line);
            for (size_t i = 0; i < address.size(); ++i)
                drawChar(x + int(i) * cw, top, QLatin1Char(address[i]), text);
            x += l.addressWidth * cw;
            // Stops short by the separator's width, as the separator is drawn later across the
            // border between the two areas.
            fillCell(x, top, l.gapAfterAddress * cw - separator, kLightGrey, windowText);
            x += l.gapAfterAddress * cw;
        }
        if (styles.has(edDigits)) {
            painter.setFont(boldFont);
            if (l.gapBeforeDigits)
                fillCell(x + separator, top, l.gapBeforeDigits * cw - separator, kLighterGrey,
                         windowText);
            x += l.gapBeforeDigits * cw;
            for (int i = 0; i < lineSize; ++i) {
                const int64_t pos = lineStart + i;
                // A gap follows each full group except at the end of the line: groups of 4 in a
                // line of 16 have gaps after bytes 3, 7 and 11. The grouping must not be 0 here,
                // as it is a divisor.
                const bool gapFollows = (i + 1) % grouping == 0 && i < lineSize - 1;
                // The position equal to the size is still drawn as a blank cell, because the caret
                // can stand there after the last byte. With 5 bytes, position 5 is a blank cell
                // and positions from 6 on are plain background without a grid line.
                if (pos > size) {
                    painter.fillRect(x, top, (gapFollows ? 3 : 2) * cw, lh, kLighterGrey);
                    x += (gapFollows ? 3 : 2) * cw;
                    continue;
                }
                const bool exists = pos < size;
                const uint8_t byte = exists ? bytes[size_t(pos)] : 0;
                const QChar digits[2] = {exists ? QLatin1Char(kHexDigits[byte >> 4]) : QChar(' '),
                                         exists ? QLatin1Char(kHexDigits[byte & 15]) : QChar(' ')};
                // The selection can begin or end in the middle of a byte at the caret or the
                // anchor, so these bytes are drawn one digit at a time. Other bytes are selected
                // as a whole or not at all.
                if (pos == caret.Pos || pos == anchor.Pos) {
                    for (int nibble = 0; nibble < 2; ++nibble) {
                        // From byte 4, digit 1, to byte 6, digit 1, the second digit of byte 4 and
                        // the first of byte 6 are selected. When both ends lie in one byte, the
                        // digits between them are, the end excluded.
                        const bool selected =
                            s.Pos == e.Pos
                                ? nibble >= s.Nibble && nibble < e.Nibble
                                : (pos == s.Pos && nibble >= s.Nibble) ||
                                      (pos == e.Pos && nibble < e.Nibble);
                        QColor background = selected ? selectedBackground(eaDigits) : kLighterGrey;
                        QColor text = selected ? highlightText : windowText;
                        if (inactiveCaret && pos == caret.Pos && nibble == caret.Nibble) {
                            background = kCaretCellBackground;
                            text = kCaretCellText;
                        }
                        const int cx = x + nibble * cw;
                        fillCell(cx, top, cw, background, selected ? highlightText : windowText);
                        drawChar(cx, top, digits[nibble], text);
                    }
                } else {
                    const bool selected = s.Pos <= pos && pos < e.Pos;
                    fillCell(x, top, 2 * cw, selected ? selectedBackground(eaDigits) : kLighterGrey,
                             selected ? highlightText : windowText);
                    const QColor text = selected ? highlightText : windowText;
                    drawChar(x, top, digits[0], text);
                    drawChar(x + cw, top, digits[1], text);
                }
                x += 2 * cw;
                if (gapFollows) {
                    painter.fillRect(x, top, cw, lh - thickness, kLighterGrey);
                    if (thickness) {
                        // After the blank cell at the end of the data the grid line runs just to
                        // the middle of the gap, where the vertical rule stands, and the rest
                        // stays background.
                        const int ruled = pos == size ? half : cw;
                        painter.fillRect(x, top + lh - thickness, ruled, thickness, windowText);
                        painter.fillRect(x + ruled, top + lh - thickness, cw - ruled, thickness,
                                         kLighterGrey);
                    }
                    if (vertical)
                        painter.fillRect(x + half, top, vertical, lh, windowText);
                    x += cw;
                }
            }
            if (l.gapAfterDigits) {
                // The rule under the trailing gap appears only if the line is full; otherwise it
                // would hang on beyond the end of the data.
                const bool lastByteExists = lineStart + lineSize - 1 < size;
                fillCell(x, top, l.gapAfterDigits * cw - separator, kLighterGrey,
                         lastByteExists ? windowText : kLighterGrey);
            }
            x += l.gapAfterDigits * cw;
        }
        if (styles.has(edText)) {
            painter.setFont(styleless);
            if (l.gapBeforeText)
                fillCell(x + separator, top, l.gapBeforeText * cw - separator, kLightGrey,
                         windowText);
            x += l.gapBeforeText * cw;
            const TEditCharMapping &mapping = m_core.settings().CharMapping();
            for (int i = 0; i < lineSize; ++i, x += cw) {
                const int64_t pos = lineStart + i;
                if (pos > size) {
                    painter.fillRect(x, top, cw, lh, kLightGrey);
                    continue;
                }
                // A character stands for a whole byte, so a half-selected first byte counts as
                // selected and a half-selected last byte does not: from byte 4, digit 1, to byte
                // 6, digit 1, characters 4 and 5 are marked.
                const bool selected = s.Pos <= pos && pos < e.Pos;
                QColor background = selected ? selectedBackground(eaText) : kLightGrey;
                QColor text = selected ? highlightText : windowText;
                if (inactiveCaret && pos == caret.Pos) {
                    background = kCaretCellBackground;
                    text = kCaretCellText;
                }
                fillCell(x, top, cw, background, selected ? highlightText : windowText);
                // The cell after the last byte gets its background but has no byte to look up, so
                // reading the data there would run past its end.
                if (pos < size)
                    drawChar(x, top, QChar(mapping[bytes[size_t(pos)]]), text);
            }
        }
    }

    // Below the last line each area keeps its background down to the bottom.
    if (top < client.bottom() + 1) {
        // QRect's bottom is the last row inside the rectangle, hence the 1 added to get a height.
        const int height = client.bottom() + 1 - top;
        if (styles.has(edAddress))
            painter.fillRect(originX, top, (l.addressWidth + l.gapAfterAddress) * cw - separator,
                             height, kLightGrey);
        if (styles.has(edDigits))
            painter.fillRect(originX + l.digitsLeft() * cw + separator, top,
                             l.digitsSpan() * cw - 2 * separator, height, kLighterGrey);
        if (styles.has(edText))
            painter.fillRect(originX + l.textLeft() * cw + separator, top,
                             l.textSpan() * cw - separator, height, kLightGrey);
    }
    if (separator) {
        // The separator lies across the border, half of it on each side, in the strips that the
        // fills above left free. It runs the full height, past the last line too.
        const int width = 2 * separator;
        if (styles.has(edAddress) && (styles.has(edDigits) || styles.has(edText)))
            painter.fillRect(originX + l.digitsLeft() * cw - separator, client.top(), width,
                             client.height(), windowText);
        if (styles.has(edDigits) && styles.has(edText))
            painter.fillRect(originX + l.textLeft() * cw - separator, client.top(), width,
                             client.height(), windowText);
    }
    const int right = originX + l.totalColumns * cw;
    if (right <= client.right())
        painter.fillRect(right, client.top(), client.right() + 1 - right, client.height(),
                         kLightGrey);

    if (m_caretCreated && m_caretVisible) {
        // XOR with white inverts the finished pixels, so the caret shows on any background and the
        // character beneath stays readable: a grey level of 0xF8 becomes 0x07. It has to be
        // painted last for that.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caretRect(), Qt::white);
    }
}

// ---- input ------------------------------------------------------------------------------

bool THexEditor::viewportEvent(QEvent *event)
{
    // The visible lines and columns, and with them the scroll limits, depend on the client size,
    // so the layout is renewed before the base class handles the event.
    if (event->type() == QEvent::Resize)
        m_core.UpdateLayout();
    return QAbstractScrollArea::viewportEvent(event);
}

bool THexEditor::event(QEvent *event)
{
    // Our bindings win over application shortcuts while the editor has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (findKeyBinding(m_keyMapping, key->key(), key->modifiers())) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then turns into the bound command.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void THexEditor::keyPressEvent(QKeyEvent *event)
{
    m_keyConsumed = false;
    if (const TEditKeyBinding *binding =
            findKeyBinding(m_keyMapping, event->key(), event->modifiers())) {
        // A bound key counts as used even if the core refuses the command, so it is not typed as a
        // character or passed to the parent.
        ExecuteCommand(binding->Command);
        m_keyConsumed = true;
        event->accept();
        return;
    }
    // Escape without a binding is left to the parent, for instance to close a dialog. It is caught
    // here because its key event carries a control character as text, which would otherwise be
    // typed.
    if (event->key() == Qt::Key_Escape) {
        m_keyConsumed = true;
        event->ignore();
        return;
    }
    const QString text = event->text();
    // Alt combinations are menu accelerators, not characters (AltGr comes as Ctrl+Alt).
    const Qt::KeyboardModifiers mods = bindingModifiers(event->modifiers());
    if (text.isEmpty() || mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier)) {
        event->ignore();
        return;
    }
    // Goes by whole code points, so a surrogate pair counts as one character. Outside the text
    // area the core receives the character itself and decides what to do with it.
    for (const char32_t ch : text.toUcs4()) {
        if (m_core.EditArea() != eaText) {
            m_core.typeCharacter(ch);
            continue;
        }
        // The text area needs one byte per character. Without a converter the first 256 code
        // points stand for themselves: é (0xE9) is byte 233, while the euro sign (0x20AC) gives -1
        // and a beep.
        const int byte = m_charToByte ? m_charToByte(ch) : (ch <= 0xFF ? int(ch) : -1);
        if (byte < 0 || byte > 0xFF)
            QApplication::beep();
        else
            m_core.typeCharacter(char32_t(byte));
    }
    event->accept();
}

void THexEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    // Dragging starts only if the core carried out the click. Shift keeps the selection going
    // instead of starting at a new place.
    if (ExecuteCommand(extend ? ecSelGotoXY : ecGotoXY, THexPoint{p.x(), p.y()}))
        m_mouseSelecting = true;
}

void THexEditor::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click neither moves the caret nor starts a selection.
    event->accept();
}

void THexEditor::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    updateMouseCursor(p);
    if (!m_mouseSelecting)
        return;
    // Inside the text the caret follows the mouse directly. Outside, the first move scrolls once
    // and starts the timer; while that runs, further moves do nothing here, so the speed does not
    // depend on how much the mouse moves.
    if (m_core.viewport().insideTextRect({p.x(), p.y()})) {
        m_core.moveCaretToPoint({p.x(), p.y()}, false);
    } else if (!m_autoScrollTimer.isActive()) {
        m_core.autoScrollToward({p.x(), p.y()});
        m_autoScrollTimer.start();
    }
}

void THexEditor::mouseReleaseEvent(QMouseEvent *event)
{
    // The scroll timer is not stopped here; its next tick sees the cleared flag and stops by
    // itself.
    m_mouseSelecting = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void THexEditor::autoScrollTick()
{
    // Asks for the mouse position afresh, because a mouse held still outside the view sends no
    // move events. The button is checked as well, in case its release was not delivered to this
    // widget.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    if (m_mouseSelecting && QApplication::mouseButtons().testFlag(Qt::LeftButton) &&
        !m_core.viewport().insideTextRect({p.x(), p.y()})) {
        m_core.autoScrollToward({p.x(), p.y()});
        return;
    }
    m_autoScrollTimer.stop();
}

void THexEditor::updateMouseCursor(const QPoint &point)
{
    // Starts as eaNone, so a point that the core assigns to no area gets the arrow.
    TEditorArea area = eaNone;
    m_core.pointToPosition({point.x(), point.y()}, false, area);
    if (area == eaAddress)
        viewport()->setCursor(m_addressCursor);
    else if (area == eaDigits || area == eaText)
        viewport()->setCursor(Qt::IBeamCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void THexEditor::wheelEvent(QWheelEvent *event)
{
    const int linesPerNotch = event->modifiers().testFlag(Qt::ControlModifier)
                                  ? m_core.viewport().visibleLines()
                                  : 3;
    // Collects fine wheel steps until they make a notch of 120: three steps of 40 scroll once. The
    // division by -120 turns a wheel movement away from the user into a scroll towards the top,
    // and the remainder keeps its sign for the next event.
    m_wheelRemainder += event->angleDelta().y();
    const int notches = m_wheelRemainder / -120;
    m_wheelRemainder %= 120;
    if (notches)
        m_core.viewport().scrollBy(notches * linesPerNotch, 0);
    event->accept();
}

void THexEditor::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    ExecuteCommand(ecFocusIn);
}

void THexEditor::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    ExecuteCommand(ecFocusOut);
    updateCaret(false); // the command is refused while the window is being hidden
}

void THexEditor::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        updateCaret(false);
        viewport()->update();
        break;
    case QEvent::FontChange: {
        // The setFont call below raises this event again; the flag ends the inner round, and the
        // metrics are then measured once, with the corrected font.
        if (m_fixingFont)
            break;
        QFont fixed = font();
        fixed.setFixedPitch(true);
        // A font sized in pixels reports a point size of -1 and keeps its size; others are held
        // between 8 and 100 points.
        if (fixed.pointSize() > 0)
            fixed.setPointSize(std::clamp(fixed.pointSize(), 8, 100));
        if (fixed != font()) {
            m_fixingFont = true;
            setFont(fixed);
            m_fixingFont = false;
        }
        measureFont();
        break;
    }
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

QStringList THexEditor::localFiles(const QMimeData *mime)
{
    QStringList files;
    // Gives an empty list for missing MIME data, and addresses that are not local files are left
    // out.
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

void THexEditor::dragEnterEvent(QDragEnterEvent *event)
{
    // The files are checked once, as the drag enters; dragMoveEvent then looks at the option
    // alone.
    if (Options().has(eoDropFiles) && !localFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void THexEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (Options().has(eoDropFiles))
        event->acceptProposedAction();
}

void THexEditor::dropEvent(QDropEvent *event)
{
    if (!Options().has(eoDropFiles)) {
        event->ignore();
        return;
    }
    const QStringList files = localFiles(event->mimeData());
    event->acceptProposedAction();
    if (!files.isEmpty()) {
        const QPoint p = event->position().toPoint();
        // The drop point is passed on in the viewport's pixels, and nothing is emitted when no
        // local file was dropped.
        emit OnDropFiles(p.x(), p.y(), files);
    }
}

} // namespace quillmark
