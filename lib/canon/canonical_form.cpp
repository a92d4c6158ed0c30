#include "canon/canonical_form.hpp"

namespace morvane {

canonical_form_rec canonical_form;
canonical_form_rec canonical_buffer;
Array<Integer, 0, lib_nmax> column_colour;
Array<Integer, 0, lib_nmax> incidence_colour;

}  // namespace morvane
