// Weights, bases and code files: matrix files, systematic form and bases, information-set
// blocks, minimum distance and weight tests, weight distributions and spanning words.
#pragma once

#include "field/tables.hpp"
#include "weights/basis.hpp"
#include "weights/info_sets.hpp"
#include "weights/vector_list.hpp"
#include "weights/block_enum.hpp"
#include "weights/spanning.hpp"
#include "weights/matrix_files.hpp"

namespace morvane {

// Module start-up and release. The start-up of the tools program fills popcount16 from the
// bit-count table (InitTables runs first) and empties result_time_text.
void InitMinTup();
void DoneMinTup();

}  // namespace morvane
#include "weights/bitsliced_weights.hpp"
