#pragma once

// "Survey folder…": asks for a folder, reads its saves with the window's progress display and
// Break, and shows them in the survey window, which is made the first time and used again
// after. The game's load order is looked for on each survey, so that one the game wrote
// meanwhile counts.

#include <QObject>
#include <QString>

class QWidget;

namespace quillmark {

class TDialogs;
class TSurveyWindow;
class TWorkRunner;
struct TLoadOrderSource;

// The survey's lines on the load order: "Load order: PATH" or that none was found, where the
// Data folder is, and why no load order could be read.
QString LoadOrderLine(const TLoadOrderSource &source);

class TFolderSurvey : public QObject
{
    Q_OBJECT
public:
    // A child of the main window `window`; the survey window goes with it. `dialogs` and
    // `runner` must outlive this object.
    TFolderSurvey(QWidget &window, TDialogs &dialogs, TWorkRunner &runner);
    ~TFolderSurvey() override;

    // Asks for the folder and surveys it; a cancelled choice changes nothing.
    void chooseFolder();
    // Reads the saves of `folder` and shows them. A break, or other work running, leaves the
    // survey window as it was; a folder without saves is told and shows no window.
    void survey(const QString &folder);

signals:
    // The user asked for the save `fileName` in the survey window.
    void saveChosen(const QString &fileName);

private:
    QWidget &m_window;
    TDialogs &m_dialogs;
    TWorkRunner &m_runner;
    TSurveyWindow *m_surveyWindow = nullptr;
};

} // namespace quillmark
