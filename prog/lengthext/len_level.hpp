// One step of the length program's depth-first search: the last unprocessed code of the
// level file L "b" is taken, every incomplete row is searched for every permitted weight
// still alive for it, the candidates of the next row go to "b.res" and the count vectors of
// every row to the partial-solution files of the next level.
#pragma once

namespace morvane {

void ExtendLengthLevel();

// A start matrix of one row (k' = 1) is already the whole code: nothing is searched. "b.res"
// receives it as the one candidate of the last level when its word meets the run's weights
// (and self-orthogonality, self-complementarity), and is left empty otherwise.
void PassCompleteStartCode();

}  // namespace morvane
