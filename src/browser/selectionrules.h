#pragma once

// Which editor page a node opens and which structure edits it offers.

#include "browser/tmyrec.h"
#include "model/structure/nodetable.h"

#include <optional>

namespace quillmark {

// The pages of the editor area, in the order the page control holds them.
enum TEditorPage : int {
    epMain,
    epScreen,
    epData,
    epForms,
    epInteger,
    epReadCalc,
    epString,
    epFloat,
    epFlags,
    epGD01,
    epGD04,
    epPapyrus,
    // Pages of the whole save, which no node opens: the window shows them on request.
    epReport,
    epCompare,
    kEditorPageCount,
};

// Every page's object name (which tests and the window find it by) and caption, one row per
// id in id order.
struct TEditorPageRow
{
    TEditorPage id;
    const char *name;
    const char *caption;
};

inline constexpr TEditorPageRow kEditorPages[kEditorPageCount] = {
    {epMain, "tsMain", "Main"},          {epScreen, "tsScreen", "Screen"},
    {epData, "tsData", "Data"},          {epForms, "tsForms", "Forms"},
    {epInteger, "tsInteger", "Integer"}, {epReadCalc, "tsReadCalc", "ReadCalc"},
    {epString, "tsString", "String"},    {epFloat, "tsFloat", "Float"},
    {epFlags, "tsFlags", "Flags"},       {epGD01, "tsGD01", "GD01"},
    {epGD04, "tsGD04", "GD04"},          {epPapyrus, "tsPapyrus", "Papyrus"},
    {epReport, "tsReport", "Report"},    {epCompare, "tsCompare", "Compare"},
};

constexpr bool EditorPagesInIdOrder()
{
    for (int i = 0; i < kEditorPageCount; ++i)
        if (kEditorPages[i].id != i)
            return false;
    return true;
}
static_assert(EditorPagesInIdOrder(), "kEditorPages must hold one row per id, in id order");

struct TPageChoice
{
    bool show = false;                // the editor area is shown
    std::optional<TEditorPage> page;  // none: the active page stays as it is
    std::optional<TNodePath> edited;  // the node that becomes the edited node
    bool loadBytes = false;           // the edited node's bytes go to the hex editor first;
                                      // when that fails the area is hidden and nothing is edited
    bool expand = false;              // the selected entry is expanded (global-data lists)
};

TPageChoice ChoosePage(const TNodePath &path, const TMyRec &rec);

// The "Delete" and "Add" buttons for the tree's selected node follow DeleteAllowed and
// AddAllowed of model/structure/nodetable.h, beside the table of sections they depend on.

} // namespace quillmark
