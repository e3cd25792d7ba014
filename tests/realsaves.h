#pragma once

// Where the tests find saves written by the game. QUILLMARK_REAL_SAVES=DIR points them at a
// folder of the user's; otherwise they look in the folder the build named (the shared folder
// beside the checkout). A test that needs such a save and finds none skips, and its message
// names the path it looked at, so that a skip is never a mystery.

#include <cstdlib>
#include <string>

namespace quillmark::realsaves {

inline std::string Dir()
{
    const char *dir = std::getenv("QUILLMARK_REAL_SAVES");
    return dir && *dir ? std::string(dir) : std::string(QUILLMARK_REAL_SAVES_DIR);
}

// The save the tests know the counts of.
inline std::string LaunchEraSample()
{
    return Dir() + "/launch-era-sample.fos";
}

inline std::string NotFound(const std::string &path)
{
    return "no real save at " + path + " (set QUILLMARK_REAL_SAVES=DIR to look elsewhere)";
}

} // namespace quillmark::realsaves
