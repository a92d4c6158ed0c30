/*
 * Start-up fills a 16-bit popcount table from the bit-count table shifted by one; release frees
 * the blocks, transforms and scratch text.
 */
#include "weights/min_tup.hpp"

namespace morvane {

void InitMinTup() {
#if MORVANE_PROGRAM_TOOLS
  popcount16[0] = 0;
  for (Integer v = 1; v <= 65535; ++v) popcount16[v] = popcount_table[v - 1];
  result_time_text.clear();
#endif
}

void DoneMinTup() {
  info_blocks.Release();
  block_transforms.Release();
  basis_work.comment.clear();
#if MORVANE_PROGRAM_TOOLS
  result_time_text.clear();
#endif
}

}  // namespace morvane
