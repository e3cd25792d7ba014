/*
 * Supplies the default table of keyboard shortcuts and the search that turns a key press into one
 * of its entries. findKeyBinding walks a table from the front and compares the key and the reduced
 * modifiers, so a caller can pass the default table or one it has altered. Both the pressed
 * modifiers and the stored ones go through bindingModifiers, which keeps the two sides comparable.
 */
#include "controls/hexkeymapping.h"

namespace quillmark {

TEditKeyMapping defaultKeyMapping()
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // A command may have several keys, as ecUndo has Ctrl+Z and Alt+Backspace. Each pair of key
    // and modifiers occurs once here, so the order decides nothing until someone adds a duplicate;
    // the earlier entry then wins.
    return {
        {ecLeft, Qt::Key_Left, none},
        {ecRight, Qt::Key_Right, none},
        {ecRight, Qt::Key_Return, none},
        {ecUp, Qt::Key_Up, none},
        {ecDown, Qt::Key_Down, none},
        {ecLineStart, Qt::Key_Home, none},
        {ecLineEnd, Qt::Key_End, none},
        {ecPageUp, Qt::Key_PageUp, none},
        {ecPageDown, Qt::Key_PageDown, none},
        {ecPageLeft, Qt::Key_Left, ctrl | alt},
        {ecPageRight, Qt::Key_Right, ctrl | alt},
        {ecPageTop, Qt::Key_PageUp, ctrl},
        {ecPageBottom, Qt::Key_PageDown, ctrl},
        {ecDataStart, Qt::Key_Home, ctrl},
        {ecDataEnd, Qt::Key_End, ctrl},
        {ecSelLeft, Qt::Key_Left, shift},
        {ecSelRight, Qt::Key_Right, shift},
        {ecSelUp, Qt::Key_Up, shift},
        {ecSelDown, Qt::Key_Down, shift},
        {ecSelLineStart, Qt::Key_Home, shift},
        {ecSelLineEnd, Qt::Key_End, shift},
        {ecSelPageUp, Qt::Key_PageUp, shift},
        {ecSelPageDown, Qt::Key_PageDown, shift},
        {ecSelPageLeft, Qt::Key_Left, ctrl | alt | shift},
        {ecSelPageRight, Qt::Key_Right, ctrl | alt | shift},
        {ecSelPageTop, Qt::Key_PageUp, ctrl | shift},
        {ecSelPageBottom, Qt::Key_PageDown, ctrl | shift},
        {ecSelDataStart, Qt::Key_Home, ctrl | shift},
        {ecSelDataEnd, Qt::Key_End, ctrl | shift},
        {ecScrollUp, Qt::Key_Up, ctrl},
        {ecScrollDown, Qt::Key_Down, ctrl},
        {ecScrollLeft, Qt::Key_Left, ctrl},
        {ecScrollRight, Qt::Key_Right, ctrl},
        {ecScrollToCaret, Qt::Key_Return, ctrl},
        {ecUndo, Qt::Key_Z, ctrl},
        {ecUndo, Qt::Key_Backspace, alt},
        {ecRedo, Qt::Key_Z, ctrl | shift},
        {ecRedo, Qt::Key_Backspace, alt | shift},
        {ecCopy, Qt::Key_C, ctrl},
        {ecCopy, Qt::Key_Insert, ctrl},
        {ecCut, Qt::Key_X, ctrl},
        {ecCut, Qt::Key_Delete, shift},
        {ecPaste, Qt::Key_V, ctrl},
        {ecPaste, Qt::Key_Insert, shift},
        {ecDeleteLeft, Qt::Key_Backspace, none},
        {ecDeleteLeft, Qt::Key_Backspace, shift},
        {ecDeleteRight, Qt::Key_Delete, none},
        {ecDeleteToLineEnd, Qt::Key_Y, ctrl | shift},
        {ecDeleteLine, Qt::Key_Y, ctrl},
        {ecSelectAll, Qt::Key_A, ctrl},
        {ecToggleMode, Qt::Key_Insert, none},
    };
}

Qt::KeyboardModifiers bindingModifiers(Qt::KeyboardModifiers modifiers)
{
    // Qt also reports flags such as KeypadModifier and MetaModifier. Left in, they would make the
    // exact comparison fail for a keypad key; with them dropped, Ctrl+Meta+C finds the binding for
    // Ctrl+C.
    return modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

const TEditKeyBinding *findKeyBinding(const TEditKeyMapping &mapping, int key,
                                      Qt::KeyboardModifiers modifiers)
{
    // Only the pressed key is converted, so a binding has to be stored with Key_Return; one stored
    // with Key_Enter is not found.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    modifiers = bindingModifiers(modifiers);
    // Modifiers must be equal, not merely included: Ctrl+Shift+Z does not match a Ctrl+Z entry.
    // The returned pointer refers into the mapping and is valid only while that vector lives and
    // is not changed.
    for (const TEditKeyBinding &b : mapping)
        if (b.Key == key && bindingModifiers(b.Shift) == modifiers)
            return &b;
    return nullptr;
}

} // namespace quillmark
