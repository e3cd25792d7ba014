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
    // Pages of the whole save, which no node opens: the window shows them on request.
    epReport,
    epCompare,
    kEditorPageCount,
};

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
