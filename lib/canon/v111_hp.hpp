// Canonical form and automorphism group of a code's incidence structure.
//
// A classification caller fills incidence_matrix (rows, width, search_orbit_length and
// search_orbit_count) and incidence_colour (the wide colour of every column), numbers the
// point colours into colour_of_point with NumberPointColours (coordinate rows of a code over
// GF(q), q > 2, get a colour of their own), calls CanonicalSearch, BuildCanonicalMatrix and
// StoreHash, and looks the form up in the store.
#pragma once

#include "canon/canonical_form.hpp"
#include "canon/canonical_matrix.hpp"
#include "canon/classify.hpp"
#include "canon/refine.hpp"
#include "canon/search.hpp"
#include "canon/search_settings.hpp"
#include "canon/fold_readers.hpp"
#include "canon/store.hpp"
#include "field/tables.hpp"

namespace morvane {

// Module start-up (the default classification settings) and release.
void InitV111hp();
void DoneV111hp();

}  // namespace morvane
