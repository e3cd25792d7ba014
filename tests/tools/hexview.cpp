// hexview: opens any file in the hex editor control, with the column header above it, so the
// control can be looked at before the main window exists.
//
//   hexview FILE [--size WxH] [--caret POS NIBBLE] [--select FROM TO] [--insert]
//                [--area digits|text] [--unfocused] [--screenshot OUT.png]
//
// With --screenshot the window is grabbed once it has settled and the program ends.
#include "controls/hexheadergrid.h"
#include "controls/thexeditor.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace quillmark;

// Parses the arguments, reads the file, then builds and shows the window before filling the editor
// and entering the event loop. The exit code is 2 for bad or missing arguments, and 1 when the
// file can't be opened or the screenshot can't be saved.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    QString file, screenshot;
    QSize size(800, 400);
    TEditPosition caret{0, 0};
    // A negative Pos means that no selection was asked for; the anchor is then set to the caret
    // further down.
    TEditPosition anchor{-1, 0};
    bool insert = false, unfocused = false;
    TEditorArea area = eaDigits;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Steps i past the value, so the loop doesn't take it for an option. At the end of the
        // list it yields an empty string, which toInt() turns into 0: a final "--caret 16" gives
        // Pos 16, Nibble 0.
        const auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--size") {
            // "640x480" splits into two parts; with any other number of parts the default size
            // stays.
            const QStringList wh = next().split('x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
        } else if (a == "--caret") {
            caret.Pos = next().toInt();
            caret.Nibble = next().toInt();
        } else if (a == "--select") {
            // Two statements, so that FROM is consumed before TO: "--select 4 8" puts the anchor
            // at 4 and the caret at 8. A later --caret moves only the caret end.
            anchor = {next().toInt(), 0};
            caret = {next().toInt(), 0};
        } else if (a == "--insert") {
            insert = true;
        } else if (a == "--unfocused") {
            unfocused = true;
        } else if (a == "--area") {
            area = next() == "text" ? eaText : eaDigits;
        } else if (a == "--screenshot") {
            screenshot = next();
        } else if (file.isEmpty() && !a.startsWith("--")) {
            // Only the first plain argument lands here; a second one falls through to the error
            // below.
            file = a;
        } else {
            std::fprintf(stderr, "hexview: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: hexview FILE [--size WxH] [--caret POS NIBBLE] "
                             "[--select FROM TO] [--insert] [--area digits|text] [--unfocused] "
                             "[--screenshot OUT.png]\n");
        return 2;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "hexview: can't open %s: %s\n", qPrintable(file),
                     qPrintable(in.errorString()));
        return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("hexview - ") + file);
    // Widgets added to this layout become children of the window, which deletes them when main
    // returns.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new THexHeaderGrid;
    auto *editor = new THexEditor;
    auto *other = new QLineEdit(QStringLiteral("focus goes here with --unfocused"));
    layout->addWidget(header);
    layout->addWidget(editor, 1);
    layout->addWidget(other);
    window.resize(size);
    window.show();

    // The data goes in first, since the caret and anchor are positions within it.
    editor->SetData(in.readAll());
    editor->SetEditArea(area);
    if (insert)
        editor->ExecuteCommand(ecInsertMode);
    editor->SetCaret(caret);
    editor->SetAnchor(anchor.Pos >= 0 ? anchor : caret);
    window.activateWindow();
    (unfocused ? static_cast<QWidget *>(other) : editor)->setFocus();

    if (!screenshot.isEmpty()) {
        // The timer fires only once exec() runs below. Capturing by reference works because main's
        // locals outlive the event loop.
        QTimer::singleShot(400, &app, [&] {
            const bool saved = window.grab().save(screenshot);
            std::printf("cell %d x %d, caret drawn %d, view %d x %d, scroll range %d x %d, "
                        "saved %d\n",
                        editor->cellWidth(), editor->lineHeight(), editor->caretCreated(),
                        editor->viewport()->width(), editor->viewport()->height(),
                        editor->horizontalScrollBar()->maximum(),
                        editor->verticalScrollBar()->maximum(), saved);
            // Ends the event loop, so this value becomes what exec() returns.
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
