#include "canon/canonical_form.hpp"

#include <cstdint>

namespace morvane {

canonical_form_rec canonical_form;
canonical_form_rec canonical_buffer;
Array<Integer, 0, lib_nmax> column_colour;
Array<Integer, 0, lib_nmax> incidence_colour;

void SpreadColumnColours(Integer n, Integer q) {
  const std::int64_t width = std::int64_t{n} * (q - 1);
  if (n < 0 || q < 2 || width > lib_nmax) IndexOutOfRange(width, 0, lib_nmax);
  for (Integer t = 1; t <= n; ++t)
    for (Integer c = 1; c <= q - 1; ++c) incidence_colour[(t - 1) * (q - 1) + c] = column_colour[t];
}

}  // namespace morvane
