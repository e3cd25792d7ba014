#pragma once

#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexcore/hextext.h"

#include <sstream>
#include <string>
#include <vector>

namespace quillmark::test {

// Bytes from "10 21 32"; an empty text gives no bytes.
inline std::vector<uint8_t> bytesOf(const std::string &hex)
{
    std::vector<uint8_t> out;
    std::istringstream in(hex);
    std::string word;
    while (in >> word)
        out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    return out;
}

// "10 21 32", or "-" for an empty editor.
inline std::string hexOf(std::span<const uint8_t> bytes)
{
    return toHexList(bytes);
}

// A view of a fixed client size with an in-memory clipboard; counts notifications.
class FakeView : public THexViewHost
{
public:
    int width = 0;
    int height = 0;
    bool enabled = true;
    THexClipboardData clip;
    std::vector<TReplaceAction> answers; // prompt answers, used front to back
    bool hasPromptHandler = false;
    int prompts = 0;
    int changes = 0;

    int clientWidth() const override { return width; }
    int clientHeight() const override { return height; }
    bool acceptsCommands() const override { return enabled; }
    void setClipboard(const THexClipboardData &data) override { clip = data; }
    THexClipboardData clipboard() const override { return clip; }
    void dataChanged() override { ++changes; }
    std::optional<TReplaceAction> promptReplace(const std::string &, const std::string &) override
    {
        if (!hasPromptHandler)
            return std::nullopt;
        ++prompts;
        if (answers.empty())
            return eraYes;
        const TReplaceAction a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// An editor holding `hex`, in the given mode, caret and anchor at `caret`.
struct Editor
{
    FakeView view;
    THexEditorCore core{&view};

    explicit Editor(const std::string &hex = "", bool insertMode = false)
    {
        const auto b = bytesOf(hex);
        core.SetData(b.data(), static_cast<int32_t>(b.size()));
        if (insertMode)
            core.ExecuteCommand(ecInsertMode);
    }
    std::string data() const { return hexOf(core.GetData()); }
    void place(TEditPosition caret) { place(caret, caret); }
    void place(TEditPosition caret, TEditPosition anchor)
    {
        core.SetCaret(caret);
        core.SetAnchor(anchor);
    }
    void typeText(const std::string &text)
    {
        for (char c : text)
            core.typeCharacter(static_cast<unsigned char>(c));
    }
};

} // namespace quillmark::test
