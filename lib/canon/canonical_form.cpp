/*
 * Holds the shared canonical-form records and colour arrays, and copies each coordinate's colour
 * onto its q-1 list columns; any later columns get the auxiliary colour, then the orientation
 * colour.
 */
#include "canon/canonical_form.hpp"

#include <cstdint>

namespace morvane {

canonical_form_rec canonical_form;
canonical_form_rec canonical_buffer;
Array<Integer, 0, lib_nmax> column_colour;
Array<Integer, 0, lib_nmax> incidence_colour;

void SpreadColumnColours(Integer n, Integer q) {
  const std::int64_t width = constants::IncidenceWidth(n, q);
  // Checked before any write, so a refused structure leaves incidence_colour untouched.
  if (n < 0 || q < 2 || width > lib_nmax) IndexOutOfRange(width, 0, lib_nmax);
  for (Integer t = 1; t <= n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) incidence_colour[(t - 1) * (q - 1) + c] = column_colour[t];
  const Integer listed = n * (q - 1);
  for (Integer j = listed + 1; j <= width; ++j)
    incidence_colour[j] = j <= 2 * listed ? kAuxiliaryColumnColour : kOrientationColumnColour;
}

}  // namespace morvane
