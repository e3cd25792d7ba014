#pragma once

#include "controls/hexcore/hextypes.h"

#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// The clipboard's contents as the editor sees them.
struct THexClipboardData
{
    bool hasBinary = false;     // the private "Any binary data" format
    std::vector<uint8_t> binary;
    bool hasText = false;       // plain text
    std::u16string text;
    bool hasOther = false;      // neither of the two: the bytes of the first format offered
    std::vector<uint8_t> other;

    bool isEmpty() const { return !hasBinary && !hasText && !hasOther; }
};

// What the editor core needs from the window that shows it: pixel sizes it cannot know, the
// clipboard, the replace prompt, and notifications. The defaults describe a view of no size
// with an empty clipboard, which is what a headless core (scripts, tests) runs against.
class THexViewHost
{
public:
    virtual ~THexViewHost() = default;

    // Client area in pixels.
    virtual int clientWidth() const { return 0; }
    virtual int clientHeight() const { return 0; }
    // False while the window is disabled or hidden: every command is then refused.
    virtual bool acceptsCommands() const { return true; }

    virtual void setClipboard(const THexClipboardData &data) { (void)data; }
    virtual THexClipboardData clipboard() const { return {}; }

    // Asked before each replacement when soPromptReplace is set; no value means nobody
    // listens, which counts as "yes".
    virtual std::optional<TReplaceAction> promptReplace(const std::string &findText,
                                                        const std::string &replaceText)
    {
        (void)findText;
        (void)replaceText;
        return std::nullopt;
    }

    // The bytes are about to change, or were changed by an undo or redo step, or replaced.
    virtual void dataChanged() {}
    // Something to be painted again (selection, bytes, caret, scroll position).
    virtual void invalidate() {}
    // Totals, scroll position or range changed: scroll bars and caret must follow.
    virtual void layoutChanged() {}
    // The caret or anchor moved.
    virtual void caretMoved() {}
    // Insert or overwrite mode changed: the caret's shape follows.
    virtual void modeChanged() {}
};

} // namespace quillmark
