#include "app/foldersurvey.h"

#include "app/surveywindow.h"
#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "browser/longwork.h"
#include "model/insights/gameplaces.h"
#include "model/insights/survey.h"

#include <QDir>

#include <vector>

namespace quillmark {

QString LoadOrderLine(const TLoadOrderSource &source)
{
    // As the Report's Plugins tab says it: without the Data folder every plugin counts as
    // installed, which the Missing plugins column then shows.
    QString line = source.PluginsTxt.empty()
                       ? QString("Load order: none found")
                       : "Load order: " + QDir::toNativeSeparators(PathText(source.PluginsTxt));
    line +=
        source.GameFolder.empty()
            ? QString("    Data folder: not found, every plugin counts as there")
            : "    Data folder: " + QDir::toNativeSeparators(PathText(source.GameFolder / "Data"));
    if (!source.ok())
        line += "\n" + QString::fromStdString(source.Error) +
                " The Missing plugins column stays empty.";
    return line;
}

TFolderSurvey::TFolderSurvey(QWidget &window, TDialogs &dialogs, TWorkRunner &runner)
    : QObject(&window), m_window(window), m_dialogs(dialogs), m_runner(runner)
{}

TFolderSurvey::~TFolderSurvey()
{
    delete m_surveyWindow;
}

void TFolderSurvey::chooseFolder()
{
    const QString folder = m_dialogs.chooseFolder(&m_window, "Select the folder of saves:");
    if (!folder.isEmpty())
        survey(folder);
}

void TFolderSurvey::survey(const QString &folder)
{
    std::vector<TSurveyRow> rows;
    QString loadOrder;
    bool whole = false;
    m_runner.runWithProgress([&](const TProgressEvent &progress) {
        const TLoadOrderSource source = ReadLoadOrder(SystemGamePlaces());
        loadOrder = LoadOrderLine(source);
        bool stopped = false;
        // The saves' paths go into the rows' errors as they are; the folder as the dialog gave
        // it would join Qt's '/' to the '\' Windows puts before each file name.
        rows = SurveySaves(SaveFilesIn(ModelPath(QDir::toNativeSeparators(folder))),
                           source.ok() ? &source : nullptr, progress, &stopped);
        whole = !stopped;
    });
    if (!whole)
        return;
    if (rows.empty()) {
        m_dialogs.showMessage(&m_window, QMessageBox::Information, "Information",
                              QDir::toNativeSeparators(folder) + "\nThe folder holds no saves.");
        return;
    }
    if (!m_surveyWindow) {
        // A window of its own rather than the main window's child: a child stays in front of
        // the main window, over the save the user has just opened from it.
        m_surveyWindow = new TSurveyWindow(m_dialogs, nullptr);
        m_surveyWindow->setAttribute(Qt::WA_QuitOnClose, false);
        m_surveyWindow->setFont(m_window.font());
        m_surveyWindow->setWindowIcon(m_window.windowIcon());
        connect(m_surveyWindow, &TSurveyWindow::saveChosen, this, [this](const QString &file) {
            // The question about unsaved changes, and the save, show in the main window.
            m_window.raise();
            m_window.activateWindow();
            emit saveChosen(file);
        });
    }
    m_surveyWindow->showSurvey(folder, std::move(rows), loadOrder);
}

} // namespace quillmark
