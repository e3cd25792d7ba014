#pragma once

// The open dialog with a preview of the highlighted save below the usual file list.

#include <QFileDialog>
#include <QImage>

#include <cstdint>
#include <memory>

class QLabel;

namespace quillmark {

class TImageView;
struct TPreviewShared;

// What the preview shows for one highlighted name.
struct TPreviewResult
{
    enum Kind { Clear, Failed, Shown };
    Kind kind = Clear;
    QImage picture; // Shown: the screenshot (null when it has no pixels)
    QString text;   // Shown: the summary
};

// Reads what the preview shows for `fileName`: Clear for a folder or a name that is not an
// existing file, Failed when ReadFOSFileInfo refuses the file. Reads only the header and
// the screenshot; safe on any thread.
TPreviewResult ReadPreview(const QString &fileName);

// Widens the Size, Type and Date columns of a widget file dialog's detail list to the texts
// they show, so that none is cut short with an ellipsis; only ever wider, so that a column the
// user widened stays. Returns how many pixels the columns now reach past the list's viewport
// (0 when they fit, or when the dialog has no detail list).
int FitDetailColumns(QFileDialog &dialog);
// Fits the detail columns of `dialog` once it shows them and again as each folder is read
// (its texts may be wider than the samples), and widens the dialog once by what the columns
// need. Called from the dialog's first showEvent.
void ShowDetailsWhole(QFileDialog &dialog);

// The dialog reads the highlighted file on a thread of its own, so a slow disk or network
// folder never stops the file list; a result for a name no longer highlighted is dropped.
class TExOpenDialog : public QFileDialog
{
    Q_OBJECT
public:
    static constexpr int kPreviewHeight = 160;

    explicit TExOpenDialog(QWidget *parent = nullptr);
    // Does not wait for a read under way: the thread lets go of the dialog and finishes alone.
    ~TExOpenDialog() override;

    // Starts the preview of `fileName`, as highlighting it does. The picture and text change
    // once the file is read, on the GUI thread.
    void previewFile(const QString &fileName);
    // Handles events until the preview of the last name asked for is shown. False when
    // `timeoutMs` milliseconds pass first.
    bool waitForPreview(int timeoutMs = 5000);

    // Closes the dialog and keeps its size for the next one, in this run and the next.
    void done(int result) override;

    QWidget *pnPreview = nullptr;
    TImageView *imPreview = nullptr;
    QLabel *lbPreview = nullptr;

signals:
    // The preview now shows `fileName`, or is cleared for it.
    void previewShown(const QString &fileName);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void clearPreview();
    void applyPreview(uint64_t request, const QString &fileName, const TPreviewResult &result);

    std::shared_ptr<TPreviewShared> m_shared;
    uint64_t m_requested = 0;
    uint64_t m_shown = 0;
    // The name of the latest request: highlighting one file may report it more than once.
    QString m_requestedName;
    bool m_grown = false;
};

} // namespace quillmark
