#pragma once

// "Export data": the data of change forms, inflated, each into a file of its own named by its
// form ID; and "Export list": the change-forms list as CSV. The window and the command line
// run the same loops and tell the user the same way how it went.

#include "model/save/fileresult.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"
#include "model/text/csvrows.h"
#include "model/text/numbertext.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quillmark {

struct TFormExportResult
{
    size_t Total = 0;    // files asked for
    size_t Written = 0;  // files written whole
    size_t Failed = 0;   // files that could not be created or written to the end
    bool Broken = false; // the user broke off before the last file
    // The first failure: its file's full name, whether creating or writing it failed, and
    // the system's error code (an errno value). Empty name when nothing failed.
    std::string FirstFailedFile;
    TFileError FirstFailure = TFileError::Create;
    int FirstError = 0;
};

// Writes ChangeFormExportBytes of the change forms at `positions` (0-based, in this order;
// positions past the list are left out) to `folder` + ChangeFormExportName, replacing files of
// those names; `folder` ends with a path separator. A file that fails is counted and the rest
// are still written; a form ID that comes twice leaves the later form's bytes. Worker threads
// inflate ahead of the writing (WorkerThreads()). Progress: 0 at the start, then
// round((k + 1) / n * 100) after file k whenever that grows; a break is honoured right after
// such a report, leaving the files written so far.
TFormExportResult ExportFormData(const TFOSFile &f, const std::vector<size_t> &positions,
                                 const std::string &folder, const TProgressEvent &onProgress = {});

// What the user is told at the end, one text: "300 files written to DIR." when all were;
// "Export broken off after 46501 of 100000 files." after a break; "298 of 300 files written to
// DIR, 2 failed." when some failed, followed by a line "The first failure:" and that failure as
// FileErrorMessage gives it (caption, file name and system text on lines of their own). A break
// with failures says both. `folder` is shown as given; the counts are written by `number`.
std::string FormExportReport(const TFormExportResult &result, const std::string &folder,
                             const TNumberText &number = PlainNumber);

struct TFormsCsv
{
    std::vector<std::string> Lines; // the header row first when one was asked for
    bool Stopped = false;           // the user broke off: Lines hold the rows made so far
};

// The caption of the owning plugin's column, in the list and in the CSV.
constexpr char kPluginColumnCaption[] = "Plugin";

// The change-forms list as CSV lines (FormViewCsvLine of each row, in the order given), under
// FormViewCsvHeader when `header`. With `pluginColumn`, the save the rows were made from
// (MakeFormViews), each line ends in one more field, the row's owner as OwnerText names it in
// that save, and the header in kPluginColumnCaption. Progress: 0 at the start, then after
// every tenth of the rows (every row below ten) the share of rows made, rounded down; a break
// is honoured right after such a report.
TFormsCsv FormsCsvLines(const std::vector<TFormView> &rows, const std::string &separator,
                        bool header, const TProgressEvent &onProgress = {},
                        const TFOSFile *pluginColumn = nullptr);

struct TFormsCsvResult
{
    size_t Rows = 0;      // rows written, the header not counted
    bool Stopped = false; // the user broke off: nothing was written
    int Error = 0;        // the system's error code when the file could not be written
};

// Writes FormsCsvLines to `fileName` (created or truncated) as WriteCsvFile does, unless the
// user broke off first. A failure may leave the file holding part of the text.
TFormsCsvResult ExportFormsCsv(const std::vector<TFormView> &rows, const std::string &fileName,
                               const std::string &separator, bool header,
                               const TProgressEvent &onProgress = {},
                               const TFOSFile *pluginColumn = nullptr);

} // namespace quillmark
