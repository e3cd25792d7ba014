#pragma once

#include "model/save/fosfile.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace quillmark::test {

// A fresh directory, removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    std::vector<std::string> entries() const; // names, sorted

private:
    std::string m_path;
};

// The system's codes for the failures tests bring about when creating a file: errno values on
// POSIX, CreateFileW's on Windows (which says "path not found" for both folder cases).
extern const int kNoFolderError;   // the folder is missing
extern const int kNotAFolderError; // a file stands where the folder should
extern const int kIsAFolderError;  // a folder stands where the file should

std::vector<uint8_t> readFile(const std::string &path);
std::string readText(const std::string &path); // the bytes of readFile as a string
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);

struct TinyOptions
{
    uint8_t formVersion = 61;
    int plugins = 2;
    int lightPlugins = 0;
    bool emptyTexts = false;
    uint32_t shotWidth = 2;
    uint32_t shotHeight = 1;
};

// A small save that holds every section: two global data entries in each table (the second
// of table 1 empty), three change forms (one compressed), two form ID entries, two visited
// worldspaces and two Unknown 3 entries; derived fields consistent.
TFOSFile tinySave(const TinyOptions &o = {});

// The bytes a Normal save of `f` writes (the model's derived fields are updated).
std::vector<uint8_t> saveBytes(TFOSFile &f);

// A change form with `data` stored as is; Length2 as given.
TChangeForm changeForm(uint8_t type, std::vector<uint8_t> data, uint32_t length2 = 0);

std::vector<uint8_t> pattern(size_t n, uint32_t seed = 1);       // incompressible
std::vector<uint8_t> compressible(size_t n, uint8_t fill = 'a'); // deflates well

// Payload builders: a 32-bit value as the file stores it (little-endian), parts joined in
// order, and one misc statistic's record (name, category, value).
std::vector<uint8_t> u32(uint32_t v);
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts);
std::vector<uint8_t> statRecord(const std::string &name, uint8_t category, uint32_t value);

} // namespace quillmark::test
