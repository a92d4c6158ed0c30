// The canonical matrix of a searched incidence structure and the bucket hash of its form.
#pragma once

#include "canon/canonical_form.hpp"

namespace morvane {

// Fills canonical_form (all but ordinal) from incidence_matrix after CanonicalSearch: the
// columns in canonical order (the rows of incidence_matrix are left so), every row packed
// into 32-bit words and the rows sorted descending, the sizes, the group order modulo 65535
// (of the exact order) and the colour (incidence_colour) of the column at every canonical
// position.
void BuildCanonicalMatrix();

// Bucket 1..buckets-1 of a canonical form: the leaf invariant and the first word of every
// sorted row, in 64-bit arithmetic; 0 becomes 1.
Integer StoreHash(Integer leaf_invariant, const canonical_form_rec& form, Integer buckets);

// The steps every classification caller shares once incidence_matrix and incidence_colour
// hold a structure: NumberPointColours(coordinate_rows, first_coordinate_row),
// CanonicalSearch, BuildCanonicalMatrix; returns StoreHash of the form with the caller's
// bucket count (lib.store_buckets).
Integer CanonicalFormOfIncidence(Integer coordinate_rows, Integer buckets, Integer first_coordinate_row = 0);

// The same for the incidence structure of a code of length n over GF(q) as the spanning-word
// collections build it (with SpreadColumnColours(n, q) done): its coordinate rows (q > 2) and
// scalar-cycle rows (q >= 4) get their own colours.
Integer CanonicalFormOfCode(Integer n, Integer q, Integer buckets);

}  // namespace morvane
