#pragma once

// The 8-bit code page the save's texts are written in, one character per byte. The game
// writes them in the ANSI code page of the system it runs on, which the save does not record,
// so the user chooses: Windows-1250 (Central European), -1251 (Cyrillic) or -1252 (Western,
// the default). A byte a page leaves unassigned (all of them lie in 0x80-0x9F) stands for the
// C1 control of the same number, U+0080 + n, which no page assigns elsewhere; so on every page
// every byte has a character and every text survives a round trip byte for byte.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmark {

enum class TCodePage { Windows1250 = 1250, Windows1251 = 1251, Windows1252 = 1252 };

inline constexpr TCodePage kCodePages[] = {TCodePage::Windows1250, TCodePage::Windows1251,
                                           TCodePage::Windows1252};

// The page every conversion without a page of its own follows, for the whole process.
// Windows-1252 until set. Safe to read from any thread; set it while no conversion runs, or a
// text being converted may come out in two pages.
void SetCodePage(TCodePage page);
TCodePage CurrentCodePage();

// "Windows-1250" and so on.
const char *CodePageName(TCodePage page);
// "1250", "1251" or "1252"; none for anything else.
std::optional<TCodePage> ParseCodePage(std::string_view text);

// The character of a byte in the current page, and in a given one.
char32_t AnsiCharOf(uint8_t byte);
char32_t CodePageChar(TCodePage page, uint8_t byte);
// The byte of a character in the current page, and in a given one; -1 when the page has no
// byte for it. Not overloads, so that either can be passed as a function.
int AnsiByteOf(char32_t ch);
int CodePageByte(TCodePage page, char32_t ch);

} // namespace quillmark
