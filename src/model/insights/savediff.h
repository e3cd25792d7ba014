#pragma once

// What differs between two saves, as one line per difference: the model of `quillmark-cli
// diff` and of any view that lists and selects them.

#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <string>
#include <vector>

namespace quillmark {

enum class TDiffKind {
    Summary,        // a header field, the form version or the program version
    Section,        // a section's content, not told field by field
    FormOnlyInA,    // a change form that B lacks
    FormOnlyInB,    // a change form that A lacks
    FormDiffers,    // a change form of both whose flags, version or inflated data differ
    Statistic,      // a misc statistic's value
    GlobalVariable, // a global variable's value
};

struct TSaveDifference
{
    TDiffKind Kind = TDiffKind::Section;
    // The section's name as SectionSizes gives it: "Header", "Change forms", ...
    std::string Section;
    // A header field's position among the header's fields (0 Version ... 12 Screenshot
    // height); the change form's position in each save's list; for a statistic or global variable
    // the position of its entry in global data table 1; for a differing global data table the first
    // position at which the tables differ. -1 where that save has none.
    int IndexA = -1;
    int IndexB = -1;
    // Statistic and GlobalVariable: the row in each save's parsed list; else -1.
    int RowA = -1;
    int RowB = -1;
    // The line as `quillmark-cli diff` prints it, the save's texts in their 8-bit bytes.
    std::string Text;
};

// The differences of b against a, one line each, in file order:
//   summary FIELD: OLD -> NEW            a header field, "Form version" or "Program version"
//   section NAME: A -> B bytes           any other section whose content differs, with the
//                                        section's bytes in each file
//   stat NAME (CATEGORY): OLD -> NEW     a misc statistic (entry 0 of global data table 1)
//   global FORMID: OLD -> NEW            a global variable (entry 3 of global data table 1)
//   form only in A: FORMID TYPE          change forms, A's in A's order, then those only in B
//   form differs: FORMID TYPE (WHAT)     in B's order; WHAT lists "flags OLD -> NEW",
//   form only in B: FORMID TYPE          "version OLD -> NEW", "data A -> B bytes"
// Only content counts: fields every writer recomputes (sizes, counts, offsets, lengths, the
// length-width bits of a change form's type, the ten named words of the file location table)
// never differ in themselves, and change forms are compared inflated, so a save written again
// in any save mode has no differences from the one it was read from. Change forms are matched
// by form ID and type; of several with the same pair, the n-th in A matches the n-th in B.
// A global data table whose only differences are values of statistics or global variables
// that both saves list alike gives value lines only; any other difference in it adds its
// section line. A compressed form that does not inflate is a difference, never a failure: its
// data part says so and gives the size the form claims.
// Progress is reported over A's change forms as a load reports it; when the callback asks to
// stop, the differences found so far are returned and *stopped (when given) is set to true.
std::vector<TSaveDifference> CompareSaves(const TFOSFile &a, const TFOSFile &b,
                                          const TProgressEvent &onProgress = {},
                                          bool *stopped = nullptr);

} // namespace quillmark
