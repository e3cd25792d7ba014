#pragma once

#include "controls/hexcore/hextypes.h"

#include <Qt>

#include <vector>

namespace quillmark {

// One key binding: the command, the key (a Qt::Key) and the exact shift state (only Shift,
// Alt and Control count).
struct TEditKeyBinding
{
    TEditCommand Command;
    int Key;
    Qt::KeyboardModifiers Shift;

    friend bool operator==(const TEditKeyBinding &, const TEditKeyBinding &) = default;
};
using TEditKeyMapping = std::vector<TEditKeyBinding>;

// The table a new editor starts with (51 bindings, first match wins).
TEditKeyMapping defaultKeyMapping();

// The modifiers a binding compares: Shift, Alt and Control.
Qt::KeyboardModifiers bindingModifiers(Qt::KeyboardModifiers modifiers);

// The first binding of `key` with exactly `modifiers`, or nullptr. The keypad's Enter counts
// as Return.
const TEditKeyBinding *findKeyBinding(const TEditKeyMapping &mapping, int key,
                                      Qt::KeyboardModifiers modifiers);

} // namespace quillmark
