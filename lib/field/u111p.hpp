// Arithmetic of GF(q) as byte tables, for q in 2, 3, 4, 5, 7, 9, 11, 13 and 16.
// Elements are bytes 0..q-1: residues for prime q; for q = 4, 9, 16 the coefficients of a
// polynomial over the prime field, constant term least significant.
#pragma once

#include "field/runtime.hpp"

namespace morvane {

extern Byte gf_add[16][16];  // a + b
extern Byte gf_neg[16];      // -a
extern Byte gf_mul[16][16];  // a * b
extern Byte gf_inv[16];      // a^-1 for a = 1..q-1 (entry 0 unused)

// Fills every entry of the four tables whose indices are below q. Entries at q..15 keep what
// an earlier call left there. Any q that is not a supported field size changes nothing.
void SetFieldTables(const Integer& q);

}  // namespace morvane
