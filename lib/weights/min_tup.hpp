// Weights, bases and code files: matrix files, systematic form and bases, information-set
// blocks, minimum distance and weight tests, weight distributions and spanning words.
#pragma once

#include "field/tables.hpp"

namespace morvane {

// Module start-up and release.
void InitMinTup();
void DoneMinTup();

}  // namespace morvane
#include "weights/bitsliced_weights.hpp"
