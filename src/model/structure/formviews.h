#pragma once

// The order of the change-forms list.

#include "model/text/csvrows.h"

#include <vector>

namespace quillmark {

// Sorts rows[first..last] (both inclusive) in place by the key of list column `column` (0 to
// 9): Index, form ID, change flags (columns 2 and 3), type number (4 and 5: Type & 63 as the
// list shows it, never the name's text), version, length, uncompressed length, and the owning
// plugin's text by its OwnerRank (rows from one MakeFormViews). The order of rows
// with equal keys is that of one particular quicksort and shows in the exported list, so it is
// fixed here; it is not the stable order. A range outside the rows or an unknown column leaves the
// rows as they are.
void SortFormViews(std::vector<TFormView> &rows, int first, int last, int column, bool ascending);

} // namespace quillmark
