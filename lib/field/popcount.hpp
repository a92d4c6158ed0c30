// Run-time choice of the population-count instruction, shared by every hot bit-counting loop.
// Such loops live in a kernels file compiled twice (popcount_variants.inc): for any processor
// (namespace generic) and, on x86 with GCC or Clang, with the instruction (namespace hw);
// the caller takes hw exactly when HardwarePopcount() holds.
#pragma once

namespace morvane {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MORVANE_HW_POPCOUNT_KERNELS 1
#else
#define MORVANE_HW_POPCOUNT_KERNELS 0
#endif

// True when the processor has the population-count instruction (checked once) and its
// kernels are allowed.
bool HardwarePopcount();
// Cleared by the tests to run the portable kernels on every processor.
extern bool hardware_popcount_allowed;

}  // namespace morvane

// The call `call` of a kernel in namespace hw when hardware is true, else in namespace
// generic (the only one where the build has no instruction kernels). Both variants of a
// kernel have the same signature, so the expression has the kernel's result type.
#if MORVANE_HW_POPCOUNT_KERNELS
#define MORVANE_POPCOUNT_DISPATCH(hardware, call) ((hardware) ? hw::call : generic::call)
#else
#define MORVANE_POPCOUNT_DISPATCH(hardware, call) (static_cast<void>(hardware), generic::call)
#endif
