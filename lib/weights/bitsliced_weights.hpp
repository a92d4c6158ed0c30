// The tools program's fast weight routines: bit-sliced rows for GF(2), GF(3) and GF(4),
// the three-pass minimum distance, counts up to a weight and the folded weight distribution.
#pragma once

#include "weights/bitsliced.hpp"
#include "weights/folded_distribution.hpp"
#include "weights/min_distance3.hpp"
#include "weights/count_weights.hpp"
