/*
 * Decides at run time whether this processor may use the hardware population-count kernels.
 */
#include "field/popcount.hpp"

namespace morvane {

bool hardware_popcount_allowed = true;

bool HardwarePopcount() {
#if MORVANE_HW_POPCOUNT_KERNELS
  // The processor is probed once, on the first call; the tests' flag is read on every call.
  static const bool has_popcount = __builtin_cpu_supports("popcnt");
  return has_popcount && hardware_popcount_allowed;
#else
  return false;
#endif
}

}  // namespace morvane
