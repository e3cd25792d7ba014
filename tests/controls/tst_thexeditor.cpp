/*
 * Sends real key, mouse, wheel, clipboard and drop events to live hex editor widgets, then reads
 * back bytes, caret, anchor, signals and grabbed pixels. Most tests build a window from a short
 * byte list, wait until it is active, act through QTest and compare. Positions are pairs of byte
 * index and digit within the byte, so {1, 1} is the second digit of byte 1. The later tests lay a
 * column header over the editor and check that both agree to the pixel. Slots ending in _data
 * supply the rows for the test that shares their name.
 */
#include "controls/hexheadergrid.h"
#include "controls/thexeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quillmark;

namespace {

// Takes ints so that values such as 0xff can be listed without narrowing errors; the cast keeps
// the low eight bits. Appending one at a time also keeps zero bytes, which a string literal would
// end at.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

} // namespace

class TestTHexEditor : public QObject
{
    Q_OBJECT

private:
    // A shown, active window holding an editor and a line edit to take the focus away.
    struct Window
    {
        QWidget window;
        // Both widgets are made with new and handed to the layout, which makes them children of
        // the window. They are deleted with it, so the raw pointers need no delete and must not
        // outlive this struct.
        THexEditor *editor;
        QLineEdit *other;

        explicit Window(const QByteArray &data, QSize size = {800, 300})
        {
            auto *layout = new QVBoxLayout(&window);
            editor = new THexEditor;
            other = new QLineEdit;
            layout->addWidget(editor, 1);
            layout->addWidget(other);
            window.resize(size);
            window.show();
            QApplication::setActiveWindow(&window);
            editor->SetData(data);
            editor->setFocus();
        }
        // Call this before sending input: focus, and with it the caret, depends on the window
        // being active. It returns a bool so that the test function itself can stop through
        // QVERIFY when the wait times out.
        bool settle() { return QTest::qWaitForWindowActive(&window); }
        // Centre of a position's digit (or text) cell.
        QPoint cellCentre(TEditPosition p, TEditorArea area) const
        {
            // The point is the top left corner of the cell, so half a cell across and half a line
            // down gives its middle.
            const QPoint q = editor->positionToPoint(p, area);
            return q + QPoint(editor->cellWidth() / 2, editor->lineHeight() / 2);
        }
    };

private slots:
    void defaultKeyTable()
    {
        const TEditKeyMapping m = defaultKeyMapping();
        // Pins the size of the table, and the next two lines pin its ends. Adding, removing or
        // reordering a binding there means changing these values too.
        QCOMPARE(int(m.size()), 51);
        QCOMPARE(m.front(), (TEditKeyBinding{ecLeft, Qt::Key_Left, Qt::NoModifier}));
        QCOMPARE(m.back(), (TEditKeyBinding{ecToggleMode, Qt::Key_Insert, Qt::NoModifier}));
        // Qt reports the keypad's Enter as Key_Enter with the keypad modifier, and the main one as
        // Key_Return.
        const TEditKeyBinding *b = findKeyBinding(m, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(b);
        QCOMPARE(int(b->Command), int(ecRight)); // the keypad's Enter is Return
        b = findKeyBinding(m, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(int(b->Command), int(ecPageRight));
        // The shift state must match exactly: Ctrl+Alt+Shift is a different binding.
        b = findKeyBinding(m, Qt::Key_Right,
                           Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(int(b->Command), int(ecSelPageRight));
        // A key without a binding gives a null pointer, which is what callers have to test for.
        QVERIFY(!findKeyBinding(m, Qt::Key_Q, Qt::ControlModifier));
    }

    void keysRunCommandsAndTypeCharacters_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("caret");
        // Caret and anchor hold byte indexes. They differ just in the row that leaves a selection
        // behind, and "right steps a nibble" expects 0 because the caret is still inside byte 0.
        QTest::addColumn<int>("anchor");
        // Script: a key name or literal text per token, separated by '|'.
        QTest::newRow("right steps a nibble") << "Right" << bytes({0x10, 0x21, 0x32}) << 0 << 0;
        // Two digits fill both halves of byte 0, so 0x10 becomes 0x41 and the caret ends on byte
        // 1.
        QTest::newRow("typing overwrites") << "4|1" << bytes({0x41, 0x21, 0x32}) << 1 << 1;
        // After the switch the same two digits make a new byte in front of 0x10, and three bytes
        // become four.
        QTest::newRow("insert key toggles the mode")
            << "Insert|4|1" << bytes({0x41, 0x10, 0x21, 0x32}) << 1 << 1;
        // Two steps of one digit select exactly byte 0, so Backspace removes 0x10 and nothing
        // else.
        QTest::newRow("shift extends, backspace deletes the selection")
            << "Shift+Right|Shift+Right|Backspace" << bytes({0x21, 0x32}) << 0 << 0;
        // Index 3 is one past the last of the three bytes, a valid place for the caret.
        QTest::newRow("ctrl+end goes to the end") << "Ctrl+End" << bytes({0x10, 0x21, 0x32}) << 3
                                                  << 3;
        // Three digits cover one and a half bytes, yet a single Ctrl+Z restores them all: a run of
        // typing is one undo step.
        QTest::newRow("undo takes a typed run back")
            << "a|b|c|Ctrl+Z" << bytes({0x10, 0x21, 0x32}) << 0 << 0;
        QTest::newRow("redo") << "a|b|Ctrl+Z|Ctrl+Shift+Z" << bytes({0xab, 0x21, 0x32}) << 1 << 1;
        // Neither key changes a byte: x is not a hex digit, and the caret stays where it was.
        QTest::newRow("escape types nothing") << "Escape|x" << bytes({0x10, 0x21, 0x32}) << 0 << 0;
        QTest::newRow("delete") << "Delete" << bytes({0x21, 0x32}) << 0 << 0;
        // Selecting everything puts the anchor at the start and the caret past the end.
        QTest::newRow("select all") << "Ctrl+A" << bytes({0x10, 0x21, 0x32}) << 3 << 0;
    }

    void keysRunCommandsAndTypeCharacters()
    {
        QFETCH(QString, script);
        QFETCH(QByteArray, expected);
        QFETCH(int, caret);
        QFETCH(int, anchor);
        Window w(bytes({0x10, 0x21, 0x32}));
        QVERIFY(w.settle());
        for (const QString &token : script.split('|')) {
            const QKeySequence seq(token);
            // A single character such as "a" can also be read as a key name, so the length is
            // tested first and it is sent as text. "Ctrl+Z" is longer and parses to one
            // combination, so it is clicked with its modifiers.
            if (token.size() > 1 && seq.count() == 1) {
                const QKeyCombination k = seq[0];
                QTest::keyClick(w.editor, k.key(), k.keyboardModifiers());
            } else {
                QTest::keyClicks(w.editor, token);
            }
        }
        QCOMPARE(w.editor->data(), expected);
        // Compares the byte index alone; which digit of the byte the caret is on is not checked
        // here.
        QCOMPARE(w.editor->Caret().Pos, caret);
        QCOMPARE(w.editor->Anchor().Pos, anchor);
    }

    void replacedKeyTableIsUsed()
    {
        Window w(bytes({0x10, 0x21}));
        QVERIFY(w.settle());
        // The new table takes the place of the whole default one. Right therefore does nothing
        // below, while F5 goes to position 2, the end of two bytes.
        w.editor->SetKeyMapping({{ecDataEnd, Qt::Key_F5, Qt::NoModifier}});
        QTest::keyClick(w.editor, Qt::Key_Right);
        QCOMPARE(w.editor->Caret(), (TEditPosition{0, 0}));
        QTest::keyClick(w.editor, Qt::Key_F5);
        QCOMPARE(w.editor->Caret(), (TEditPosition{2, 0}));
    }

    void clickOnEachHalfOfADigit()
    {
        Window w(bytes({0x10, 0x21, 0x32}));
        QVERIFY(w.settle());
        const int cw = w.editor->cellWidth();
        // The cases split a cell at cw / 2, which is its exact middle only when the width is even.
        QVERIFY(cw % 2 == 0);
        const QPoint first = w.editor->positionToPoint({1, 0}, eaDigits);
        const int y = first.y() + w.editor->lineHeight() / 2;
        // Offsets are pixels from the left edge of byte 1's first digit. With cells 10 wide they
        // are 1, 6, 11 and 16, and the caret goes to the nearer edge of the digit hit: 6 is past
        // the middle of the first digit, so it gives {1, 1}.
        const struct
        {
            int dx;
            TEditPosition expected;
        } cases[] = {
            {1, {1, 0}},                  // left half of the first digit
            {cw / 2 + 1, {1, 1}},         // right half of the first digit
            {cw + 1, {1, 1}},             // left half of the second digit
            {cw + cw / 2 + 1, {2, 0}},    // right half of the second digit
        };
        for (const auto &c : cases) {
            // A plain click moves caret and anchor together, so no selection is carried over from
            // one case to the next.
            QTest::mouseClick(w.editor->viewport(), Qt::LeftButton, {}, {first.x() + c.dx, y});
            QCOMPARE(w.editor->Caret(), c.expected);
            QCOMPARE(w.editor->Anchor(), c.expected);
        }
        // Shift+click extends the selection into the text area.
        QTest::mouseClick(w.editor->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          w.cellCentre({0, 0}, eaText) - QPoint(cw / 2 - 1, 0));
        // The click lay one pixel right of the cell's left edge: with cells 10 wide, the centre at
        // 5 minus 4. That is the left half, so the caret stands before byte 0, and the editing
        // area follows the mouse.
        QCOMPARE(w.editor->EditArea(), eaText);
        QCOMPARE(w.editor->Caret(), (TEditPosition{0, 0}));
        // The last case above left the anchor here; Shift keeps it while the caret moves, which
        // selects bytes 0 and 1.
        QCOMPARE(w.editor->Anchor(), (TEditPosition{2, 0}));
    }

    void wheelAccumulatesToWholeNotches()
    {
        Window w(QByteArray(4000, '\0'), {800, 200});
        QVERIFY(w.settle());
        // Sends the event straight to the viewport. The amount goes in as the angle delta, in
        // which Qt counts 120 for one notch of a common wheel; the pixel delta stays empty.
        const auto wheel = [&](int delta, Qt::KeyboardModifiers mods = {}) {
            const QPointF pos(50, 50);
            QWheelEvent e(pos, w.editor->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                          Qt::NoButton, mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.editor->viewport(), &e);
        };
        const THexViewport &view = w.editor->core().viewport();
        QCOMPARE(view.topLine(), 0);
        // Half a notch scrolls nothing yet but has to be remembered: the second half brings the
        // sum to -120 and moves three lines.
        wheel(-60);
        QCOMPARE(view.topLine(), 0);
        wheel(-60);
        QCOMPARE(view.topLine(), 3);
        // Three parts of 40 also make one notch, so the top line goes from 3 to 6.
        wheel(-40);
        wheel(-40);
        wheel(-40);
        QCOMPARE(view.topLine(), 6);
        // With Ctrl a notch scrolls by as many lines as are visible, not by three.
        wheel(-120, Qt::ControlModifier);
        QCOMPARE(view.topLine(), 6 + view.visibleLines());
        // A positive delta scrolls back up: 6 less 3 leaves 3 above the page just scrolled.
        wheel(120);
        QCOMPARE(view.topLine(), 3 + view.visibleLines());
        QCOMPARE(w.editor->Caret(), (TEditPosition{0, 0})); // the wheel moves no caret
        QCOMPARE(w.editor->verticalScrollBar()->value(), view.topLine());
    }

    void copyAndPasteHexText()
    {
        Window w(bytes({0x11, 0x22, 0x33, 0x44, 0x55}));
        QVERIFY(w.settle());
        // The selection starts and ends in the middle of a byte: the second 3 of 0x33, both digits
        // of 0x44 and the first 5 of 0x55, which gives "3445".
        w.editor->SetAnchor({2, 1});
        w.editor->SetCaret({4, 1});
        QTest::keyClick(w.editor, Qt::Key_C, Qt::ControlModifier);
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(mime->text(), QStringLiteral("3445"));
        // The binary format must be absent here, so that a paste has just the hex text to go by.
        QVERIFY(!mime->hasFormat(kAnyBinaryDataMime));

        // The blank between the pairs is skipped, so this text stands for two bytes.
        QGuiApplication::clipboard()->setText(QStringLiteral("0a 0b"));
        // Caret and anchor are set to the same place to drop the selection made for copying;
        // otherwise there would be something for the paste to replace.
        w.editor->SetCaret({1, 0});
        w.editor->SetAnchor({1, 0});
        QTest::keyClick(w.editor, Qt::Key_V, Qt::ControlModifier);
        // The two bytes go in before 0x22 and overwrite nothing, so five bytes become seven and
        // the caret ends at 1 + 2 = 3.
        QCOMPARE(w.editor->data(), bytes({0x11, 0x0a, 0x0b, 0x22, 0x33, 0x44, 0x55}));
        QCOMPARE(w.editor->Caret(), (TEditPosition{3, 0}));
    }

    void copyAndPasteRawBytesThroughTheCustomFormat()
    {
        Window w(bytes({0x41, 0x00, 0x0a, 0xff, 0x42}));
        QVERIFY(w.settle());
        // The area decides what a copy offers: from the text area it is the raw bytes together
        // with their characters.
        w.editor->SetEditArea(eaText);
        w.editor->SetAnchor({0, 0});
        // The end is exclusive, so bytes 0 to 3 are copied and 0x42 is left out.
        w.editor->SetCaret({4, 0});
        QTest::keyClick(w.editor, Qt::Key_Insert, Qt::ControlModifier);
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(mime->data(kAnyBinaryDataMime), bytes({0x41, 0x00, 0x0a, 0xff}));
        // 0x41 is the letter A, and the other three bytes have no printable character and appear
        // as dots. The text alone could not restore them.
        QCOMPARE(mime->text(), QStringLiteral("A..."));

        // Into the digits area of another editor: the bytes, not their text, go in.
        Window v(bytes({0x99}));
        QVERIFY(v.settle());
        // The second editor's caret is at the start, so the four bytes go in before 0x99 and the
        // caret follows them to 4.
        QTest::keyClick(v.editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(v.editor->data(), bytes({0x41, 0x00, 0x0a, 0xff, 0x99}));
        QCOMPARE(v.editor->Caret(), (TEditPosition{4, 0}));
    }

    void inactiveCaretColours()
    {
        // Wide enough for a whole line in the editor's own font, whose cells may be wider
        // than the usual 10 pixels: both cells of the caret's byte must be on screen.
        const QByteArray data = bytes({0x10, 0x41, 0x32});
        THexEditor measured;
        measured.SetData(data);
        const int line = measured.core().layout().totalColumns * measured.cellWidth();
        // The extra 100 pixels leave room for the frame and scroll bar around the line of cells.
        Window w(data, {std::max(800, line + 100), 300});
        QVERIFY(w.settle());
        // Puts the caret on the second digit of 0x41, so that one digit of the byte is marked and
        // the other is not.
        w.editor->SetCaret({1, 1});
        w.other->setFocus();
        QTRY_VERIFY(!w.editor->hasFocus());
        QVERIFY(!w.editor->caretCreated());
        const QImage image = w.editor->viewport()->grab().toImage();
        // Counts exactly black pixels and roughly yellow ones in a cell. The yellow test is loose
        // because smoothed glyph edges blend into the background.
        const auto cellPixels = [&](TEditPosition p, TEditorArea area) {
            const QPoint q = w.editor->positionToPoint(p, area);
            int black = 0, yellow = 0;
            for (int y = q.y(); y < q.y() + w.editor->lineHeight() - 1; ++y)
                for (int x = q.x(); x < q.x() + w.editor->cellWidth(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    black += c == QColor(0, 0, 0);
                    yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
                }
            return std::pair{black, yellow};
        };
        // The byte's two digits and its character are on screen.
        const int cw = w.editor->cellWidth();
        const int lh = w.editor->lineHeight();
        QVERIFY(image.rect().contains(
            QRect(w.editor->positionToPoint({1, 0}, eaDigits), QSize(2 * cw, lh))));
        QVERIFY(image.rect().contains(
            QRect(w.editor->positionToPoint({1, 0}, eaText), QSize(cw, lh))));
        const auto [digitBlack, digitYellow] = cellPixels({1, 1}, eaDigits);
        QVERIFY2(digitBlack > 20, "black behind the caret's digit");
        QVERIFY2(digitYellow > 3, "a yellow digit");
        // In the text area a byte has a single cell, so its position is {1, 0} although the caret
        // is on the second digit.
        const auto [textBlack, textYellow] = cellPixels({1, 0}, eaText);
        QVERIFY(textBlack > 20);
        QVERIFY(textYellow > 3);
        const auto [otherBlack, otherYellow] = cellPixels({1, 0}, eaDigits);
        QCOMPARE(otherYellow, 0); // the other digit of the byte is plain
        Q_UNUSED(otherBlack);

        // Focused, the drawn caret replaces the inactive one.
        w.editor->setFocus();
        // The focus change may need a few turns of the event loop, so this polls until the caret
        // exists before the viewport is drawn again.
        QTRY_VERIFY(w.editor->caretCreated());
        const QImage focused = w.editor->viewport()->grab().toImage();
        const QPoint q = w.editor->positionToPoint({1, 1}, eaDigits);
        int yellow = 0;
        for (int y = q.y(); y < q.y() + w.editor->lineHeight(); ++y)
            for (int x = q.x(); x < q.x() + w.editor->cellWidth(); ++x) {
                const QColor c = focused.pixelColor(x, y);
                yellow += c.red() > 200 && c.green() > 200 && c.blue() < 80;
            }
        QCOMPARE(yellow, 0);
    }

    void changeSignalAndFileDrop()
    {
        Window w(bytes({0x10}));
        QVERIFY(w.settle());
        QSignalSpy changes(w.editor, &THexEditor::OnChange);
        // Two digits complete one byte, but the change signal is sent for both of them, unlike
        // undo, which groups them.
        QTest::keyClicks(w.editor, "ab");
        QCOMPARE(changes.count(), 2);
        QVERIFY(w.editor->Modified());

        QSignalSpy drops(w.editor, &THexEditor::OnDropFiles);
        QMimeData mime;
        // One local file and one web address: the signal must carry the path of the first and
        // leave the second out.
        mime.setUrls({QUrl::fromLocalFile("/tmp/a.bin"), QUrl("https://example.invalid/x")});
        // Sent while dropping files is still off. Nothing is checked at once; the count of 1 at
        // the end shows that it raised no signal.
        QDropEvent refused(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.editor->viewport(), &refused);
        w.editor->SetOptions(TEditOptions{eoGroupUndo, eoDropFiles});
        QVERIFY(w.editor->acceptDrops());
        // In a real drag Qt delivers the drop only to a widget that accepted the enter event, so
        // that is checked before the drop.
        QDragEnterEvent enter(QPoint(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.editor->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 6), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.editor->viewport(), &drop);
        QCOMPARE(drops.count(), 1); // the drop before eoDropFiles was not taken
        const QList<QVariant> args = drops.last();
        // The first argument is the x coordinate of the drop, taken from the point (5, 6).
        QCOMPARE(args.at(0).toInt(), 5);
        QCOMPARE(args.at(2).toStringList(), QStringList{"/tmp/a.bin"});
    }

    // The text area types the host's 8-bit code: a character of the code page gives its byte,
    // one without a byte types nothing. Unset, only characters up to U+00FF have a byte.
    void textAreaTypesTheHostsCodePage_data()
    {
        // Tells the test whether to install its own converter from character to byte or to leave
        // the editor without one.
        QTest::addColumn<bool>("codePage");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("latin-1 letter") << false << QString("\u00E9") << bytes({0xE9, 0x21});
        QTest::newRow("euro without a code page")
            << false << QString("\u20AC") << bytes({0x10, 0x21});
        QTest::newRow("euro in the code page") << true << QString("\u20AC") << bytes({0x80, 0x21});
        // The first character has no byte and the x after it is 0x78. That it lands on byte 0
        // shows that the refused character did not move the caret.
        QTest::newRow("character outside the code page")
            << true << QString("\u0141x") << bytes({0x78, 0x21});
    }

    void textAreaTypesTheHostsCodePage()
    {
        QFETCH(bool, codePage);
        QFETCH(QString, typed);
        QFETCH(QByteArray, expected);
        Window w(bytes({0x10, 0x21}));
        QVERIFY(w.settle());
        w.editor->SetEditArea(eaText);
        if (codePage)
            w.editor->SetCharToByte([](char32_t ch) {
                // A result of -1 means that the character has no byte. The euro sign gives 0x80, x
                // gives 0x78 as plain ASCII, and U+0141 falls through to -1.
                return ch == 0x20AC ? 0x80 : ch < 0x80 ? int(ch) : -1;
            });
        // Sent as a keyboard layout would deliver them: QTest::keyClicks takes Latin-1 only.
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, w.editor, Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
        QCOMPARE(w.editor->data(), expected);
    }

    // Following an editor, every byte's header sits over that byte's digits and character
    // at any width and scroll position, and nothing is drawn over the vertical scroll bar.
    void headerFollowsTheEditorsCells()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *header = new THexHeaderGrid;
        auto *editor = new THexEditor;
        layout->addWidget(header);
        layout->addWidget(editor, 1);
        // Linked before the data is set and the window shown, so the header has to pick up all
        // later changes of size and scroll position by itself.
        header->followEditor(editor);
        editor->SetData(QByteArray(4096, 'x'));
        const auto check = [&](const char *when) {
            // Centres of the header's named columns in order: "Address", 16 digits, 16 texts.
            QList<int> centres;
            int x = header->columnsLeft();
            for (const auto &c : header->columns()) {
                // Columns without a name are gaps. They get no centre, but their width still has
                // to be added to x.
                if (!c.text.isEmpty())
                    centres << x + c.width / 2;
                x += c.width;
            }
            // One address column, 16 digit columns and 16 text columns. Index 0 is the address, so
            // digits start at 1 and texts at 17.
            QCOMPARE(centres.size(), 33);
            const int cw = editor->cellWidth();
            const QPoint viewport = editor->viewport()->mapTo(&window, QPoint(0, 0));
            const int headerLeft = header->mapTo(&window, QPoint(0, 0)).x();
            for (int i = 0; i < 16; ++i) {
                // A byte's digits take two cells, so their shared centre is one cell width from
                // the left edge; its character takes one cell, so the centre is at half a width.
                const int digits = editor->positionToPoint({i, 0}, eaDigits).x() + cw;
                const int text = editor->positionToPoint({i, 0}, eaText).x() + cw / 2;
                QVERIFY2(centres[1 + i] + headerLeft == digits + viewport.x(), when);
                QVERIFY2(centres[17 + i] + headerLeft == text + viewport.x(), when);
            }
            const QImage image = header->grab().toImage();
            // The viewport's right end in header coordinates. From there on, row 17, where the
            // header draws its bottom line, must show plain background.
            const int clip = viewport.x() - headerLeft + editor->viewport()->width();
            for (int px = clip; px < image.width(); ++px)
                QVERIFY2(image.pixelColor(px, 17) == QColor(0xF0, 0xF0, 0xF0), when);
        };
        const auto showAt = [&](int width) {
            window.resize(width, 300);
            window.show();
            return QTest::qWaitForWindowExposed(&window);
        };
        // The first width comes to 765. Where a line fits completely the scroll maximum is 0, and
        // both checks below look at the same position.
        for (const int width : {1015 - 250, 600, 1200}) {
            QVERIFY(showAt(width));
            editor->horizontalScrollBar()->setValue(0);
            check("scrolled to the left");
            editor->horizontalScrollBar()->setValue(editor->horizontalScrollBar()->maximum());
            check("scrolled to the right");
        }
        // A line exactly as wide as the viewport needs no scrolling; one pixel less hides its
        // last cell. Measured in the editor's own font, whose cells need not be 10 pixels.
        const int frame = editor->width() - editor->viewport()->width();
        const int line = editor->core().layout().totalColumns * editor->cellWidth();
        QVERIFY(showAt(line + frame - 1));
        QCOMPARE(editor->horizontalScrollBar()->maximum(), 1);
        editor->horizontalScrollBar()->setValue(1);
        check("the last cell scrolled in");
        QVERIFY(showAt(line + frame));
        QCOMPARE(editor->horizontalScrollBar()->maximum(), 0);
        check("the whole line shown");
    }

    // Cells are a grid of equal characters, so the editor and its header draw in a face of
    // fixed pitch whichever faces are installed. Windows names Courier New as its fixed font
    // also where that face is missing (as under Wine), and a missing face is replaced by any
    // other, proportional ones included.
    void fontsHaveFixedPitch()
    {
        if (QFontDatabase::families().isEmpty())
            QSKIP("this platform plugin has no fonts at all to choose from");
        const THexEditor editor;
        const THexHeaderGrid header;
        // QFontInfo describes the font that was really picked, while font() alone only repeats
        // what was asked for, so a replaced face shows up here.
        QVERIFY2(QFontInfo(editor.font()).fixedPitch(),
                 qPrintable(QFontInfo(editor.font()).family()));
        QVERIFY2(QFontInfo(header.font()).fixedPitch(),
                 qPrintable(QFontInfo(header.font()).family()));
    }

    void headerGridColumns()
    {
        THexHeaderGrid grid;
        QCOMPARE(grid.objectName(), QStringLiteral("sgHeader"));
        QVERIFY(!grid.isEnabled());
        // Index 0 is the address, 1 a gap, 2 to 17 the digits, 18 a gap and 19 to 34 the texts.
        QCOMPARE(grid.columns().size(), 35);
        QCOMPARE(grid.columns().at(0).text, QStringLiteral("Address"));
        QCOMPARE(grid.columns().at(17).text, QStringLiteral("F"));
        QCOMPARE(grid.columns().at(19).text, QStringLiteral("0"));
        int x = 0;
        QList<int> widths;
        for (const auto &c : grid.columns())
            widths << c.width;
        for (int i = 0; i < 35; ++i)
            x += widths[i];
        // The sum is 100 + 5 + 480 + 15 + 160 = 760, the width that sizeHint reports below.
        QCOMPARE(x, 100 + 5 + 16 * 30 + 15 + 16 * 10);
        QCOMPARE(grid.sizeHint(), QSize(760, 18));
        grid.resize(grid.sizeHint());
        const QImage image = grid.grab().toImage();
        // Row 17 is the last of the 18 rows. Its line keeps the active colour although the grid is
        // disabled.
        QCOMPARE(image.pixelColor(3, 17), grid.palette().color(QPalette::Active,
                                                                QPalette::ButtonText));
        QCOMPARE(image.pixelColor(3, 10), QColor(0xF0, 0xF0, 0xF0));
    }
};

// Supplies main with an application object and runs the private slots. The moc include below is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestTHexEditor)
#include "tst_thexeditor.moc"
