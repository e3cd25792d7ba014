/*
 * Writes chosen change forms to a folder, one file each, or the rows of a forms list to a single
 * CSV file, and words the outcome of the former. The file export writes as it goes, so a stop or a
 * failure leaves the earlier files in place; the CSV export builds its lines in memory first and
 * turns to the disk only when they are complete. Both hand onProgress a percentage and a stop
 * flag, which ends the loop once set.
 */
#include "model/edits/formexport.h"

#include "model/save/refid.h"
#include "model/save/workpool.h"
#include "model/text/csvfile.h"
#include "model/text/csvrows.h"

#include <algorithm>
#include <cmath>

namespace quillmark {

namespace {

std::string Files(size_t n, const TNumberText &number)
{
    return number(n) + (n == 1 ? " file" : " files");
}

} // namespace

TFormExportResult ExportFormData(const TFOSFile &f, const std::vector<size_t> &positions,
                                 const std::string &folder, const TProgressEvent &onProgress)
{
    const std::vector<TChangeForm> &forms = f.ChangeForms;
    std::vector<const TChangeForm *> chosen;
    chosen.reserve(positions.size());
    // Positions count from 0; one past the end of the list is dropped without an error, so Total
    // can be smaller than the number asked for.
    for (const size_t p : positions)
        if (p < forms.size())
            chosen.push_back(&forms[p]);

    TFormExportResult result;
    const size_t n = chosen.size();
    result.Total = n;
    // Both functions refer to chosen, which therefore must not change from here on; being declared
    // earlier, it outlives inflated.
    TOrderedWork<TBytes> inflated(
        n, WorkerThreads(), [&chosen](size_t k) { return ChangeFormExportBytes(*chosen[k]); },
        [&chosen](size_t k) { return ChangeFormExportCost(*chosen[k]); });
    int position = 0;
    bool stop = false;
    if (onProgress)
        onProgress(0, stop);
    for (size_t k = 0; k < n && !stop; ++k) {
        const TBytes bytes = inflated.take(k);
        // Joined as is, so folder has to end with its path separator.
        const std::string path = folder + ChangeFormExportName(chosen[k]->FormID);
        const TFileWrite written = WriteWholeFile(path, bytes.data(), bytes.size());
        if (written.Error == 0) {
            ++result.Written;
        } else {
            if (result.Failed == 0) {
                result.FirstFailedFile = path;
                result.FirstFailure = written.Created ? TFileError::Write : TFileError::Create;
                result.FirstError = written.Error;
            }
            ++result.Failed;
        }
        // nearbyint rounds halves to even in the default rounding mode.
        const int p = static_cast<int>(
            std::nearbyint(100.0 * static_cast<double>(k + 1) / static_cast<double>(n)));
        // Called when the whole percent grows, so a stop is noticed at those points alone: of 1000
        // files, the fifth gives 0.5, rounded to 0, and the sixth makes the first call.
        if (p > position) {
            position = p;
            if (onProgress)
                onProgress(p, stop);
        }
    }
    // A stop asked for after the last file broke nothing off.
    result.Broken = stop && result.Written + result.Failed < n;
    return result;
}

std::string FormExportReport(const TFormExportResult &result, const std::string &folder,
                             const TNumberText &number)
{
    const size_t done = result.Written + result.Failed;
    std::string text;
    if (result.Broken)
        text =
            "Export broken off after " + number(done) + " of " + Files(result.Total, number) + ".";
    if (result.Failed == 0) {
        if (!result.Broken)
            text = Files(result.Written, number) + " written to " + folder + ".";
        return text;
    }
    // Text is filled here only after a break: with 5 of 10 files done and 1 failed, the break line
    // comes first, then "4 of 5 files written".
    if (!text.empty())
        text += "\n";
    text += number(result.Written) + " of " + Files(done, number) + " written to " + folder +
            ", " + number(result.Failed) + " failed.\nThe first failure:\n" +
            FileErrorMessage(result.FirstFailure, result.FirstFailedFile, result.FirstError);
    return text;
}

TFormsCsv FormsCsvLines(const std::vector<TFormView> &rows, const std::string &separator,
                        bool header, const TProgressEvent &onProgress, const TFOSFile *pluginColumn)
{
    TFormsCsv csv;
    csv.Lines.reserve(rows.size() + (header ? 1 : 0));
    if (header)
        csv.Lines.push_back(FormViewCsvHeader(separator) +
                            (pluginColumn ? separator + kPluginColumnCaption : std::string()));
    // The lines take a few milliseconds per ten thousand rows: progress once per tenth of
    // the whole keeps Break answered without the display costing more than the work.
    const size_t step = std::max<size_t>(rows.size() / 10, 1);
    bool stop = false;
    if (onProgress)
        onProgress(0, stop);
    for (size_t k = 0; k < rows.size() && !stop; ++k) {
        csv.Lines.push_back(FormViewCsvLine(rows[k], separator));
        if (pluginColumn)
            csv.Lines.back() +=
                separator + CsvField(OwnerText(*pluginColumn, rows[k].Owner), separator);
        // With 25 rows step is 2, so calls come at rows 2, 4 and on to 24, the last with 96; 100
        // is reported only when step divides the row count.
        if (onProgress && (k + 1) % step == 0)
            onProgress(static_cast<int>((k + 1) * 100 / rows.size()), stop);
    }
    csv.Stopped = stop;
    return csv;
}

TFormsCsvResult ExportFormsCsv(const std::vector<TFormView> &rows, const std::string &fileName,
                               const std::string &separator, bool header,
                               const TProgressEvent &onProgress, const TFOSFile *pluginColumn)
{
    TFormsCsvResult result;
    const TFormsCsv csv = FormsCsvLines(rows, separator, header, onProgress, pluginColumn);
    result.Stopped = csv.Stopped;
    // Left before the file is opened, so one that already exists keeps its contents.
    if (result.Stopped)
        return result;
    if (WriteCsvFile(fileName, csv.Lines, &result.Error))
        result.Rows = rows.size();
    return result;
}

} // namespace quillmark
