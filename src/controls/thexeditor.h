#pragma once

#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexkeymapping.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFont>
#include <QMimeData>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <span>

namespace quillmark {

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

// MIME type of the private clipboard format "Any binary data": raw bytes, exactly their length.
// Spelled so that Qt on Windows maps it to a registered clipboard format of that name.
extern const char *const kAnyBinaryDataMime;

// The face the editor's cells and its column header are drawn in: Courier New where it is
// installed, else a face of fixed pitch, the system's own where it has one. Sizes are the
// caller's.
QFont HexCellFace();

// The hex editor control: shows bytes in an address, a digits and a text area, edits them in
// insert or overwrite mode, and keeps an undo history. All editing logic lives in
// THexEditorCore; this widget measures the font, paints, scrolls, and turns keys, mouse, wheel,
// clipboard and file drops into core calls.
class THexEditor : public QAbstractScrollArea, private THexViewHost
{
    Q_OBJECT
public:
    explicit THexEditor(QWidget *parent = nullptr);
    ~THexEditor() override;

    // ---- data (the editor keeps its own copy) ----
    // Copies `size` bytes; the held buffer's own address and size change nothing. Resets the
    // undo history; caret and scroll position are kept, clamped to the new size.
    void SetData(const uint8_t *data, int32_t size);
    void SetData(const QByteArray &bytes);
    void ClearData();
    // The held bytes, valid until the next change; empty when IsEmpty().
    std::span<const uint8_t> GetData() const { return m_core.GetData(); }
    QByteArray data() const;
    bool IsEmpty() const { return m_core.IsEmpty(); }
    int32_t Size() const { return m_core.Size(); }
    bool InsertBytes(int32_t index, const uint8_t *bytes, int32_t count);
    bool DeleteBytes(int32_t index, int32_t count);

    // ---- commands ----
    bool ExecuteCommand(TEditCommand command, const HexCommandParam &param = {});
    bool CommandEnabled(TEditCommand command) const { return m_core.CommandEnabled(command); }
    void BeginUndoGroup(uint8_t groupClass) { m_core.BeginUndoGroup(groupClass); }
    void EndUndoGroup() { m_core.EndUndoGroup(); }

    // ---- caret and selection (bytes and nibbles) ----
    TEditPosition Caret() const { return m_core.Caret(); }
    void SetCaret(TEditPosition position) { m_core.SetCaret(position); }
    TEditPosition Anchor() const { return m_core.Anchor(); }
    void SetAnchor(TEditPosition position) { m_core.SetAnchor(position); }
    TEditPosition SelStart() const { return m_core.SelStart(); }
    TEditPosition SelEnd() const { return m_core.SelEnd(); }
    TSelectionLength SelLength() const { return m_core.SelLength(); }

    // ---- properties (setters clamp silently) ----
    bool Modified() const { return m_core.Modified(); }
    void SetModified(bool modified) { m_core.SetModified(modified); }
    int32_t UndoLimit() const { return m_core.UndoLimit(); }
    void SetUndoLimit(int32_t limit) { m_core.SetUndoLimit(limit); }
    TEditOptions Options() const { return m_core.settings().Options(); }
    void SetOptions(TEditOptions options);
    TEditorArea EditArea() const { return m_core.EditArea(); }
    void SetEditArea(TEditorArea area) { m_core.SetEditArea(area); }
    TEditorDrawStyles DrawStyles() const { return m_core.settings().DrawStyles(); }
    void SetDrawStyles(TEditorDrawStyles styles) { m_core.SetDrawStyles(styles); }
    int LineSize() const { return m_core.settings().LineSize(); }
    void SetLineSize(int bytes) { m_core.SetLineSize(bytes); }
    int DigitGrouping() const { return m_core.settings().DigitGrouping(); }
    void SetDigitGrouping(int bytes) { m_core.SetDigitGrouping(bytes); }
    int AddressSize() const { return m_core.settings().AddressSize(); }
    void SetAddressSize(int digits) { m_core.SetAddressSize(digits); }
    int32_t AddressOffset() const { return m_core.settings().AddressOffset(); }
    void SetAddressOffset(int32_t offset) { m_core.SetAddressOffset(offset); }
    QString AddressPrefix() const;
    void SetAddressPrefix(const QString &prefix);
    Qt::CursorShape AddressCursor() const { return m_addressCursor; }
    void SetAddressCursor(Qt::CursorShape cursor);
    int CharSpacing() const { return m_charSpacing; }
    void SetCharSpacing(int pixels); // 0 … 100
    int LineHeightPercent() const { return m_lineHeightPercent; }
    void SetLineHeightPercent(int percent); // 10 … 1000
    TDisabledDrawStyle DisabledDrawStyle() const { return m_disabledDrawStyle; }
    void SetDisabledDrawStyle(TDisabledDrawStyle style);
    TScrollStyle ScrollBars() const { return m_scrollBars; }
    void SetScrollBars(TScrollStyle style);
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle style);
    unsigned ScrollSpeed() const { return m_scrollSpeed; }
    void SetScrollSpeed(unsigned milliseconds); // 50 … 1000
    bool ReadOnly() const { return m_core.settings().ReadOnly(); }
    void SetReadOnly(bool readOnly) { m_core.SetReadOnly(readOnly); }
    bool InsertMode() const { return m_core.settings().InsertMode(); }
    TEditCharMapping CharMapping() const { return m_core.settings().CharMapping(); }
    void SetCharMapping(const TEditCharMapping &mapping) { m_core.SetCharMapping(mapping); }
    TEditKeyMapping KeyMapping() const { return m_keyMapping; }
    void SetKeyMapping(const TEditKeyMapping &mapping) { m_keyMapping = mapping; }
    // The byte a character typed into the text area stands for, or -1 when it has none: the
    // editor then beeps and types nothing. Unset, a character types its own code up to
    // U+00FF. Hosts whose bytes are text in some code page set that code page here.
    using TCharToByte = std::function<int(char32_t)>;
    void SetCharToByte(TCharToByte map) { m_charToByte = std::move(map); }

    // Asked before each replacement of a prompted replace (soPromptReplace); unset means yes.
    using ReplaceTextHandler = std::function<void(THexEditor *sender, const QByteArray &findText,
                                                  const QByteArray &replaceText,
                                                  TReplaceAction &action)>;
    void SetOnReplaceText(ReplaceTextHandler handler) { m_onReplaceText = std::move(handler); }

    // Recomputes the scroll ranges, re-creates the caret and repaints. The widget also does
    // this itself whenever its viewport is resized.
    void UpdateLayout();
    // Copies settings, data, caret and mappings from another editor; Modified becomes false.
    void Assign(const THexEditor &source);

    // Measured metrics in pixels (the cell width is always even).
    int cellWidth() const { return m_core.viewport().cellWidth(); }
    int lineHeight() const { return m_core.viewport().lineHeight(); }
    // Client point of a position's cell in `area`, and the reverse (plain hit test).
    QPoint positionToPoint(TEditPosition position, TEditorArea area) const;
    // Whether the drawn caret exists now (focus, enabled, digits or text area).
    bool caretCreated() const { return m_caretCreated; }

    THexEditorCore &core() { return m_core; }
    const THexEditorCore &core() const { return m_core; }

signals:
    // Bytes are about to change (before the edit), were changed by an undo or redo step, or
    // were replaced by SetData or ClearData.
    void OnChange();
    // Local files dropped on the control (with eoDropFiles), at a client point.
    void OnDropFiles(int x, int y, const QStringList &files);
    // The caret or the anchor moved.
    void caretPositionChanged();
    // Cells moved on the screen: scrolled, resized, or laid out again after a setting
    // changed.
    void layoutUpdated();

protected:
    QSize sizeHint() const override { return {400, 300}; }
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // THexViewHost
    int clientWidth() const override;
    int clientHeight() const override;
    bool acceptsCommands() const override;
    void setClipboard(const THexClipboardData &data) override;
    THexClipboardData clipboard() const override;
    std::optional<TReplaceAction> promptReplace(const std::string &findText,
                                                const std::string &replaceText) override;
    void dataChanged() override;
    void invalidate() override;
    void layoutChanged() override;
    void caretMoved() override;
    void modeChanged() override;

    void measureFont();
    void syncScrollBars();
    bool isActive() const;
    void updateCaret(bool recreate);
    QRect caretRect() const;
    void autoScrollTick();
    void updateMouseCursor(const QPoint &point);
    static QStringList localFiles(const QMimeData *mime);

    THexEditorCore m_core;
    TEditKeyMapping m_keyMapping;
    TCharToByte m_charToByte;
    ReplaceTextHandler m_onReplaceText;
    Qt::CursorShape m_addressCursor = Qt::PointingHandCursor;
    int m_charSpacing = 1;
    int m_lineHeightPercent = 100;
    int m_extraSpacing = 0;
    int m_fontHeight = 0;
    int m_fontAscent = 0;
    TDisabledDrawStyle m_disabledDrawStyle = eddBright;
    TScrollStyle m_scrollBars = ssBoth;
    TBorderStyle m_borderStyle = bsSingle;
    unsigned m_scrollSpeed = 100;
    int m_wheelRemainder = 0;
    bool m_fixingFont = false;
    bool m_keyConsumed = false;
    bool m_mouseSelecting = false;
    bool m_caretCreated = false;
    bool m_caretVisible = false; // blink phase
    bool m_syncingBars = false;
    QTimer m_autoScrollTimer;
    QTimer m_blinkTimer;
};

} // namespace quillmark
