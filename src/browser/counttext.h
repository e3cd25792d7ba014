#pragma once

// Counts as the window writes them: the thousands grouped as the user's locale groups them
// ("1,234,567"), in its own texts and in the model's messages it shows alike.

#include "model/text/numbertext.h"

#include <QString>

#include <cstdint>

namespace quillmark {

// "1,234,567".
QString CountNumber(uint64_t n);
// "1 change form", "1,234 change forms": `n` with the word that fits it.
QString CountText(uint64_t n, const char *one, const char *many);
// For the model's messages: writes a count as CountNumber does, in UTF-8.
TNumberText WindowNumbers();

} // namespace quillmark
