/*
 * Renames plugins in small made-up saves and checks the result at three levels: the returned
 * status and refusal text, the lists in memory, and the bytes written to disk. The first test
 * compares a renamed save with an untouched twin, walking the file from the plugin info's size
 * field to its end, then loads it again. The second runs the refused names and shows that the
 * lists stay as they were. Both start from a fresh save for each case, since RenamePlugin edits
 * the save it is given.
 */
#include "model/edits/pluginrename.h"
#include "model/save/fosio.h"
#include "model/text/vocabulary.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace quillmark {
namespace {

// Regular plugins Plugin0.esm to Plugin2.esm, light plugins Light0.esl and Light1.esl.
TFOSFile ListsSave()
{
    // Form version 68 is needed here: the light plugin list that two of the tested names live in
    // does not exist in a version 61 save.
    return test::tinySave({.formVersion = 68, .plugins = 3, .lightPlugins = 2});
}

// Gives the offset of the first match. The callers subtract from it straight away, so the text
// they pass must occur in the bytes.
size_t Find(const std::vector<uint8_t> &bytes, const std::string &text)
{
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

// Goes through memcpy because the offsets are seldom multiples of four. Four bytes must follow the
// offset.
uint32_t U32At(const std::vector<uint8_t> &bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Takes the half-open range from "from" up to but not including "to", so neighbouring slices meet
// without overlap.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t from, size_t to)
{
    return {bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(to)};
}

TEST(RenamePlugin, SavedFileMovesOnlyTheNameAndTheSizesAfterIt)
{
    // The typed name may carry blanks around it; the stored one is what must end up in the list
    // and in the result's Name.
    struct Case
    {
        const char *oldName;
        const char *typed;
        const char *stored;
        TOwner plugin;
    };
    // The three cases cover a longer, a shorter and an equally long name: 11 to 22 bytes moves the
    // rest by +11, 10 to 5 by -5, and the last by 0.
    const Case cases[] = {
        {"Plugin1.esm",
         " Renamed-and-longer.esp\t",
         "Renamed-and-longer.esp",
         {TOwnerKind::Plugin, 1}},
        {"Light1.esl", "L.esl", "L.esl", {TOwnerKind::LightPlugin, 1}},
        // The element itself may take another case of its name.
        {"Plugin2.esm", "PLUGIN2.ESM", "PLUGIN2.ESM", {TOwnerKind::Plugin, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oldName);
        TFOSFile original = ListsSave();
        const std::vector<uint8_t> before = test::saveBytes(original);

        TFOSFile renamed = ListsSave();
        const TRenameResult r = RenamePlugin(renamed, c.oldName, c.typed);
        EXPECT_EQ(r.Status, TRenameStatus::Renamed);
        EXPECT_EQ(r.Plugin, c.plugin);
        EXPECT_EQ(r.Name, c.stored);
        EXPECT_EQ(RenameRefusalText(r, c.oldName, c.typed), "");
        // The same save as the String page's edit of that element writes.
        TFOSFile typed = ListsSave();
        // The owner's kind chooses the list, because a plugin and a light plugin can have the same
        // index.
        auto &list = c.plugin.Kind == TOwnerKind::Plugin ? typed.PluginInfo.Plugins
                                                         : typed.PluginInfo.LightPlugins;
        list[c.plugin.Index] = StrToWString(c.stored);
        const std::vector<uint8_t> after = test::saveBytes(renamed);
        EXPECT_EQ(after, test::saveBytes(typed));

        // Byte for byte: the plugin info's size before the first name, the name, and the six
        // section offsets of the file location table move by the change in length; the rest
        // is the same.
        const auto delta = int64_t(std::strlen(c.stored)) - int64_t(std::strlen(c.oldName));
        // Steps back from the first name's text over its two-byte length, one more byte, and the
        // four bytes of the size field itself.
        const size_t sizeField = Find(before, "Plugin0.esm") - 2 - 1 - 4;
        const uint32_t infoSize = U32At(before, sizeField);
        EXPECT_EQ(U32At(after, sizeField), uint32_t(infoSize + delta));
        // Points at the two-byte length in front of the name, so that the checks below cover the
        // length as well as the text.
        const size_t name = Find(before, c.oldName) - 2;
        ASSERT_EQ(after.size(), size_t(int64_t(before.size()) + delta));
        EXPECT_EQ(Slice(after, 0, sizeField), Slice(before, 0, sizeField));
        EXPECT_EQ(Slice(after, sizeField + 4, name), Slice(before, sizeField + 4, name));
        EXPECT_EQ(after[name] | after[name + 1] << 8, int(std::strlen(c.stored)));
        EXPECT_EQ(Slice(after, name + 2, name + 2 + std::strlen(c.stored)),
                  std::vector<uint8_t>(c.stored, c.stored + std::strlen(c.stored)));
        // The stored size counts the bytes after its own field, so the file location table starts
        // right behind them.
        const size_t table = sizeField + 4 + infoSize;
        EXPECT_EQ(Slice(after, name + 2 + std::strlen(c.stored), size_t(int64_t(table) + delta)),
                  Slice(before, name + 2 + std::strlen(c.oldName), table));
        // Words 0 to 5 are offsets and move with the name's length; words 6 to 24 must keep their
        // values, as a rename adds or drops no entry.
        for (size_t w = 0; w < 25; ++w) {
            SCOPED_TRACE(w);
            const uint32_t was = U32At(before, table + 4 * w);
            EXPECT_EQ(U32At(after, size_t(int64_t(table) + delta) + 4 * w),
                      w < 6 ? uint32_t(was + delta) : was);
        }
        EXPECT_EQ(Slice(after, size_t(int64_t(table) + delta) + 100, after.size()),
                  Slice(before, table + 100, before.size()));

        // And it loads with the new name in the old one's place.
        test::TempDir dir;
        test::writeFile(dir.file("renamed.fos"), after);
        TFOSFile loaded;
        ASSERT_EQ(LoadFOSFile(loaded, dir.file("renamed.fos")), 0);
        EXPECT_EQ(loaded.PluginInfo.Plugins, typed.PluginInfo.Plugins);
        EXPECT_EQ(loaded.PluginInfo.LightPlugins, typed.PluginInfo.LightPlugins);
        EXPECT_EQ(FindPlugin(loaded, c.stored), c.plugin);
    }
}

TEST(RenamePlugin, RefusalsChangeNothing)
{
    // Sits exactly on the limit of 65535 bytes. One more letter below makes 65536, which must be
    // refused.
    const std::string longest(wstring::kMaxLength, 'a');
    struct Case
    {
        const char *what;
        std::string oldName;
        std::string newName;
        TRenameStatus status;
        // For a taken name this is the plugin that already has it, not the one being renamed; for
        // an unknown old name it stays at its default.
        TOwner plugin;
        std::string text;
    };
    const Case cases[] = {
        {"no such plugin",
         "Missing.esp",
         "New.esp",
         TRenameStatus::NotFound,
         {},
         "Missing.esp is not in the plugin lists"},
        {"the old name is matched byte for byte",
         "plugin1.esm",
         "New.esp",
         TRenameStatus::NotFound,
         {},
         "plugin1.esm is not in the plugin lists"},
        {"blank",
         "Plugin1.esm",
         " \t\r\n",
         TRenameStatus::Empty,
         {TOwnerKind::Plugin, 1},
         "A plugin's name cannot be empty"},
        {"too long",
         "Plugin1.esm",
         longest + "b",
         TRenameStatus::TooLong,
         {TOwnerKind::Plugin, 1},
         "The name is 65536 bytes long: a plugin's name holds at most 65535"},
        {"the same name",
         "Plugin1.esm",
         "Plugin1.esm ",
         TRenameStatus::Unchanged,
         {TOwnerKind::Plugin, 1},
         ""},
        {"a regular plugin's name in another case",
         "Plugin1.esm",
         "PLUGIN0.esm",
         TRenameStatus::Taken,
         {TOwnerKind::Plugin, 0},
         "Plugin0.esm already exists on plugins list"},
        {"a light plugin's name",
         "Plugin1.esm",
         "light1.ESL",
         TRenameStatus::Taken,
         {TOwnerKind::LightPlugin, 1},
         "Light1.esl already exists on light plugins list"},
        {"a light plugin taking a regular one's name",
         "Light0.esl",
         "Plugin2.esm",
         TRenameStatus::Taken,
         {TOwnerKind::Plugin, 2},
         "Plugin2.esm already exists on plugins list"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFOSFile f = ListsSave();
        // Copied before the call, as the refused rename works on the save itself.
        const TPluginInfo lists = f.PluginInfo;
        const TRenameResult r = RenamePlugin(f, c.oldName, c.newName);
        EXPECT_EQ(r.Status, c.status);
        EXPECT_EQ(r.Plugin, c.plugin);
        EXPECT_EQ(RenameRefusalText(r, c.oldName, c.newName), c.text);
        EXPECT_EQ(f.PluginInfo.Plugins, lists.Plugins);
        EXPECT_EQ(f.PluginInfo.LightPlugins, lists.LightPlugins);
    }

    // The longest name a text holds is taken.
    TFOSFile f = ListsSave();
    // The limit is inclusive: 65535 bytes pass where 65536 were refused.
    EXPECT_EQ(RenamePlugin(f, "Plugin1.esm", longest).Status, TRenameStatus::Renamed);
    EXPECT_EQ(f.PluginInfo.Plugins[1].Data(), longest);
}

} // namespace
} // namespace quillmark
