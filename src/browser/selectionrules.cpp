/*
 * Maps a node's path and record kind to what the editor area should do. ChoosePage starts from
 * Edit, which names an edited node, or from Show, which leaves it unset, and adds the extra flags
 * where a kind needs them.
 */
#include "browser/selectionrules.h"

namespace quillmark {

namespace {

TPageChoice Edit(TEditorPage page, const TNodePath &edited)
{
    TPageChoice c;
    c.show = true;
    c.page = page;
    c.edited = edited;
    return c;
}

TPageChoice Show(TEditorPage page)
{
    TPageChoice c;
    c.show = true;
    c.page = page;
    return c;
}

} // namespace

TPageChoice ChoosePage(const TNodePath &path, const TMyRec &rec)
{
    switch (rec.Kind) {
    case nkLabel:
        // The label at level 0 opens the main page and the change forms section its own; other
        // labels return the default choice, with show false.
        if (path.level == 0)
            return Show(epMain);
        if (path.level == 1 && path.section() == secChangeForms)
            return Show(epForms);
        return {};
    case nkRawData:
    case nkFormData: {
        TPageChoice c = Edit(epData, path);
        c.loadBytes = true;
        return c;
    }
    case nkInteger:
    case nkHexInteger:
        return Edit(epInteger, path);
    case nkFloat:
        return Edit(epFloat, path);
    case nkString:
        return Edit(epString, path);
    case nkReadOnly:
    case nkCalculated:
        return Edit(epReadCalc, path);
    case nkFlags:
        return Edit(epFlags, path);
    case nkEntry: {
        const TPayloadList list = EntryPayloadList(path);
        if (list == TPayloadList::None)
            return {};
        // The edited node is the entry's gdData child, while `expand` concerns the selected entry
        // itself.
        TPageChoice c =
            Edit(list == TPayloadList::Statistics ? epGD01 : epGD04, path.child(gdData));
        c.expand = true;
        return c;
    }
    case nkScreenshot:
        return Show(epScreen);
    case nkPapyrus:
        // Shown, never edited: the script data changes only through its entry's Data.
        return Show(epPapyrus);
    }
    // A kind without a case above shows the area but names no page and no edited node.
    TPageChoice c;
    c.show = true;
    return c;
}

} // namespace quillmark
