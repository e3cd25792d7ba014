// Find and replace of byte strings.
#include "controls/hexcore/hexeditorcore.h"
#include "controls/hexcore/hextext.h"

#include <algorithm>
#include <cstring>

namespace quillmark {

namespace {

// Folds ASCII letters only; bytes from 0x80 up compare as they are.
uint8_t upper(uint8_t c)
{
    return (c >= 'a' && c <= 'z') ? uint8_t(c - 'a' + 'A') : c;
}

// Does no bounds check: the caller must ensure that pos + find.size() is within the data.
bool matchesAt(std::span<const uint8_t> data, int32_t pos, const std::string &find, bool exact)
{
    const auto *f = reinterpret_cast<const uint8_t *>(find.data());
    if (exact)
        return std::memcmp(data.data() + pos, f, find.size()) == 0;
    for (size_t i = 0; i < find.size(); ++i)
        if (upper(data[size_t(pos) + i]) != upper(f[i]))
            return false;
    return true;
}

} // namespace

// Returns false only for a null request; other outcomes are reported in Status. The request is
// rewritten so that passing it again continues the search: the range and converted texts are
// stored in it, and soNewSearch is cleared after a completed scan.
bool THexEditorCore::find(TSearchRequest *request, bool replace)
{
    if (!request)
        return false;
    TSearchRequest &r = *request;
    r.Status = SearchFound;
    const bool newSearch = r.Options.has(soNewSearch);
    const bool inRange = r.Options.has(soInRange);
    if (inRange) {
        if (newSearch) {
            // The selection is saved as the range now, because each match replaces the selection.
            r.StartPos = SelStart().Pos;
            r.EndPos = SelEnd().Pos;
        } else {
            r.StartPos = std::clamp(r.StartPos, 0, Size());
            r.EndPos = std::clamp(r.EndPos, 0, Size());
        }
    }
    // soBinaryText marks texts already converted by an earlier call, so a new search drops it.
    if (newSearch)
        r.Options.exclude(soBinaryText);
    if (r.Options.has(soHexText)) {
        const auto findBytes = packHexText(r.FindText);
        if (!findBytes) {
            r.Status = SearchFindTextNotHex;
            return true;
        }
        std::optional<std::string> replaceBytes;
        if (replace) {
            // An empty replacement means deletion and is valid, though packHexText rejects empty
            // text. Both texts are checked before either is rewritten, so a failure leaves them as
            // given.
            replaceBytes = r.ReplaceText.empty() ? std::string() : packHexText(r.ReplaceText);
            if (!replaceBytes) {
                r.Status = SearchReplaceTextNotHex;
                return true;
            }
            r.ReplaceText = *replaceBytes;
        }
        r.FindText = *findBytes;
        // Swapping the flags keeps a repeated call from packing the bytes a second time.
        r.Options.exclude(soHexText).include(soBinaryText);
    }

    const int32_t length = static_cast<int32_t>(std::min<size_t>(r.FindText.size(), INT32_MAX));
    const bool exact = r.Options.has(soMatchCase) || r.Options.has(soBinaryText);
    const bool backward = r.Options.has(soBackward);
    const bool fromEdge = newSearch && r.Options.has(soFromEdge);
    // A match found "in range" lies wholly inside StartPos … EndPos.
    int32_t first = 0;
    int32_t bound = 0; // last start position forward, lowest one backward
    if (!backward) {
        // A repeat starts after the selected previous match.
        first = fromEdge ? 0 : SelEnd().Pos;
        bound = Size();
        if (inRange) {
            // For a range of 10 to 20 and 4 bytes to find, the last possible start is 16.
            bound = r.EndPos - length;
            if (newSearch)
                first = r.StartPos;
        }
        bound = std::min(bound, Size() - length);
    } else {
        first = fromEdge ? Size() : SelStart().Pos - 1;
        if (inRange) {
            bound = r.StartPos;
            if (newSearch)
                first = r.EndPos;
            first = std::min(first, r.EndPos - length);
        }
        first = std::min(first, Size() - length);
    }
    bool found = false;
    // Empty search text would match everywhere, so it counts as not found.
    const bool empty = length == 0 || (!backward ? first > bound : first < bound);
    if (!empty) {
        const int step = backward ? -1 : 1;
        int32_t p = std::clamp(first, 0, std::max(0, Size() - 1));
        while (backward ? p >= bound : p <= bound) {
            // Size() is read afresh because replacements change it; matchesAt relies on this
            // check.
            if (p + length > Size())
                break;
            if (!matchesAt(GetData(), p, r.FindText, exact)) {
                p += step;
                continue;
            }
            found = true;
            m_anchor = {p, 0};
            m_caret = {p + length, 0};
            if (!replace)
                break;
            // Without a prompt, or when the prompt returns no answer, the match is replaced.
            TReplaceAction action = eraYes;
            if (r.Options.has(soPromptReplace)) {
                normalizeBoth();
                if (!caretInsideView())
                    scrollCaretIntoView();
                view().caretMoved();
                view().invalidate();
                action = view().promptReplace(r.FindText, r.ReplaceText).value_or(eraYes);
            }
            if (action == eraCancel)
                break;
            // After eraNo the scan moves a single byte, so an overlapping match can still be
            // offered.
            int32_t next = p + step;
            if (action == eraYes || action == eraAll) {
                if (r.ReplaceText.empty())
                    deleteSelection();
                else
                    insertRawBytes(r.ReplaceText);
                const int32_t replaced = static_cast<int32_t>(r.ReplaceText.size());
                m_caret = {p + replaced, 0};
                recordCaret(true);
                if (action == eraAll)
                    r.Options.include(soReplaceAll);
                // The scan goes on after the replacement, never into it, and the far end
                // moves with the bytes it stands for.
                if (!backward) {
                    next = p + replaced;
                    // Replacing 2 bytes with 3 in 10 bytes of data moves the last start from 8 to
                    // 9, which is the new size 11 minus 2.
                    bound += replaced - length;
                } else {
                    // The next candidate must end at or before p to stay clear of the replacement;
                    // the lower bound does not move.
                    next = p - length;
                }
            }
            if (!r.Options.has(soReplaceAll))
                break;
            p = next;
        }
    }
    // One match is enough: a replace-all that then runs out of matches, or a cancelled prompt,
    // still reports SearchFound.
    if (found) {
        normalizeBoth();
        if (!caretInsideView())
            scrollCaretIntoView();
        view().caretMoved();
    } else {
        r.Status = SearchNotFound;
    }
    r.Options.exclude(soNewSearch);
    return true;
}

} // namespace quillmark
