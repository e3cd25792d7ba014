// quillmark-cli: batch work on saves from the command line. Every rule lives in the model
// library; this file only parses arguments and prints.

#include "console.h"
#include "model/edits/formexport.h"
#include "model/edits/fosedits.h"
#include "model/edits/pluginrename.h"
#include "model/insights/gameplaces.h"
#include "model/insights/savediff.h"
#include "model/insights/sizereport.h"
#include "model/insights/survey.h"
#include "model/papyrus/papyrusclean.h"
#include "model/papyrus/papyrushealth.h"
#include "model/papyrus/papyrussizes.h"
#include "model/save/fileresult.h"
#include "model/save/fosio.h"
#include "model/save/fossample.h"
#include "model/save/payloads.h"
#include "model/save/platformfile.h"
#include "model/save/refid.h"
#include "model/save/workpool.h"
#include "model/text/codepage.h"
#include "model/text/csvfile.h"
#include "model/text/csvrows.h"
#include "model/text/vocabulary.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace quillmark;
using namespace quillmark::cli;

namespace {

constexpr int kExitOk = 0;
// Failure is also an answer a script can test: diff gives it when the two saves differ, and
// plugins gives it when a plugin of the save does not load.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// One entry of the table in commands(). main looks it up by name, prints its two texts for --help,
// or calls run and exits with what that gives.
struct TCommand
{
    // Starts with the command's own name, since the help puts nothing but "Usage: quillmark-cli "
    // or blanks before it.
    const char *usage;
    const char *help;
    // Gets the arguments after the command's name, with --codepage already taken out, and gives
    // the exit status.
    std::function<int(const std::vector<std::string> &)> run;
};

// Gives back the usage status, so that a command can end with "return usageError(...)". The
// helpers that answer with a bool drop that value and give false; their callers then return
// kExitUsage without printing a second message.
int usageError(const std::string &message)
{
    std::cerr << "quillmark-cli: " << message << "\n"
              << "Try 'quillmark-cli --help'.\n";
    return kExitUsage;
}

// Splits arguments into positionals, "--name value" options and "--flag" flags (names in
// `flags`, which take no value); false on an unknown option.
bool parseArgs(const std::vector<std::string> &args, const std::vector<std::string> &known,
               const std::vector<std::string> &flags, std::vector<std::string> &positional,
               std::map<std::string, std::string> &options, std::string &error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // A bare "--" is too short for this branch and ends up as an unknown option below, so it
        // does not mark the end of the options.
        if (a.size() > 2 && a.rfind("--", 0) == 0) {
            std::string name = a.substr(2), value;
            const size_t eq = name.find('=');
            // Flags are matched on the whole name, before it is split at '='. "--no-header=1" is
            // therefore no flag: it is split below, and "no-header" is then refused because it is
            // not among the options that take a value.
            if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
                // The empty value only makes the name present, which is what TArgs::has looks at.
                options[name] = "";
                continue;
            }
            if (eq != std::string::npos) {
                // Split at the first '=', so "--plugin=a=b" gives the name "plugin" and the value
                // "a=b". The value has to be cut out first, because the next line shortens the
                // name it comes from.
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            } else if (i + 1 < args.size()) {
                // The next argument is the value whatever it looks like, so a plugin name that
                // begins with a dash can be given. The increment keeps the loop from reading it
                // again as a positional.
                value = args[++i];
            } else {
                error = "option --" + name + " needs a value";
                return false;
            }
            // Checked once the name is free of its "=value", so that both spellings of an option
            // are looked up alike.
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                error = "unknown option --" + name;
                return false;
            }
            // An option given twice keeps its last value.
            options[name] = value;
        } else if (a == "-o" && i + 1 < args.size()) {
            // -o needs no entry in `known`. It is stored under "o", the name writeCsv, writeLines'
            // callers and reportStream ask for.
            options["o"] = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return false;
        } else {
            // A lone "-" counts as a positional as well, since the branch above lets it pass.
            positional.push_back(a);
        }
    }
    return true;
}

// What parseCommand makes of a command's arguments: the positionals in the order given, and
// options and flags together by name, without their dashes.
struct TArgs
{
    std::vector<std::string> pos;
    std::map<std::string, std::string> opt;

    // The fallback stands in only for an option that is absent. One given with an empty value, as
    // in "--plugin=", comes back empty, which is why commands that must tell the two apart ask
    // has() too.
    std::string option(const std::string &name, const std::string &fallback) const
    {
        const auto it = opt.find(name);
        return it == opt.end() ? fallback : it->second;
    }
    bool has(const std::string &name) const { return opt.count(name) != 0; }
};

// The options of every command that writes CSV: --sep C, -o OUT and the flag --no-header.
const std::vector<std::string> kCsvFlags = {"no-header"};
const char kCsvRules[] =
    "CSV (forms, stats, globals, sizes) starts with a header row unless --no-header is given; "
    "every row has the same number of fields, separated by C (--sep, one character, default a "
    "comma), and every line ends in CR LF. -o OUT writes it to OUT instead of stdout.";

// --sep C: the one character between fields, in the save's code page like the texts it
// separates. False (with the usage error printed) for anything else: a longer separator would
// make the file no spreadsheet reads as CSV.
bool csvSeparator(const TArgs &a, std::string &separator)
{
    // A separator left out is a comma; one given but empty, as in "--sep=", converts to no bytes
    // and is refused further down.
    const auto it = a.opt.find("sep");
    if (it == a.opt.end()) {
        separator = ",";
        return true;
    }
    // Converted before it is measured, because one character can be several bytes in UTF-8: the
    // section sign is two bytes as typed and one in page 1252. The page must be set by then, which
    // main sees to by calling takeCodePage before the command runs.
    const TAnsiText sep = Utf8ToAnsiStrict(it->second);
    if (sep.refused || sep.bytes.size() != 1) {
        usageError("--sep takes one character");
        return false;
    }
    separator = sep.bytes;
    return true;
}

// Parses a command's arguments; false (with the usage error printed) when they are off.
bool parseCommand(const std::vector<std::string> &args, const std::vector<std::string> &known,
                  size_t positionals, const std::string &shape, TArgs &out,
                  const std::vector<std::string> &flags = {})
{
    std::string error;
    // Fills `out` as it goes, so after a failure it may hold part of the line and is not to be
    // used.
    if (!parseArgs(args, known, flags, out.pos, out.opt, error)) {
        usageError(error);
        return false;
    }
    // The count must match exactly. `shape` is the message that names what the command takes, and
    // it is printed for too few and too many alike.
    if (out.pos.size() != positionals) {
        usageError(shape);
        return false;
    }
    return true;
}

// Reads a plain decimal number of at most `max`. `out` is written only on success, so a caller's
// default survives a refusal. `max` must fit 32 bits, or the cast at the end would cut the value.
bool parseUInt(const std::string &text, uint64_t max, uint32_t &out)
{
    // Digits only, so signs, blanks and hex are refused. Ten characters are enough for 4294967295,
    // the largest 32-bit number, and the largest ten-digit number, 9999999999, still fits 64 bits,
    // so stoull cannot throw. Leading zeros count towards the ten.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 10)
        return false;
    const uint64_t v = std::stoull(text);
    if (v > max)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// --threads N sets how many threads deflate or inflate change forms; without it the model's
// own choice (QUILLMARK_THREADS, else one per hardware thread) holds. False when N is off.
bool applyThreads(const TArgs &a)
{
    // Commands call this after parsing and before loading, so that the number already holds while
    // the save is read.
    const auto it = a.opt.find("threads");
    if (it == a.opt.end())
        return true;
    uint32_t n = 0;
    // Zero passes parseUInt, which has only an upper limit, and so needs a test of its own.
    if (!parseUInt(it->second, kMaxWorkerThreads, n) || n == 0) {
        usageError("--threads takes a number from 1 to " + std::to_string(kMaxWorkerThreads));
        return false;
    }
    SetWorkerThreads(n);
    return true;
}

// --codepage N, anywhere on the line, sets the page of the save's 8-bit texts for whatever
// command runs, and is taken out of `args` so that no command has to know of it. False (with
// the usage error printed) when N is not a page.
bool takeCodePage(std::vector<std::string> &args)
{
    static const std::string kOption = "--codepage";
    // The loop has no step of its own: an argument that stays moves i on, while a removal leaves i
    // where it is, at the argument that has moved up into the gap.
    for (size_t i = 0; i < args.size();) {
        std::string value; // none given reads as a bad one
        // How many arguments go: one for "--codepage=1251", two for "--codepage 1251".
        size_t taken = 1;
        if (args[i] == kOption) {
            if (i + 1 < args.size())
                value = args[i + 1];
            // Set to two even when the option is the last argument. That relies on ParseCodePage
            // refusing the empty value, since the function then returns before an erase that would
            // run past the end.
            taken = 2;
        } else if (args[i].rfind(kOption + "=", 0) == 0) {
            value = args[i].substr(kOption.size() + 1);
        } else {
            ++i;
            continue;
        }
        const std::optional<TCodePage> page = ParseCodePage(value);
        if (!page) {
            usageError("--codepage is 1250, 1251 or 1252");
            return false;
        }
        // Takes effect for the whole program at once; when the option is given more than once, the
        // last page holds.
        SetCodePage(*page);
        // From {"info", "--codepage", "1251", "a.fos"} with i at 1 this takes out positions 1 and
        // 2 and leaves {"info", "a.fos"}, with i now at the file name.
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i + taken));
    }
    return true;
}

// The progress callback of a load or save that draws nothing. Outside a TBreakWindow a Ctrl+C
// never gets here: it has ended the program already.
void breakOnInterrupt(int, bool &breakFlag)
{
    // The flag is only ever raised here, never cleared, so a break that something else has asked
    // for stands.
    if (Interrupted())
        breakFlag = true;
}

// A progress bar on stderr, only for a person watching a terminal; an interrupt stops the work
// either way.
TProgressEvent terminalProgress()
{
    // Both ways give a callable that looks at Interrupted(), so work done without a terminal can
    // be stopped as well.
    if (!ErrorIsTerminal())
        return breakOnInterrupt;
    return [](int position, bool &breakFlag) {
        const int width = 40;
        // Expects a position from 0 to 100: 37 gives 37 * 40 / 100 = 14 marks and 26 blanks. A
        // larger one would make the count of blanks negative.
        const int filled = position * width / 100;
        // The carriage return takes the cursor back to the start of the line, so that each report
        // draws over the one before. It goes to stderr, which keeps the bar out of anything
        // written to stdout.
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(width - filled, ' ').c_str(), position);
        // Comes before the end of the line is decided, since a break noted now has to close the
        // line in this same report.
        breakOnInterrupt(position, breakFlag);
        // A break ends the bar's line too, so that "User break" starts a line of its own.
        const bool ends = position == 100 || breakFlag;
        if (ends)
            std::fputc('\n', stderr);
        std::fflush(stderr);
        // Said last, when the line on the screen is in the state reported. A break that ends the
        // program at once puts a line break before its message only while this is true.
        SetProgressLineOpen(!ends);
    };
}

// The window's message for a failed load or save, the reason on a line of its own.
int reportMessage(const TResultMessage &message)
{
    // Success comes through here too, as a message without severity, so load and save can hand
    // over every result without testing it first.
    if (message.Severity == TResultSeverity::None)
        return kExitOk;
    std::cerr << message.Text << "\n";
    if (!message.Reason.empty())
        std::cerr << message.Reason << "\n";
    return kExitFailed;
}

// Also reports work that failed without a file call behind it, such as a broken comparison; `io`
// is then 0.
int reportResult(TFileOperation operation, int result, int io)
{
    return reportMessage(FileResultMessage(operation, result, io));
}

// Loads a save and reports a failure itself. The result is an exit status, zero when the load went
// well, hence the callers' "if (const int rc = load(...)) return rc".
int load(TFOSFile &f, const std::string &fileName, const TProgressEvent &progress = {})
{
    int io = 0;
    int result = 0;
    try {
        // An empty std::function would throw when called, so a caller that gives no progress gets
        // the silent callback.
        result = LoadFOSFile(f, fileName, progress ? progress : breakOnInterrupt, &io);
    } catch (const std::bad_alloc &) {
        // Turned into a result here so that the message is made with the file's name; running out
        // of memory later in a command is caught in main, where no name is at hand.
        result = kResultOutOfMemory;
    }
    // An interrupt after the last progress report still stops the command before it goes on.
    if (result == 0 && Interrupted())
        result = kResultBreak;
    // The magic goes along as read so far, for the message about a file that did not load.
    return reportMessage(LoadResultMessage(fileName, result, io, f.Magic));
}

// Writes the save and reports the outcome as an exit status. Commands print what they changed only
// after this has given zero, so they do not announce a change that was not written.
int save(TFOSFile &f, const std::string &fileName, TSaveMode mode,
         const TProgressEvent &progress = breakOnInterrupt)
{
    int io = 0;
    int result = 0;
    {
        // A break must not leave the writer's hidden temporary beside the target.
        TBreakWindow cleansUp;
        // Tested inside the window: from here on a break is only noted, and one noted before the
        // writing starts leaves the target alone.
        result = Interrupted() ? kResultBreak : SaveFOSFileInMode(f, fileName, mode, progress, &io);
        // Must be called while the window is open. The count of windows goes from 1 to 2 here and
        // back to 1 when the window closes, so it does not touch zero, and no break can slip in
        // and report failure for a save that is in place.
        if (result == 0)
            HoldBreaks();
    }
    return reportResult(TFileOperation::Write, result, io);
}

// Writes lines ended by CR LF to `path`, or to stdout when path is empty or "-".
int writeLines(const std::string &path, const std::vector<std::string> &lines)
{
    // Empty is what option("o", "") gives without -o, and "-" is the usual way to name stdout.
    // reportStream makes the same test and has to agree with this one.
    if (path.empty() || path == "-") {
        // Joined into one text first, so that the rows go out in a single write.
        const std::string out = CsvText(lines);
        std::fwrite(out.data(), 1, out.size(), stdout);
        // The flush decides the status, because text still in the buffer can fail to reach a full
        // disk or a closed pipe only now.
        return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
    }
    int error = 0;
    // The system's error is handed out separately, for the message below to give the reason.
    if (!WriteCsvFile(path, lines, &error)) {
        std::cerr << FileErrorMessage(TFileError::Create, path, error) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

// Writes a CSV's rows under its header row, which --no-header leaves out, to -o OUT.
int writeCsv(const TArgs &a, const std::string &header, std::vector<std::string> rows)
{
    // The header is put in front of the finished rows, so with --no-header the rows are written
    // just as they came. A report without rows still gets its header.
    if (!a.has("no-header"))
        rows.insert(rows.begin(), header);
    return writeLines(a.option("o", ""), rows);
}

// Looks an entry up by its position in the table, not by its type. Null when the table is shorter
// than that. The pointer is into `f` and holds only as long as the table is not changed.
const TGlobalData *table1Entry(const TFOSFile &f, size_t position)
{
    return position < f.GlobalDataTable1.size() ? &f.GlobalDataTable1[position] : nullptr;
}

// Only prints. Data that ended too early is an error, data left over a warning; payloadList turns
// the same difference into the exit status.
void reportParse(TParseOutcome outcome)
{
    if (outcome == TParseOutcome::NotEnough)
        std::cerr << "Error: " << kMsgNotEnough << "\n";
    else if (outcome == TParseOutcome::NotAllParsed)
        std::cerr << "Warning: " << kMsgNotAllParsed << "\n";
}

int cmdInfo(const std::vector<std::string> &args)
{
    // info and check have no options, so they count their arguments directly instead of going
    // through parseCommand.
    if (args.size() != 1)
        return usageError("info takes one FILE");
    TFOSFile f;
    if (const int rc = load(f, args[0]))
        return rc;
    // The header's texts are in the save's code page; everything printed is turned into UTF-8,
    // which PrepareConsole has set the console to.
    for (const std::string &line : SummaryLines(f.Header))
        std::cout << AnsiToUtf8(line) << "\n";
    size_t compressed = 0;
    // Adds the bool as 0 or 1, which makes the sum a count.
    for (const TChangeForm &cf : f.ChangeForms)
        compressed += cf.isCompressed();
    // The version is a single byte, which the stream would print as a character; widened to
    // unsigned it prints as a number.
    std::cout << "Form version: " << unsigned{f.FormVersion} << "\n"
              << "Program version: " << AnsiToUtf8(WStringToStr(f.ProgramVersion)) << "\n"
              << "Plugins: " << f.PluginInfo.Plugins.size() << "\n";
    // The line is left out when the save has no light plugins, so a script reading this output
    // cannot count on it.
    if (f.hasLightPlugins())
        std::cout << "Light plugins: " << f.PluginInfo.LightPlugins.size() << "\n";
    std::cout << "Global data 1: " << f.GlobalDataTable1.size() << "\n"
              << "Global data 2: " << f.GlobalDataTable2.size() << "\n"
              << "Global data 3: " << f.GlobalDataTable3.size() << "\n"
              << "Change forms: " << f.ChangeForms.size() << " (" << compressed << " compressed)\n"
              << "Form IDs: " << f.FormIDArray.size() << "\n"
              << "Visited worldspaces: " << f.VisitedWorldspaces.size() << "\n"
              << "Unknown 3 entries: " << f.Unknown3Table.Entries.size() << "\n"
              << "Screenshot: " << f.Header.ShotWidth << "x" << f.Header.ShotHeight << "\n";
    // Each plugin at the index the game loads it at, the one its form IDs' top byte names.
    const std::pair<TOwnerKind, const std::vector<wstring> *> lists[] = {
        {TOwnerKind::Plugin, &f.PluginInfo.Plugins},
        {TOwnerKind::LightPlugin, &f.PluginInfo.LightPlugins},
    };
    // Positions start at 0 in each of the two lists. The kind tells LoadIndexText which numbering
    // to use: the first regular plugin prints as 00, the first light one as FE:000.
    for (const auto &[kind, names] : lists) {
        for (size_t i = 0; i < names->size(); ++i)
            std::cout << "Plugin " << LoadIndexText({kind, static_cast<uint32_t>(i)}) << " "
                      << AnsiToUtf8(WStringToStr((*names)[i])) << "\n";
    }
    // These are stored bytes, so a compressed change form counts with its compressed length.
    for (const TSizeRow &row : SectionSizes(f))
        std::cout << "Section " << row.Name << ": " << row.Stored << " bytes\n";
    return kExitOk;
}

// The loader reads the sections one after the other and never looks at the offsets in the
// file location table, but the game reads by them: a save whose table is wrong loads here and
// not there. The counts need no check, the loader having read by them.
void warnOfWrongOffsets(const TFOSFile &f)
{
    const TFileLocationTable &stored = f.FileLocationTable;
    const TFileLocationTable real = ComputeFileLocationTable(f, TLengthWidths::Stored);
    const struct
    {
        const char *name;
        // A pointer to the member lets one loop read the same field from the stored and the
        // computed table. A new offset to check needs just another row here.
        uint32_t TFileLocationTable::*word;
    } offsets[] = {
        {"Global data table 1 offset", &TFileLocationTable::GlobalDataTable1Offset},
        {"Global data table 2 offset", &TFileLocationTable::GlobalDataTable2Offset},
        {"Change forms offset", &TFileLocationTable::ChangeFormsOffset},
        {"Global data table 3 offset", &TFileLocationTable::GlobalDataTable3Offset},
        {"Form ID array offset", &TFileLocationTable::FormIDArrayCountOffset},
        {"Unknown 3 table offset", &TFileLocationTable::Unknown3TableOffset},
    };
    for (const auto &o : offsets) {
        // Compares for equality, so an offset too small is reported as well as one too large. Each
        // wrong one gets its own line, and the command's status does not change.
        if (stored.*o.word != real.*o.word)
            std::cerr << "Warning: file location table: " << o.name << " is " << stored.*o.word
                      << ", the section starts at " << real.*o.word << "\n";
    }
}

int cmdCheck(const std::vector<std::string> &args)
{
    if (args.size() != 1)
        return usageError("check takes one FILE");
    TFOSFile f;
    if (const int rc = load(f, args[0]))
        return rc;
    // The one line on stdout says that the file could be read. What follows goes to stderr and
    // leaves the status at 0, so a script that needs the warnings has to read stderr.
    std::cout << "OK\n";
    // It loaded, so it can be looked at, but nothing it loads into can be saved.
    if (!HoldsSave(f))
        std::cerr << "Warning: " << NotASaveText(args[0]) << "\n";
    warnOfWrongOffsets(f);
    return kExitOk;
}

int cmdResave(const std::vector<std::string> &args)
{
    TArgs a;
    // The order matters: applyThreads looks at options that parseCommand has to fill first.
    // Whichever fails has printed its own message.
    if (!parseCommand(args, {"mode", "threads"}, 2, "resave takes IN and OUT", a) ||
        !applyThreads(a))
        return kExitUsage;
    const std::vector<std::string> &pos = a.pos;
    static const std::map<std::string, TSaveMode> kModes = {
        {"normal", TSaveMode::Normal},
        {"uncompressed", TSaveMode::Uncompressed},
        {"max", TSaveMode::MaxCompress},
    };
    // Looked up before the load, so that a misspelled mode is refused at once and not after a long
    // read. An empty "--mode=" is in the table as little as a misspelled one.
    const auto mode = kModes.find(a.option("mode", "normal"));
    if (mode == kModes.end())
        return usageError("--mode is normal, uncompressed or max");
    TFOSFile f;
    // One callback serves the load and the save, so a terminal shows two bars, one after the
    // other.
    const TProgressEvent progress = terminalProgress();
    if (const int rc = load(f, pos[0], progress))
        return rc;
    return save(f, pos[1], mode->second, progress);
}

int cmdForms(const std::vector<std::string> &args)
{
    TArgs a;
    std::string sep;
    // A copy, because kCsvFlags is shared by the other CSV commands, which must go on refusing
    // --plugin-column.
    std::vector<std::string> flags = kCsvFlags;
    flags.push_back("plugin-column");
    if (!parseCommand(args, {"sep"}, 1, "forms takes one FILE", a, flags) || !csvSeparator(a, sep))
        return kExitUsage;
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    // FormsCsvLines makes the header itself, which is why the lines go to writeLines: writeCsv
    // would put a second header on top. Passing the save is what asks for the plugin column; a
    // null pointer leaves it out.
    return writeLines(a.option("o", ""), FormsCsvLines(MakeFormViews(f), sep, !a.has("no-header"),
                                                       {}, a.has("plugin-column") ? &f : nullptr)
                                             .Lines);
}

int cmdSizes(const std::vector<std::string> &args)
{
    TArgs a;
    std::string sep;
    if (!parseCommand(args, {"by", "sep"}, 1, "sizes takes one FILE", a, kCsvFlags) ||
        !csvSeparator(a, sep))
        return kExitUsage;
    // With the default named here, leaving --by out and giving "--by section" take the same way
    // below.
    const std::string by = a.option("by", "section");
    // With this test done, whatever is neither "section" nor "type" below must be "plugin".
    if (by != "section" && by != "type" && by != "plugin")
        return usageError("--by is section, type or plugin");
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    TSizeCsv csv =
        by == "section"
            ? SectionSizesCsv(f, sep)
            : ChangeFormSizesCsv(f, by == "type" ? TSizeGroup::Type : TSizeGroup::Plugin, sep);
    // The rows are moved into writeCsv's own copy; the header is a separate member and is still
    // whole.
    return writeCsv(a, csv.Header, std::move(csv.Rows));
}

// The plugin named `name` (as typed, UTF-8) in `f`'s lists, as stored; none, with the reason on
// stderr, when it is in neither.
std::optional<std::string> listedPlugin(const TFOSFile &f, const std::string &name)
{
    // The lists hold names in the save's code page, so the typed name is converted first. A name
    // with a character that the page lacks is refused and cannot be in them.
    const TAnsiText bytes = Utf8ToAnsiStrict(name);
    // The match is exact, case included. What comes back is the stored form, which is what
    // FormsOfPlugin, CleanPapyrus and RenamePlugin are given.
    if (!bytes.refused && FindPlugin(f, bytes.bytes))
        return bytes.bytes;
    std::cerr << name << " is not in the save's plugin lists";
    // A hint only: a name that differs in case is shown but not used, so the caller still fails
    // and nothing is done to a plugin that was not named exactly. With a listed "Foo.esp", typing
    // "foo.esp" ends here.
    if (const auto spelled = bytes.refused ? std::nullopt : PluginNameIgnoringCase(f, bytes.bytes))
        std::cerr << "; did you mean " << AnsiToUtf8(*spelled) << "?";
    std::cerr << "\n";
    return std::nullopt;
}

// Prints the lines as they stand, without AnsiToUtf8, so texts from the save must be converted
// before they are put in.
void printLines(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        std::cout << line << "\n";
}

int cmdStrip(const std::vector<std::string> &args)
{
    TArgs a;
    // OUT is required for a dry run too, although nothing is written to it then; the count of
    // positionals does not depend on the flags.
    if (!parseCommand(args, {"plugin"}, 2, "strip takes IN and OUT", a, {"dry-run"}))
        return kExitUsage;
    const bool dryRun = a.has("dry-run");
    const auto plugin = a.opt.find("plugin");
    // An empty name is refused here, as bad usage, and does not get as far as the plugin lists.
    if (plugin == a.opt.end() || plugin->second.empty())
        return usageError("strip needs --plugin NAME");
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    const std::optional<std::string> name = listedPlugin(f, plugin->second);
    if (!name)
        return kExitFailed;
    // The plugin lists stay as they are: taking a name out would move every later plugin's
    // index, and so change the owner of their forms.
    const std::vector<int32_t> positions = FormsOfPlugin(f, *name);
    // The plugin's script instances go too, where the script data reads exactly; elsewhere it
    // stays as it is, and the user is told.
    std::vector<std::string> scriptLines;
    // A save without script data skips all this: no script line is printed and the change forms
    // are removed all the same.
    if (FindPapyrusEntry(f)) {
        TPapyrusCleanChoice choice;
        choice.Plugins.push_back(*name);
        // The last argument is false for a dry run, whose result is used for its counts and lines
        // but not applied.
        TPapyrusCleanResult scripts = CleanPapyrus(f, choice, !dryRun);
        // Script data that cannot be read does not stop strip: the line is kept for the end and
        // the change forms still go. clean, whose whole work is the script data, fails in the same
        // case.
        if (!scripts.Understood) {
            scriptLines.push_back("Script data not cleaned: " + scripts.Reason);
        } else {
            // The count of instances gets a line of its own here, naming the plugin, in place of
            // the general ones skipped below.
            scriptLines.push_back(std::string(dryRun ? "Would remove " : "Removed ") +
                                  std::to_string(scripts.Instances) + " script instances of " +
                                  plugin->second);
            // The lines after the three counts of what was removed: what was kept or left.
            const std::vector<std::string> more = PapyrusCleanLines(scripts, dryRun);
            // Leaves out the first three lines and keeps the rest: of five lines, the last two.
            // PapyrusCleanLines must give at least three, and a change to how many counts it
            // starts with has to be made here too.
            scriptLines.insert(scriptLines.end(), more.begin() + 3, more.end());
            if (!dryRun)
                ApplyPapyrusClean(f, std::move(scripts));
        }
    }
    // Returns before the first change to the change forms and before the save.
    if (dryRun) {
        std::cout << "Would remove " << positions.size() << " change forms of " << plugin->second
                  << "\n";
        printLines(scriptLines);
        return kExitOk;
    }
    // The positions were taken from the list as it was after loading, so nothing between
    // FormsOfPlugin and this call may add, remove or reorder change forms.
    RemoveChangeForms(f, positions);
    if (const int rc = save(f, a.pos[1], TSaveMode::Normal))
        return rc;
    // Printed after the save has succeeded, so that "Removed" is true of the file written.
    std::cout << "Removed " << positions.size() << " change forms of " << plugin->second << "\n";
    printLines(scriptLines);
    return kExitOk;
}

// The shared body of stats and globals, which differ in the entry they read, its row type, and how
// a row and the header are written. `parse` fills the rows from the entry's bytes and says how
// well they fitted; `line` makes one CSV line of a row.
template <class Row, class Parse, class Line>
int payloadList(const std::vector<std::string> &args, size_t position, Parse parse, Line line,
                std::string (*header)(const std::string &))
{
    TArgs a;
    std::string sep;
    if (!parseCommand(args, {"sep"}, 1, "takes one FILE", a, kCsvFlags) || !csvSeparator(a, sep))
        return kExitUsage;
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    const TGlobalData *entry = table1Entry(f, position);
    std::vector<Row> rows;
    // Stays Ok when the entry is missing, so reportParse adds nothing to the message about that;
    // the status below looks at `entry` separately.
    TParseOutcome outcome = TParseOutcome::Ok;
    if (entry)
        outcome = parse(entry->Data.span(), rows);
    else
        std::cerr << "The save has no entry " << position << " in global data table 1\n";
    reportParse(outcome);
    std::vector<std::string> lines;
    // Whatever rows the parser gave are written, even when it reports an error, so the CSV can be
    // useful although the command fails.
    for (const Row &r : rows)
        lines.push_back(line(r, sep));
    const int rc = writeCsv(a, header(sep), std::move(lines));
    // A failed write comes first. Otherwise a missing entry or data that ended too early gives 1,
    // while bytes left over are only a warning and give 0.
    return rc != kExitOk ? rc
                         : (entry && outcome != TParseOutcome::NotEnough ? kExitOk : kExitFailed);
}

int cmdStats(const std::vector<std::string> &args)
{
    return payloadList<TMiscStat>(args, kMiscStatsEntry, ParseMiscStats, MiscStatCsvLine,
                                  MiscStatCsvHeader);
}

int cmdGlobals(const std::vector<std::string> &args)
{
    return payloadList<TGlobalVariable>(
        args, kGlobalVariablesEntry, ParseGlobalVariables,
        [](const TGlobalVariable &r, const std::string &sep) {
            return GlobalVariableCsvLine(r, sep);
        },
        GlobalVariableCsvHeader);
}

int cmdDiff(const std::vector<std::string> &args)
{
    TArgs a;
    if (!parseCommand(args, {"threads"}, 2, "diff takes A and B", a) || !applyThreads(a))
        return kExitUsage;
    // Both saves are held in memory together for the comparison.
    TFOSFile x, y;
    if (const int rc = load(x, a.pos[0]))
        return rc;
    if (const int rc = load(y, a.pos[1]))
        return rc;
    // Set by CompareSaves when it gave up early, in which case `found` is only part of the
    // differences.
    bool stopped = false;
    std::vector<TSaveDifference> found;
    {
        // What was found before an interrupt is printed all the same: each line holds on its
        // own.
        TBreakWindow printsWhatWasFound;
        found = CompareSaves(x, y, breakOnInterrupt, &stopped);
    }
    // The differences quote texts of the saves, which are in the save's page, and are converted
    // for the console.
    for (const TSaveDifference &d : found)
        std::cout << AnsiToUtf8(d.Text) << "\n";
    // Pushes the lines out before the break message goes to stderr, so that the two appear in
    // order when both go to the same place.
    std::cout.flush();
    // Interrupted() also catches a break noted after the comparison last looked. It has to be told
    // apart from plain differences by its message, as both end with status 1.
    if (stopped || Interrupted())
        return reportResult(TFileOperation::Read, kResultBreak, 0);
    return found.empty() ? kExitOk : kExitFailed;
}

// Loads `path`, which must hold script data; on failure says why on stderr and gives the exit
// status.
int loadWithScripts(TFOSFile &f, const std::string &path)
{
    if (const int rc = load(f, path))
        return rc;
    // Once this test has passed, the callers use FindPapyrusEntry's result without testing it
    // again.
    if (!FindPapyrusEntry(f)) {
        std::cerr << path << " has no script data (no entry of type " << kPapyrusEntryType
                  << " in global data table 3)\n";
        return kExitFailed;
    }
    return kExitOk;
}

// The offset counts from the start of the script data's block, not of the file, and the message
// says so. Returns the failure status for the caller to pass on.
int notUnderstood(const std::string &path, const std::string &reason, size_t offset)
{
    std::cerr << path << ": the script data is not understood: " << reason << " (offset " << offset
              << " of the block)\n";
    return kExitFailed;
}

// Loads `path` and reads its script data into `read`; on failure says why on stderr and gives
// the exit status.
int loadPapyrus(TFOSFile &f, const std::string &path, TPapyrusRead &read)
{
    if (const int rc = loadWithScripts(f, path))
        return rc;
    // `read` is filled before it is tested, so after a failure it holds the reason and the place,
    // not a usable index.
    read = ReadPapyrus(FindPapyrusEntry(f)->Data.span(), f.FormVersion);
    if (!read.Understood)
        return notUnderstood(path, read.Reason, read.StoppedAt);
    return kExitOk;
}

int cmdPapyrus(const std::vector<std::string> &args)
{
    TArgs a;
    std::string sep;
    if (!parseCommand(args, {"by", "sep"}, 1, "papyrus takes one FILE", a, kCsvFlags) ||
        !csvSeparator(a, sep))
        return kExitUsage;
    const std::string by = a.option("by", "");
    // Asks has() besides the value, so that an empty "--by=" is refused instead of being taken for
    // the plain summary.
    if (a.has("by") && by != "script" && by != "plugin")
        return usageError("--by is script or plugin");
    TFOSFile f;
    TPapyrusRead read;
    if (const int rc = loadPapyrus(f, a.pos[0], read))
        return rc;
    // A view of the bytes inside `f`, not a copy; `f` must stay as it is while the block and the
    // index are used together.
    const std::span<const uint8_t> block = FindPapyrusEntry(f)->Data.span();
    // The summary is plain text on stdout, so the CSV options have no part in it.
    if (!a.has("by")) {
        for (const std::string &line : PapyrusSummaryLines(block, read.Index))
            std::cout << line << "\n";
        return kExitOk;
    }
    const TPapyrusGroup group = by == "script" ? TPapyrusGroup::Script : TPapyrusGroup::Plugin;
    // The block's size goes along as the whole of which the percentages are shares.
    TSizeCsv csv =
        PapyrusSizesCsv(PapyrusSizes(f, block, read.Index, group), group, block.size(), sep);
    return writeCsv(a, csv.Header, std::move(csv.Rows));
}

int cmdClean(const std::vector<std::string> &args)
{
    TArgs a;
    if (!parseCommand(args, {"plugin"}, 2, "clean takes IN and OUT", a,
                      {"undefined", "unattached", "dry-run"}))
        return kExitUsage;
    TPapyrusCleanChoice choice;
    // The three ways to clean can be combined in one run; `choice` collects them.
    choice.Undefined = a.has("undefined");
    choice.Unattached = a.has("unattached");
    // An empty name is bad usage and is refused before the load. Whether a name is listed can be
    // told only from the loaded save, so that test comes later and ends with the failure status.
    if (a.has("plugin") && a.option("plugin", "").empty())
        return usageError("--plugin needs a NAME");
    // The cleaning reads the block itself: a bloated block's index is not made twice.
    TFOSFile f;
    if (const int rc = loadWithScripts(f, a.pos[0]))
        return rc;
    if (a.has("plugin")) {
        const std::optional<std::string> name = listedPlugin(f, a.option("plugin", ""));
        if (!name)
            return kExitFailed;
        choice.Plugins.push_back(*name);
    }
    // Tested after the plugin has been added, since a plugin alone is enough to make a choice.
    if (!choice.any()) {
        std::cerr << "clean: nothing to clean was asked: give --undefined, --unattached or "
                     "--plugin NAME\n";
        return kExitFailed;
    }
    const bool dryRun = a.has("dry-run");
    TPapyrusCleanResult result = CleanPapyrus(f, choice, !dryRun);
    // Nothing has been changed or written when the block cannot be read, so OUT is not touched.
    if (!result.Understood)
        return notUnderstood(a.pos[0], result.Reason, result.StoppedAt);
    // Made while the result is whole: ApplyPapyrusClean takes it over below, and nothing could be
    // read from it afterwards. The dry run uses the same lines in its own wording.
    const std::vector<std::string> lines = PapyrusCleanLines(result, dryRun);
    if (!dryRun) {
        ApplyPapyrusClean(f, std::move(result));
        if (const int rc = save(f, a.pos[1], TSaveMode::Normal))
            return rc;
    }
    // Reached by a dry run directly, and otherwise only after a successful save.
    printLines(lines);
    return kExitOk;
}

int cmdRenamePlugin(const std::vector<std::string> &args)
{
    TArgs a;
    if (!parseCommand(args, {}, 4, "rename-plugin takes IN, OUT, OLD and NEW", a))
        return kExitUsage;
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    // The old name as stored, so RenamePlugin gets the very bytes that are in the list.
    const std::optional<std::string> old = listedPlugin(f, a.pos[2]);
    if (!old)
        return kExitFailed;
    // The strict conversion reports a character that the page lacks, so the command can stop
    // before a different name than the one typed gets into the save.
    const TAnsiText name = Utf8ToAnsiStrict(a.pos[3]);
    if (name.refused) {
        std::cerr << a.pos[3] << " cannot be written in " << CodePageName(CurrentCodePage())
                  << "\n";
        return kExitFailed;
    }
    const TRenameResult result = RenamePlugin(f, *old, name.bytes);
    // A name that is already the plugin's own is no failure: the command goes on and OUT is
    // written, as a caller that waits for the file expects.
    if (result.Status != TRenameStatus::Renamed && result.Status != TRenameStatus::Unchanged) {
        std::cerr << AnsiToUtf8(RenameRefusalText(result, *old, name.bytes)) << "\n";
        return kExitFailed;
    }
    if (const int rc = save(f, a.pos[1], TSaveMode::Normal))
        return rc;
    // Shows the name and index from the result, that is, what the save now holds; the old name is
    // shown as typed.
    std::cout << "Renamed " << a.pos[2] << " to " << AnsiToUtf8(result.Name) << " ("
              << LoadIndexText(result.Plugin) << ")\n";
    return kExitOk;
}

// The load order of --load-order FILE, or the one the game reads.
TLoadOrderSource loadOrderOf(const TArgs &a)
{
    // An empty path asks for the game's own load order. The commands therefore refuse
    // "--load-order=" before they call this, or an empty value would quietly read a different list
    // than the user meant.
    return ReadLoadOrder(SystemGamePlaces(), PathOf(a.option("load-order", "")));
}

// Where a report's own lines go: stdout when the CSV goes to a file, else stderr, so that
// what stdout carries stays one CSV.
std::ostream &reportStream(const TArgs &a)
{
    // The same test as in writeLines: with "-o -" the CSV is on stdout and these lines must go to
    // stderr.
    const std::string out = a.option("o", "");
    return out.empty() || out == "-" ? std::cerr : std::cout;
}

// Says which files the states rest on, since without a Data folder no plugin can be reported as
// having no file.
void printLoadOrderSource(std::ostream &out, const TLoadOrderSource &source)
{
    out << "Load order: " << FileNameOf(source.PluginsTxt) << "\n";
    if (source.GameFolder.empty())
        out << "Data folder: not found; every plugin counts as there\n";
    else
        out << "Data folder: " << FileNameOf(source.GameFolder / "Data") << "\n";
}

int cmdPlugins(const std::vector<std::string> &args)
{
    TArgs a;
    std::string sep;
    if (!parseCommand(args, {"load-order", "sep"}, 1, "plugins takes one FILE", a, kCsvFlags) ||
        !csvSeparator(a, sep))
        return kExitUsage;
    if (a.has("load-order") && a.option("load-order", "").empty())
        return usageError("--load-order needs a FILE");
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    const TLoadOrderSource source = loadOrderOf(a);
    if (!source.ok()) {
        std::cerr << source.Error << "\n";
        // The hint is of use only to someone who has not given the option already.
        if (!a.has("load-order"))
            std::cerr << "Give the game's plugins.txt with --load-order FILE.\n";
        return kExitFailed;
    }
    // The script instances are counted where the script data reads exactly; elsewhere the
    // column stays empty and the user is told why.
    std::optional<TPapyrusRead> scripts;
    if (const TGlobalData *entry = FindPapyrusEntry(f)) {
        scripts = ReadPapyrus(entry->Data.span(), f.FormVersion);
        if (!scripts->Understood) {
            std::cerr << "Warning: script instances not counted: the script data is not "
                         "understood: "
                      << scripts->Reason << " (offset " << scripts->StoppedAt << " of the block)\n";
            // Dropping the reading makes the pointer passed to compare null, which is what leaves
            // the column empty. An index that is only partly read must not be counted from.
            scripts.reset();
        }
    }
    const TPluginReport report = source.compare(f, scripts ? &scripts->Index : nullptr);
    TSizeCsv csv = PluginReportCsv(report, sep);
    // The CSV goes out first; when it cannot be written, the command ends without the lines about
    // the load order and the slots.
    if (const int rc = writeCsv(a, csv.Header, std::move(csv.Rows)))
        return rc;
    std::ostream &out = reportStream(a);
    printLoadOrderSource(out, source);
    for (const std::string &line : SlotUsageLines(report))
        out << line << "\n";
    // The report has been written in full either way; the status only tells a script whether the
    // save's plugins all load.
    return report.allLoaded() ? kExitOk : kExitFailed;
}

int cmdSurvey(const std::vector<std::string> &args)
{
    TArgs a;
    std::string sep;
    if (!parseCommand(args, {"load-order", "sep", "threads"}, 1, "survey takes one DIR", a,
                      kCsvFlags) ||
        !csvSeparator(a, sep) || !applyThreads(a))
        return kExitUsage;
    if (a.has("load-order") && a.option("load-order", "").empty())
        return usageError("--load-order needs a FILE");
    std::error_code error;
    // The overload with an error code does not throw: a path that does not exist or cannot be
    // looked at gives false and gets the same message as a plain file.
    if (!std::filesystem::is_directory(PathOf(a.pos[0]), error)) {
        std::cerr << a.pos[0] << " is not a folder\n";
        return kExitFailed;
    }
    const TLoadOrderSource source = loadOrderOf(a);
    // A file the user named must be readable, or the survey stops. A load order that was only
    // looked for, and not found, costs no more than the column it fills.
    if (!source.ok() && a.has("load-order")) {
        std::cerr << source.Error << "\n";
        return kExitFailed;
    }
    // Without a load order the survey is still worth having; only its plugin column waits.
    if (!source.ok())
        std::cerr << "No load order: the Missing plugins column stays empty. " << source.Error
                  << "\n";
    bool stopped = false;
    // The source is passed as null when it is not usable, so that plugins are not compared with a
    // list that failed to load.
    const std::vector<TSurveyRow> rows =
        SurveySaves(SaveFilesIn(PathOf(a.pos[0])), source.ok() ? &source : nullptr,
                    terminalProgress(), &stopped);
    // The rows are written only after this point, so a break leaves no partial CSV behind.
    if (stopped || Interrupted())
        return reportResult(TFileOperation::Read, kResultBreak, 0);
    TSizeCsv csv = SurveyCsv(rows, sep);
    return writeCsv(a, csv.Header, std::move(csv.Rows));
}

int cmdExportData(const std::vector<std::string> &args)
{
    TArgs a;
    if (!parseCommand(args, {"threads"}, 2, "export-data takes FILE and DIR", a) ||
        !applyThreads(a))
        return kExitUsage;
    TFOSFile f;
    if (const int rc = load(f, a.pos[0]))
        return rc;
    std::string dir = a.pos[1];
    // Makes DIR end in a slash: "out" becomes "out/", and "out/" stays as it is.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::error_code made;
    // Makes missing parents too, and a folder that exists already is no error. Failure comes back
    // in `made` instead of as an exception.
    std::filesystem::create_directories(PathOf(dir), made);
    if (made) {
        std::cerr << FileErrorMessage(TFileError::Create, a.pos[1], made.value()) << "\n";
        return kExitFailed;
    }
    // The positions of all change forms, 0 up to the count less one: {0, 1, 2} for three forms. A
    // save without change forms gives an empty list.
    std::vector<size_t> all(f.ChangeForms.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    // Every file is whole once written; those written before an interrupt stay, and the user is
    // told how many.
    TBreakWindow writesWholeFiles;
    // The window stays open to the end of the function, so a break that comes during the export or
    // the report below is only noted and does not cut the report off.
    const TFormExportResult result = ExportFormData(f, all, dir, breakOnInterrupt);
    // Prints the break message only; the status it gives is not needed, as the next test returns
    // failure for a break too.
    if (result.Broken)
        reportResult(TFileOperation::Write, kResultBreak, 0);
    if (result.Broken || result.Failed != 0) {
        std::cerr << FormExportReport(result, dir) << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

int cmdSample(const std::vector<std::string> &args)
{
    TArgs a;
    if (!parseCommand(args, {"forms", "scripts", "seed", "form-version"}, 1, "sample takes OUT", a))
        return kExitUsage;
    const std::vector<std::string> &pos = a.pos;
    std::map<std::string, std::string> &opt = a.opt;
    // Starts with the defaults of TSampleOptions, and the tests below change just the members
    // whose options were given.
    TSampleOptions o;
    // count() comes first because operator[] on the map would add a missing option as an empty
    // one.
    if (opt.count("forms") && !parseUInt(opt["forms"], 50'000'000, o.Forms))
        return usageError("--forms takes a number up to 50000000");
    // parseUInt checks the upper limit and stores the number, then the lower limit is tested on
    // what was stored. A value below 4 is therefore in `o` already, but the command ends without
    // using it.
    if (opt.count("scripts") &&
        (!parseUInt(opt["scripts"], kMaxSampleScripts, o.Scripts) || o.Scripts < 4))
        return usageError("--scripts takes a number from 4 to " +
                          std::to_string(kMaxSampleScripts));
    if (opt.count("seed") && !parseUInt(opt["seed"], 0xFFFFFFFFu, o.Seed))
        return usageError("--seed takes a number");
    if (opt.count("form-version")) {
        // Compared as text, so only these two spellings pass and stoi below always has a number
        // that fits a byte.
        if (opt["form-version"] != "61" && opt["form-version"] != "68")
            return usageError("--form-version is 61 or 68");
        o.FormVersion = static_cast<uint8_t>(std::stoi(opt["form-version"]));
    }
    TFOSFile f = MakeSampleSave(o);
    // Goes through save like the other writing commands, so a break while the file is written does
    // not leave a temporary behind.
    return save(f, pos[0], TSaveMode::Normal);
}

// The commands by the name typed. The table is built at the first call. Being a std::map it is
// sorted, so printHelp lists the commands by name, from check to survey, whatever their order
// here. A new command needs only an entry.
const std::map<std::string, TCommand> &commands()
{
    static const std::map<std::string, TCommand> table = {
        {"info",
         {"info FILE",
          "Prints the summary, the counts of the save's lists, each plugin with the index the "
          "game loads it at (00 to FD, light plugins FE:000 on) and the size of every section "
          "in bytes.",
          cmdInfo}},
        {"check",
         {"check FILE",
          "Loads a save; prints OK, or says on stderr why the file could not be read and the "
          "step at which reading stopped. Warns on stderr of a file that loads but does not "
          "start with FO4_SAVEGAME, and of file location table offsets that are not where "
          "their sections start.",
          cmdCheck}},
        {"resave",
         {"resave --mode normal|uncompressed|max [--threads N] IN OUT",
          "Loads IN and writes it to OUT in the given save mode (default normal). N threads "
          "deflate or inflate change forms (default: QUILLMARK_THREADS, else one per "
          "hardware thread).",
          cmdResave}},
        {"forms",
         {"forms FILE [--plugin-column] [--sep C] [--no-header] [-o OUT]",
          "Writes the change-forms list as CSV, in file order: index, form ID, change flags in "
          "hex and decimal, type, type name, version, length, uncompressed length (empty when "
          "stored uncompressed); with --plugin-column, then the plugin that owns the form.",
          cmdForms}},
        {"stats",
         {"stats FILE [--sep C] [--no-header] [-o OUT]",
          "Writes the misc statistics (entry 0 of global data table 1) as CSV: name, "
          "category, value.",
          cmdStats}},
        {"globals",
         {"globals FILE [--sep C] [--no-header] [-o OUT]",
          "Writes the global variables (entry 3 of global data table 1) as CSV: value, form "
          "ID.",
          cmdGlobals}},
        {"sizes",
         {"sizes FILE [--by section|type|plugin] [--sep C] [--no-header] [-o OUT]",
          "Writes what fills the save as CSV: each section's bytes in file "
          "order (they add up to the file's size), or the change forms by type or by owning "
          "plugin (change forms, stored bytes, inflated bytes, share of the file in percent), "
          "largest first.",
          cmdSizes}},
        {"strip",
         {"strip IN OUT --plugin NAME [--dry-run]",
          "Removes every change form that plugin NAME (regular or light) owns and writes OUT in "
          "Normal mode; prints \"Removed N change forms of NAME\" (with --dry-run \"Would "
          "remove N ...\" and writes nothing). The plugin's script instances go too: \"Removed "
          "N script instances of NAME\", with the lines of clean; where the script data does "
          "not read exactly it stays as it is and a line says so. The plugin lists stay as "
          "they are. Fails when "
          "NAME is in neither list, naming a listed plugin that differs from NAME only in "
          "case.",
          cmdStrip}},
        {"diff",
         {"diff A B [--threads N]",
          "Prints one line per difference of save B against save A, in file order, and exits "
          "with 0 when there is none, 1 when there are: \"summary FIELD: OLD -> NEW\" for a "
          "header field, Form version or Program version (texts in quotes); \"section NAME: "
          "A -> B bytes\" for any other section whose content differs, with its bytes in each "
          "file; \"stat NAME (CATEGORY): OLD -> NEW\" and \"global FORMID: OLD -> NEW\" for "
          "the values of statistics and global variables; \"form only in A: FORMID TYPE\" "
          "and \"form differs: FORMID TYPE (flags OLD -> NEW, version OLD -> NEW, data A -> B "
          "bytes)\" in A's order, then \"form only in B: FORMID TYPE\" in B's order. Change "
          "forms match by form ID and type (the n-th of a pair in A with the n-th in B) and "
          "compare inflated; sizes, counts and offsets are not compared, so a save and its "
          "resave in any mode have no differences. A form that does not inflate differs and "
          "says so. N threads inflate change forms, as for resave.",
          cmdDiff}},
        {"export-data",
         {"export-data FILE DIR [--threads N]",
          "Writes the data of every change form, inflated, to DIR/<FORMID>.BIN, creating DIR "
          "and its parents when missing; N threads inflate them, as for resave. A file that "
          "cannot be written does not stop the others: at the end stderr says how many were "
          "written, how many failed and why the first failed, and the exit status is 1. An "
          "interrupt stops after the files written so far and says how many those are.",
          cmdExportData}},
        {"papyrus",
         {"papyrus FILE [--by script|plugin] [--sep C] [--no-header] [-o OUT]",
          "Prints the script engine's data of the save, a line each: Papyrus version, Strings, "
          "Scripts, Structs, Script instances, References, Struct instances, Arrays, Active "
          "scripts, Function messages, Suspended stacks (both lists), Queued unbinds, "
          "Unattached instances (attached to no form), Undefined scripts (without a parent, "
          "not one of the engine's root scripts), Instances with mismatched members (not one "
          "variable for each member of the script and its parents), Scripts with a missing "
          "parent (neither among the scripts nor a root script) and Size in bytes. Exits with "
          "1 and the "
          "element and offset where reading stopped when the block does not read exactly. With "
          "--by, "
          "writes CSV instead: per script its script instances and references, or per plugin "
          "the script instances whose form it owns (\"Attached to no form\" for none), with "
          "their bytes (header entries and data records) and share of the script data in "
          "percent, largest first.",
          cmdPapyrus}},
        {"clean",
         {"clean IN OUT [--undefined] [--unattached] [--plugin NAME] [--dry-run]",
          "Cleans the script data of IN and writes OUT in Normal mode: --undefined removes "
          "the undefined scripts with their instances and references, --unattached the script "
          "instances attached to no form (the game keeps a few on purpose), --plugin NAME the "
          "script instances of that plugin's forms. Prints \"Removed N undefined scripts\", "
          "\"Removed N script instances\", \"Removed N references\", and when there are "
          "any \"Kept N elements named by running scripts\" (active scripts, function "
          "messages and suspended stacks are never touched, nor what they name), \"Kept N "
          "undefined scripts whose kept instances need them\", \"Kept N undefined scripts "
          "that other scripts extend\" (each kept element under one reason) and \"Left N "
          "names of removed elements in other data\" (variables that still name a removed "
          "element stay as they are); one is said in the singular. The string table never "
          "shrinks. With --dry-run prints \"Would remove ...\" and writes nothing. Fails "
          "when the script data does not read exactly, or when nothing to clean was asked.",
          cmdClean}},
        {"plugins",
         {"plugins FILE [--load-order FILE] [--sep C] [--no-header] [-o OUT]",
          "Writes the save's plugins against the game's load order as CSV, in the save's order: "
          "index in the save (00 to FD, light plugins FE:000 on), name, change forms and script "
          "instances it owns (empty when the script data does not read exactly), state and the "
          "index it loads at now. The state is active, moved (active at another index), "
          "inactive (listed or installed, not active), or missing (no such file, or listed "
          "nowhere); then a row \"new\" for each plugin the load order loads that the save "
          "does not know. The load order is the game's plugins.txt (under Steam's Proton "
          "prefix, or in the local application data on Windows) with the official masters and "
          "Creation Club plugins the game loads first, or FILE given with --load-order; the "
          "game's Data folder, when found, tells which files exist and which are light. "
          "Then prints the load order and the Data folder used and \"Regular slots: N of "
          "254\" and \"Light slots: N of 4096\", on stderr when the CSV goes to stdout. Exits "
          "with 0 when every plugin of the save loads, 1 otherwise or when no load order is "
          "found.",
          cmdPlugins}},
        {"rename-plugin",
         {"rename-plugin IN OUT OLD NEW",
          "Gives the plugin OLD (regular or light, exact name) of IN the name NEW, for a mod "
          "whose file was renamed, and writes OUT in Normal mode; the plugin keeps its index, "
          "so every form keeps its owner. Prints \"Renamed OLD to NEW (INDEX)\". Fails when "
          "OLD is in neither list, when NEW is empty, is listed already (in any case) or "
          "cannot be written in the code page.",
          cmdRenamePlugin}},
        {"survey",
         {"survey DIR [--load-order FILE] [--threads N] [--sep C] [--no-header] [-o OUT]",
          "Reads every .fos file in DIR (not its subfolders) over N threads and writes one CSV "
          "row per file, sorted by name: file, character, level, location, game date, file "
          "size, change forms, created (FF) forms, script instances (empty when the script "
          "data does not read exactly), plugins, missing plugins (those the load order does "
          "not load; empty without a load order), the plugin whose change forms take the most "
          "bytes and those bytes, and an error. A file that cannot be read gets a row with its "
          "name, size and the reason, and the others go on. The load order is found as for "
          "plugins; without one the survey runs all the same.",
          cmdSurvey}},
        {"sample",
         {"sample OUT [--forms N] [--scripts N] [--seed S] [--form-version 61|68]",
          "Writes a deterministic synthetic save (2000 change forms by default) whose script "
          "data reads exactly: N script instances (4 to 10000000; 4 for each change form by "
          "default) attached to forms of its plugins, change forms and created forms, some "
          "of them gone, one attached to nothing and two of undefined scripts, with structs, "
          "arrays, variables of every type, active scripts with stack frames, a function "
          "message, a suspended stack and queued unbinds.",
          cmdSample}},
    };
    return table;
}

// Help fits a terminal of 80 columns.
constexpr size_t kHelpWidth = 80;

// `text` broken at blanks into lines of at most kHelpWidth columns (a longer word stands on a
// line of its own), the first line starting with `first`, the others with `indent`. Every
// line ends with a line break.
std::string wrapText(const std::string &text, const std::string &first, const std::string &indent)
{
    std::string out;
    std::string line = first;
    // Tells a line that holds only its start or indent from one with words. Without it a word
    // longer than the width would break the line before itself and leave an empty one.
    bool lineHasWords = false;
    std::istringstream words(text);
    // Splits at any white space, so several blanks or a line break in the text count as one blank.
    for (std::string word; words >> word;) {
        // The 1 is the blank before the word. A line of 70 takes a word of 9, since 70 + 1 + 9 =
        // 80, while a word of 10 goes to the next line. Lengths are bytes, which equal columns as
        // long as the texts are plain ASCII.
        if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = indent;
            lineHasWords = false;
        }
        // The first word follows the start or indent directly, so any blank wanted there has to be
        // part of those strings.
        if (lineHasWords)
            line += ' ';
        line += word;
        lineHasWords = true;
    }
    // The last line is still unwritten when the words run out. An empty text gives `first` alone
    // on a line.
    return out + line + "\n";
}

// Prints each command's usage and help, then what holds for all commands, so the single texts in
// the table need not repeat it.
void printHelp()
{
    std::cout << "Usage: quillmark-cli COMMAND [ARGS]\n\nCommands:\n";
    // Continued lines are indented further than a command's first, which alone starts with
    // two blanks and its name.
    for (const auto &[name, c] : commands())
        std::cout << wrapText(c.usage, "  ", "        ") << wrapText(c.help, "      ", "      ");
    std::cout << "\n"
              << wrapText("Every command takes --codepage 1250|1251|1252 (the save's 8-bit texts; "
                          "default 1252).",
                          "", "")
              << wrapText(kCsvRules, "", "")
              << "Each command takes --help; --version prints the program's version.\n"
                 "Exit status: 0 success, 1 failure, 2 bad usage.\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before anything is printed, usage errors included.
    PrepareConsole();
    std::vector<std::string> args = CommandArguments(argc, argv);
    // Done before the command is looked for, so that the option may stand in front of it, as in
    // "--codepage 1251 info FILE". With nothing else on the line, the test below finds no command.
    if (!takeCodePage(args))
        return kExitUsage;
    if (args.empty())
        return usageError("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printHelp();
        return kExitOk;
    }
    if (args[0] == "--version") {
        std::cout << "quillmark-cli " << QUILLMARK_VERSION << "\n";
        return kExitOk;
    }
    // Only the exact name is found; neither a shortened one nor one in another case matches.
    const auto it = commands().find(args[0]);
    if (it == commands().end())
        return usageError("unknown command '" + args[0] + "'");
    // Takes the command's name off, so that the first positional a command sees is its own.
    args.erase(args.begin());
    for (const std::string &a : args) {
        // Looked for anywhere on the line and before the command runs, so asking for help loads
        // and writes nothing, even when the rest of the line is wrong or incomplete.
        if (a == "--help" || a == "-h") {
            std::cout << wrapText(it->second.usage, "Usage: quillmark-cli ", "    ")
                      << wrapText(it->second.help, "", "");
            return kExitOk;
        }
    }
    try {
        // Prepared in advance, because a break that ends the program at once can only write out
        // text that is ready. It is the same text that reportResult prints for a break the work
        // noticed itself.
        const TResultMessage broken = FileResultMessage(TFileOperation::Read, kResultBreak, 0);
        // Text and reason are joined as reportMessage prints them, each on its own line;
        // CatchInterrupts adds the last line break. The handler is set only now, so help and usage
        // errors above end under the system's own handling.
        CatchInterrupts(broken.Reason.empty() ? broken.Text : broken.Text + "\n" + broken.Reason);
        // Everything that can take long happens in here, after the handler is in place. The catch
        // below covers memory that runs out after a load, as load catches its own.
        return it->second.run(args);
    } catch (const std::bad_alloc &) {
        // Most commands run out while loading; the text is the same for a save.
        return reportResult(TFileOperation::Read, kResultOutOfMemory, 0);
    }
}
