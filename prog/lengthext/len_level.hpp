// One step of the length program's depth-first search: the last unprocessed code of the
// level file L "b" is taken, every incomplete row is searched for every permitted weight
// still alive for it, the candidates of the next row go to "b.res" and the count vectors of
// every row to the partial-solution files of the next level.
#pragma once

namespace morvane {

void ExtendLengthLevel();

}  // namespace morvane
