#include "model/insights/gameplaces.h"

#include "model/save/fileresult.h"
#include "model/save/platformfile.h"

#include <algorithm>
#include <optional>

namespace quillmark {

namespace fs = std::filesystem;

namespace {

// Steam's number for the game; Proton keeps each game's Windows profile under it.
constexpr char kProtonLocal[] =
    "steamapps/compatdata/377160/pfx/drive_c/users/steamuser/AppData/Local";
constexpr char kGameFolder[] = "steamapps/common/Fallout 4";
constexpr char kPluginsTxt[] = "Fallout4/plugins.txt";
constexpr char kCccList[] = "Fallout4.ccc";
// libraryfolders.vdf is a few kilobytes, and a load order of every slot in use some hundred;
// anything far larger is not what its name says.
constexpr uintmax_t kMaxListFile = 4 << 20;

// The text is filled for Text tokens only; a brace is told by its kind, so a quoted "{" stays a
// string.
struct TToken
{
    enum Kind { Text, Open, Close } kind;
    std::string text;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Valve's key-value text: quoted or bare strings, braces, // comments.
std::vector<TToken> TokensOf(std::string_view s)
{
    std::vector<TToken> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (IsBlank(c)) {
            ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            // Stops at the line break and leaves it to the blank test.
            while (i < s.size() && s[i] != '\n')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back(TToken{c == '{' ? TToken::Open : TToken::Close, {}});
            ++i;
        } else if (c == '"') {
            std::string text;
            // A backslash takes the next character with it, so "D:\\Steam" becomes D:\Steam and an
            // escaped quote does not end the string. A string without a closing quote runs to the
            // end of the text.
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    const char e = s[++i];
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += s[i];
                }
            }
            ++i; // the closing quote
            tokens.push_back(TToken{TToken::Text, std::move(text)});
        } else {
            // The first character is known to be no blank, brace or quote, so at least one is
            // taken and the outer loop moves on. A // inside a bare string does not start a
            // comment.
            std::string text;
            while (i < s.size() && !IsBlank(s[i]) && s[i] != '{' && s[i] != '}' && s[i] != '"')
                text += s[i++];
            tokens.push_back(TToken{TToken::Text, std::move(text)});
        }
    }
    return tokens;
}

// At most nine digits, and an empty text is no number.
bool IsNumber(std::string_view s)
{
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool SameKey(std::string_view a, std::string_view b)
{
    return SamePluginName(a, b); // ASCII letters in any case, as Steam writes its keys
}

// `base` and a relative path written with '/', in the system's own separators: Windows keeps
// the '/' of an appended text, and the load order's path, which the window and the CLI show,
// would read C:\Users\...\Local\Fallout4/plugins.txt.
fs::path Below(const fs::path &base, const char *relative)
{
    fs::path below(relative);
    below.make_preferred();
    return base / below;
}

// canonical() resolves links and fails for a path that does not exist. A link such as .steam/steam
// and the folder it leads to therefore give one entry, at the place of the first.
void AddExisting(std::vector<fs::path> &roots, const fs::path &folder)
{
    std::error_code error;
    const fs::path real = fs::canonical(folder, error);
    if (error || !fs::is_directory(real, error))
        return;
    if (std::find(roots.begin(), roots.end(), real) == roots.end())
        roots.push_back(real);
}

// The whole of a small file; none when it cannot be read or is larger than a list can be,
// with the system's error code in `error` (kErrorTooLarge for a file too large).
std::optional<std::string> ReadListFile(const fs::path &file, int &error)
{
    const int fd = OpenFileForRead(FileNameOf(file));
    if (fd < 0) {
        error = LastFileError();
        return std::nullopt;
    }
    std::string text;
    char buffer[1 << 16];
    int64_t n = 0;
    while ((n = ReadFromFile(fd, buffer, sizeof buffer)) != 0) {
        // A read cut short by a signal has lost nothing and is tried again.
        if (n < 0 && WasInterrupted())
            continue;
        // The size is tested before the piece is appended, so the text never grows past
        // kMaxListFile; a file of exactly 4 MiB is still accepted. The test for n < 0 must come
        // first, as a negative n turned into size_t would be huge.
        if (n < 0 || text.size() + size_t(n) > kMaxListFile) {
            // The error code is taken before the file is closed, since closing may change it.
            error = n < 0 ? LastFileError() : kErrorTooLarge;
            CloseFile(fd);
            return std::nullopt;
        }
        text.append(buffer, size_t(n));
    }
    CloseFile(fd);
    return text;
}

} // namespace

TGamePlaces SystemGamePlaces()
{
    TGamePlaces places;
#ifdef _WIN32
    places.Home = EnvironmentPath("USERPROFILE");
    places.LocalAppData = EnvironmentPath("LOCALAPPDATA");
    places.ProgramFilesX86 = EnvironmentPath("ProgramFiles(x86)");
    places.Windows = true;
#else
    places.Home = EnvironmentPath("HOME");
#endif
    return places;
}

// Walks the tokens as pairs and counts braces for the depth. In the newer format "0" is followed
// by a brace and is only a block's name, and "path" inside the block gives the folder. Numbered
// keys count at depth 1 only, so the numbered pairs of a block nested deeper are not taken for
// libraries.
std::vector<std::string> LibraryFoldersOf(std::string_view vdf)
{
    std::vector<std::string> folders;
    const std::vector<TToken> tokens = TokensOf(vdf);
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TToken &t = tokens[i];
        if (t.kind == TToken::Open) {
            ++depth;
            continue;
        }
        if (t.kind == TToken::Close) {
            --depth;
            continue;
        }
        // A key followed by a string is a pair; followed by a brace it names a block.
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != TToken::Text)
            continue;
        const std::string &value = tokens[i + 1].text;
        const bool path = SameKey(t.text, "path");
        // The older file: "LibraryFolders" { "1" "D:\\Steam" }, next to keys like "contentstatsid".
        const bool oldLibrary = depth == 1 && IsNumber(t.text);
        if ((path || oldLibrary) && !value.empty())
            folders.push_back(value);
        // Steps over the value, so it is not read as the next key: in "label" "path" the second
        // string must not count as a path key.
        ++i;
    }
    return folders;
}

namespace {

// `installs` has to be a list apart from `roots`, because AddExisting may grow `roots` during the
// loop. An install whose list cannot be read adds no libraries but stays a root itself.
void AddLibraries(std::vector<fs::path> &roots, const std::vector<fs::path> &installs)
{
    for (const fs::path &install : installs) {
        int error = 0;
        const std::optional<std::string> vdf =
            ReadListFile(install / "steamapps" / "libraryfolders.vdf", error);
        if (!vdf)
            continue;
        for (const std::string &library : LibraryFoldersOf(*vdf))
            AddExisting(roots, PathOf(library));
    }
}

} // namespace

std::vector<fs::path> SteamLibraryRoots(const fs::path &home)
{
    std::vector<fs::path> installs;
    if (home.empty())
        return installs;
    for (const char *relative : {".local/share/Steam", ".steam/steam", ".steam/root",
                                 ".var/app/com.valvesoftware.Steam/.local/share/Steam",
                                 ".var/app/com.valvesoftware.Steam/data/Steam"})
        AddExisting(installs, home / relative);
    // Installs come first and keep their order, which matters because the searches below stop at
    // the first match.
    std::vector<fs::path> roots = installs;
    AddLibraries(roots, installs);
    return roots;
}

std::vector<fs::path> SteamRoots(const TGamePlaces &places)
{
    if (!places.Windows)
        return SteamLibraryRoots(places.Home);
    std::vector<fs::path> installs;
    if (!places.ProgramFilesX86.empty())
        AddExisting(installs, places.ProgramFilesX86 / "Steam");
    std::vector<fs::path> roots = installs;
    AddLibraries(roots, installs);
    return roots;
}

fs::path FindPluginsTxt(const TGamePlaces &places)
{
    std::vector<fs::path> candidates;
    if (places.Windows) {
        if (!places.LocalAppData.empty())
            candidates.push_back(Below(places.LocalAppData, kPluginsTxt));
    } else {
        for (const fs::path &root : SteamRoots(places))
            candidates.push_back(Below(Below(root, kProtonLocal), kPluginsTxt));
    }
    // Anything there but a folder: what is not a regular file is then refused by name, not
    // taken for a plugins.txt that was never written.
    std::error_code error;
    for (const fs::path &file : candidates)
        if (fs::exists(file, error) && !fs::is_directory(file, error))
            return file;
    return {};
}

fs::path FindGameFolder(const TGamePlaces &places)
{
    std::error_code error;
    for (const fs::path &root : SteamRoots(places)) {
        const fs::path game = Below(root, kGameFolder);
        if (fs::is_directory(game / "Data", error))
            return game;
    }
    return {};
}

// With a Data folder the files themselves tell what is installed. Without one, the save's plugins
// are added to a copy of Files, so one save's names do not stay for the next call. BuildLoadOrder
// asks those names only about the DLC and the Creation Club plugins.
TLoadOrder TLoadOrderSource::orderFor(const TFOSFile *save) const
{
    if (Files.Known || !save)
        return BuildLoadOrder(Lines, Ccc, Files);
    TPluginFiles files = Files;
    for (const auto *list : {&save->PluginInfo.Plugins, &save->PluginInfo.LightPlugins})
        for (const wstring &name : *list)
            files.Presumed.emplace_back(name.Data());
    return BuildLoadOrder(Lines, Ccc, files);
}

TPluginReport TLoadOrderSource::compare(const TFOSFile &save, const TPapyrusIndex *scripts) const
{
    // Files is passed without the presumed names: ComparePlugins asks it about a file only when
    // Known is set, and then orderFor has added none.
    return ComparePlugins(save, orderFor(&save), Files, scripts);
}

TLoadOrderSource ReadLoadOrder(const TGamePlaces &places, const fs::path &chosen)
{
    TLoadOrderSource source;
    source.PluginsTxt = chosen.empty() ? FindPluginsTxt(places) : chosen;
    source.GameFolder = FindGameFolder(places);
    if (!source.GameFolder.empty()) {
        source.Files = DataFolderFiles(FileNameOf(source.GameFolder / "Data"));
        int error = 0;
        if (const std::optional<std::string> list =
                ReadListFile(source.GameFolder / kCccList, error))
            source.Ccc = ParseCccList(*list);
    }
    if (source.PluginsTxt.empty()) {
        source.Error =
            "No plugins.txt found: the game has not been started here, or it keeps its load "
            "order elsewhere.";
        return source;
    }
    int error = 0;
    const std::string name = FileNameOf(source.PluginsTxt);
    const std::optional<std::string> text = ReadListFile(source.PluginsTxt, error);
    if (!text) {
        source.Error = error == kErrorNotRegular ? name + " is not a regular file."
                                                 : FileErrorMessage(TFileError::Open, name, error);
        return source;
    }
    // Taken as it is, a file of another kind would make every plugin "missing" and say
    // nothing of why.
    if (const std::string problem = LoadOrderTextProblem(*text); !problem.empty()) {
        source.Error = name + " is not a load order: " + problem + ".";
        return source;
    }
    source.Lines = ParsePluginsTxt(*text);
    return source;
}

} // namespace quillmark
