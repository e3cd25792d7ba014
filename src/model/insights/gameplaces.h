#pragma once

// Where the game keeps what a save is read against, found the way a player's machine lays it
// out: Steam's libraries, the game's folder with its Data folder and Fallout4.ccc, and the
// plugins.txt that holds the load order (in the user's local application data on Windows,
// inside the game's Proton prefix elsewhere).

#include "model/insights/loadorder.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// What the searches look at: the system's own by default, a fake home tree in tests.
struct TGamePlaces
{
    std::filesystem::path Home;
    std::filesystem::path LocalAppData;    // %LOCALAPPDATA% where the game runs natively
    std::filesystem::path ProgramFilesX86; // where Steam installs itself there by default
    bool Windows = false;                  // the game runs natively; otherwise under Proton
};

TGamePlaces SystemGamePlaces();

// The library folders a Steam libraryfolders.vdf lists: the "path" of each library, and the
// bare values of the older format's numbered keys.
std::vector<std::string> LibraryFoldersOf(std::string_view vdf);

// Steam's installation folders under `home` that exist (native, the ~/.steam links, Flatpak),
// followed by the libraries their libraryfolders.vdf list; each folder once, by its real path.
std::vector<std::filesystem::path> SteamLibraryRoots(const std::filesystem::path &home);

// The Steam folders to look in: on Windows Steam's own folder under Program Files (x86) and
// its libraries, elsewhere SteamLibraryRoots of the home folder.
std::vector<std::filesystem::path> SteamRoots(const TGamePlaces &places);

// The plugins.txt the game reads, when it exists; else empty.
std::filesystem::path FindPluginsTxt(const TGamePlaces &places);

// The game's installation folder (the one holding Data), when found; else empty.
std::filesystem::path FindGameFolder(const TGamePlaces &places);

// A load order read from disk, with what it was read from.
struct TLoadOrderSource
{
    std::filesystem::path PluginsTxt;  // the file read; empty when none was found or given
    std::filesystem::path GameFolder;  // the game's folder; empty when not found
    std::vector<TLoadOrderLine> Lines; // of plugins.txt
    std::vector<std::string> Ccc;      // the Creation Club plugins of the game's folder
    TPluginFiles Files = UnknownPluginFiles();
    // Why no load order could be read: none found, or the file could not be read, is no
    // regular file or is no load order (LoadOrderTextProblem).
    std::string Error;

    bool ok() const { return Error.empty(); }
    // The order the game loads plugins in; with `save` and no Data folder, its plugins are
    // Presumed installed.
    TLoadOrder orderFor(const TFOSFile *save = nullptr) const;
    // The plugins of `save` against orderFor(save); `scripts` as for ComparePlugins.
    TPluginReport compare(const TFOSFile &save, const TPapyrusIndex *scripts = nullptr) const;
};

// The load order of `chosen` (a plugins.txt the user named), or of the one the game reads
// when `chosen` is empty; the game's folder, where found, tells which plugin files exist and
// which Creation Club plugins load first.
TLoadOrderSource ReadLoadOrder(const TGamePlaces &places, const std::filesystem::path &chosen = {});

} // namespace quillmark
