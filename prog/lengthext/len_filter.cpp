#include "lengthext/len_filter.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "build_config.hpp"
#include "canon/v111_hp.hpp"
#include "dimext/console_helpers.hpp"
#include "lengthext/extl.hpp"
#include "weights/dual_code.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

namespace {

void CheckWritten(const std::ostream& f, const std::string& name) {
  if (!f) RunTimeError(kDiskWriteError, "Disk write error", name);
}


// Column caps below the last dimension take effect when some dimension 2..k' - 1 allows
// fewer equal added columns than there are added columns. (The cap of dimension k' bounds
// the columns over all rows, which any equivalence keeps.)
bool CapsRestrictTheSearch() {
  for (Integer d = 2; d < out_k; ++d)
    if (max_multiplicity[d] < out_n - in_n) return true;
  return false;
}

// The folded code replaced by its basis; every basis row beyond the completed rows gets a
// column of its own (1 in that row, 0 elsewhere, colour 0).
// With column caps, the step on r completed rows bounds the added columns equal over rows
// 1..r and any one later row: the bounds depend on the rows themselves, not only on the code
// they span, and an equivalence that mixes the rows does not keep them. A partial code then
// marks every basis row with a column of a colour of its own, so that two partial codes are
// joined only when a column map carries each row onto the same row of the other.
void ReduceFoldedCode() {
  ExtractBasis(folded_code, basis_code);
  const Integer b = basis_code.k;
  const Integer n = folded_code.n;
  for (Integer r = 1; r <= b; ++r)
    for (Integer t = 1; t <= n; ++t) folded_code.rows[r][t] = basis_code.rows[r][t];
  folded_code.k = b;
  folded_code.comment = basis_code.comment;
  folded_code.q = basis_code.q;
  folded_code.store_words = basis_code.store_words;
  folded_code.code_ok = basis_code.code_ok;
  const bool ordered_rows = CapsRestrictTheSearch();
  const Integer r0 = ordered_rows ? 0 : completed_rows;
  if (b <= completed_rows) return;
  const Integer extra = b - r0;
  if (n + extra > lib_nmax - 1) RunTimeError(kRangeCheckError, "Range check error", "marked basis rows");
  for (Integer i = 1; i <= extra; ++i) {
    for (Integer r = 0; r <= b; ++r) folded_code.rows[r][n + i] = 0;
    folded_code.rows[r0 + i][n + i] = 1;
    column_colour[n + i] = ordered_rows ? lib_nmax + 100 + i : 0;
  }
  folded_code.n = n + extra;
}

// Codes of a run whose caps restrict the search, over GF(q) with q > 2.
// The caps count, for every dimension d and row i >= d, the added columns that are equal over
// rows 1..d-1 and row i. Scaling a row keeps which added columns are equal over any set of
// rows; scaling a single column does not. Two partial codes are one here when a map of the
// following kind carries the completed rows of one onto those of the other, the rest of the
// start matrix staying as it is:
// - a permutation of the added columns;
// - a nonzero scalar per row: rows that share a nonzero input column take one scalar (those
//   columns are scaled back by its inverse), rows with no input entry take any; with
//   self-orthogonality a scalar of rows with input entries squares to 1, so that inner
//   products are kept;
// - where no input row or column holds two nonzero entries (the trivial start), a permutation
//   of the completed rows within the runs of rows that the caps treat alike, the input columns
//   following their rows: a dimension d whose cap is below the number of added columns and
//   below the caps of all dimensions before it starts a run at row d (the cap of a dimension
//   is implied by any cap not above it of a dimension before), unless the completed rows
//   1..d - 1 settle it already; rows 2..d - 1 of the first such d form a run, row 1 stays;
// - otherwise (input rows tied by shared input columns) a permutation of the completed rows
//   within those runs with row scalars that the input part allows: the input part so mapped
//   is the input part again up to a permutation and scaling of the input columns (scalars
//   squaring to 1 with self-orthogonality). These maps are found once per input part.
// Such a map carries every filling of the remaining rows of one code onto a filling of the
// other with the same caps counts, an equivalent code and (the last added column kept in place
// where it must hold 0) the same restrictions, so the one code finds every class the other
// would. A complete code needs none of the caps: any permutation of its rows that the input
// part allows and any scaling of its added columns may join in as well (its form takes every
// row as one run), and two complete codes with one form are equivalent, so only the first of
// them needs a canonical form (such a form is built from the first least choice alone).
//
// The form: rows and scalars are chosen position by position so that the sorted columns over
// positions 1..i are least for i = 1, 2, ..., keeping every choice that ties (an added column
// of a complete code is scaled so that its first nonzero entry is 1); the form is the number
// of completed rows, the sorted added columns, each a number of 3 bits per row (row 1
// highest), the caps settled (dimensions as bits, in the colour of column 1), and the input
// part. A code with more than kMaxChoices ties gets no form and is left unjoined, which costs
// only time.
class ScaledForm {
 public:
  // The form of full_code into canonical_form and its store hash; false when the code is left
  // without one.
  // with_input_maps: the row maps that the input part allows join in (runs whose caps restrict
  // the search).
  bool Build(Integer buckets, Integer& hash, bool with_input_maps) {
    const Integer k = full_code.k;
    const Integer r = completed_rows;
    complete_ = r == k;
    completed_ = r;
    width_ = out_n - in_n;
    if (full_code.n > lib_nmax || width_ > full_code.n || k > kRowsMax || r > k || 3 * k > lib_rows)
      RunTimeError(kRangeCheckError, "Range check error", "scaled form");
    FindRowGroups(k);
    FindRowRuns(k, r);
    maps_ = nullptr;
    if (with_input_maps && !movable_) maps_ = &InputRowMaps(k);
    states_ = 1;
    const std::size_t W = static_cast<std::size_t>(width_);
    scale_.assign(kStride, 0);
    used_.assign(1, 0);
    range_.assign(1, MapRange{0, maps_ != nullptr ? maps_->count : 0});
    codes_.assign(W, 0);
    // Added columns of a partial code keep their scale; those of a complete code take theirs
    // from their first nonzero entry.
    column_scale_.assign(W, complete_ ? 0 : 1);
    for (Integer i = 1; i <= r; ++i)
      if (!ExtendByPosition(i, r)) return false;
    hash = WriteForm(r, buckets);
    return true;
  }

 private:
  static constexpr Integer kRowsMax = 21;
  static constexpr std::size_t kStride = kRowsMax + 1;
  static constexpr Integer kMaxChoices = 4096;
  // Bounds of the search for the row maps of an input part; past them only the identity is
  // used (as many maps as before, fewer joins).
  static constexpr Integer kMaxMaps = 20000;
  static constexpr long kMaxMapNodes = 2000000;
  static_assert(3 * kRowsMax <= 64, "a column's values fit one 64-bit number");

  struct MapRange {
    Integer first = 0, last = 0;
  };
  // Row maps of the input part: map e puts row Row(e, i) at position i times Scalar(e, i);
  // sorted by (row, scalar) position by position, so that the maps agreeing on positions
  // 1..i form a range.
  struct RowMaps {
    std::vector<Integer> key;
    Integer k = 0;
    Integer count = 0;
    std::vector<Byte> rows, scalars;
    Integer Row(Integer e, Integer i) const { return rows[static_cast<std::size_t>(e * k + i - 1)]; }
    Byte Scalar(Integer e, Integer i) const { return scalars[static_cast<std::size_t>(e * k + i - 1)]; }
  };

  // The row maps of the input part of full_code, found once for each input part (and kind of
  // code): every row permutation with row scalars that carries the input part onto itself up
  // to a permutation and scaling of the input columns, the column scalars squaring to 1 when a
  // partial code must stay self-orthogonal; for a partial code the permutation also keeps the
  // runs of rows (row 1 alone). Scalars are taken up to those of the row groups, which the
  // form chooses itself: at the first position of a group, only the least of its coset.
  const RowMaps& InputRowMaps(Integer k) {
    key_.clear();
    key_.push_back(k);
    key_.push_back(width_);
    key_.push_back(full_code.n);
    key_.push_back(complete_ ? 1 : 0);
    key_.push_back(complete_ ? 0 : self_orthogonal);
    key_.push_back(completed_);
    for (Integer i = 1; i <= k; ++i) key_.push_back(complete_ ? 0 : run_[i]);
    for (Integer i = 1; i <= k; ++i)
      for (Integer c = width_ + 1; c <= full_code.n; ++c) key_.push_back(full_code.rows[i][c]);
    // The maps of the last few input parts and runs met (the runs of partial codes vary).
    if (maps_cache_.empty()) maps_cache_.resize(kCachedMaps);
    for (RowMaps& M : maps_cache_)
      if (M.key == key_) return M;
    RowMaps& M = maps_cache_[static_cast<std::size_t>(next_cached_)];
    next_cached_ = (next_cached_ + 1) % kCachedMaps;
    M.key = key_;
    FindRowMaps(M, k);
    return M;
  }

  void FindRowMaps(RowMaps& M, Integer k) {
    const Integer m = full_code.n - width_;
    const std::size_t Ms = static_cast<std::size_t>(m);
    map_k_ = k;
    map_m_ = m;
    // A column's first nonzero entry x is brought to the least of its images under the column
    // scalars allowed.
    for (Integer x = 1; x < field_q; ++x) {
      Byte best = 0;
      for (Integer l = 1; l < field_q; ++l) {
        if (!complete_ && self_orthogonal == 1 && gf_mul[l][l] != 1) continue;
        if (best == 0 || gf_mul[l][x] < gf_mul[best][x]) best = static_cast<Byte>(l);
      }
      normaliser_[x] = best;
    }
    // The input columns over positions 1..p, normalised and sorted, for every p.
    target_.assign(static_cast<std::size_t>(k) * Ms, 0);
    image_code_.assign(static_cast<std::size_t>(k + 1) * Ms, 0);
    image_scale_.assign(static_cast<std::size_t>(k + 1) * Ms, 0);
    for (Integer c = 0; c < m; ++c) {
      std::uint64_t code = 0;
      Byte l = 0;
      for (Integer p = 1; p <= k; ++p) {
        const Byte x = full_code.rows[p][width_ + 1 + c];
        if (l == 0 && x != 0) l = normaliser_[x];
        code |= static_cast<std::uint64_t>(gf_mul[l][x]) << (3 * (p - 1));
        target_[static_cast<std::size_t>(p - 1) * Ms + static_cast<std::size_t>(c)] = code;
      }
    }
    for (Integer p = 1; p <= k; ++p) {
      auto from = target_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(p - 1) * Ms);
      std::sort(from, from + m);
    }
    found_rows_.clear();
    found_scalars_.clear();
    map_nodes_ = 0;
    map_aborted_ = false;
    map_used_ = 0;
    for (Integer g = 0; g <= k; ++g) group_met_[g] = 0;
    PlaceMapRow(1);
    Integer count = static_cast<Integer>(found_rows_.size()) / k;
    if (map_aborted_) {
      count = 1;
      found_rows_.resize(static_cast<std::size_t>(k));
      found_scalars_.assign(static_cast<std::size_t>(k), 1);
      for (Integer i = 1; i <= k; ++i) found_rows_[static_cast<std::size_t>(i - 1)] = static_cast<Byte>(i);
    }
    std::vector<Integer> order(static_cast<std::size_t>(count));
    for (Integer e = 0; e < count; ++e) order[static_cast<std::size_t>(e)] = e;
    const auto at = [k](Integer e, Integer i) { return static_cast<std::size_t>(e * k + i); };
    std::sort(order.begin(), order.end(), [&](Integer a, Integer b) {
      for (Integer i = 0; i < k; ++i) {
        if (found_rows_[at(a, i)] != found_rows_[at(b, i)]) return found_rows_[at(a, i)] < found_rows_[at(b, i)];
        if (found_scalars_[at(a, i)] != found_scalars_[at(b, i)])
          return found_scalars_[at(a, i)] < found_scalars_[at(b, i)];
      }
      return false;
    });
    M.k = k;
    M.count = count;
    M.rows.resize(static_cast<std::size_t>(count * k));
    M.scalars.resize(static_cast<std::size_t>(count * k));
    for (Integer e = 0; e < count; ++e)
      for (Integer i = 0; i < k; ++i) {
        M.rows[at(e, i)] = found_rows_[at(order[static_cast<std::size_t>(e)], i)];
        M.scalars[at(e, i)] = found_scalars_[at(order[static_cast<std::size_t>(e)], i)];
      }
  }

  // The maps found by placing a row at positions p, p + 1, ..., k: the input columns over the
  // positions placed must be those of the input part up to the allowed column scalars.
  void PlaceMapRow(Integer p) {
    const Integer k = map_k_, m = map_m_;
    const std::size_t Ms = static_cast<std::size_t>(m);
    if (p > k) {
      for (Integer i = 1; i <= k; ++i) {
        found_rows_.push_back(static_cast<Byte>(map_row_[i]));
        found_scalars_.push_back(map_scalar_[i]);
      }
      if (static_cast<Integer>(found_rows_.size()) / k > kMaxMaps) map_aborted_ = true;
      return;
    }
    const std::size_t before = static_cast<std::size_t>(p - 1) * Ms, here = static_cast<std::size_t>(p) * Ms;
    for (Integer j = 1; j <= k && !map_aborted_; ++j) {
      if ((map_used_ >> j) & 1) continue;
      if (!complete_ && run_[j] != run_[p]) continue;
      // A completed row goes to a completed position and nothing else does.
      if ((j <= completed_) != (p <= completed_)) continue;
      const Integer g = group_[j];
      for (Integer v = 1; v < field_q && !map_aborted_; ++v) {
        if (group_met_[g] == 0 && !LeastOfCoset(g, v)) continue;
        if (++map_nodes_ > kMaxMapNodes) {
          map_aborted_ = true;
          break;
        }
        for (Integer c = 0; c < m; ++c) {
          const std::size_t a = before + static_cast<std::size_t>(c), b = here + static_cast<std::size_t>(c);
          const Byte x = gf_mul[v][full_code.rows[j][width_ + 1 + c]];
          Byte l = image_scale_[a];
          if (l == 0 && x != 0) l = normaliser_[x];
          image_scale_[b] = l;
          image_code_[b] = image_code_[a] | static_cast<std::uint64_t>(gf_mul[l][x]) << (3 * (p - 1));
        }
        sorted_image_.assign(image_code_.begin() + static_cast<std::ptrdiff_t>(here),
                             image_code_.begin() + static_cast<std::ptrdiff_t>(here + Ms));
        std::sort(sorted_image_.begin(), sorted_image_.end());
        if (!std::equal(sorted_image_.begin(), sorted_image_.end(),
                        target_.begin() + static_cast<std::ptrdiff_t>(before)))
          continue;
        map_row_[p] = j;
        map_scalar_[p] = static_cast<Byte>(v);
        map_used_ |= std::uint32_t{1} << j;
        ++group_met_[g];
        PlaceMapRow(p + 1);
        --group_met_[g];
        map_used_ &= ~(std::uint32_t{1} << j);
      }
    }
  }

  // v is the least of its class under the scalars that group g may take itself.
  bool LeastOfCoset(Integer g, Integer v) const {
    for (Integer w = 1; w < field_q; ++w)
      if (ScalarAllowed(g, w) && gf_mul[v][w] < v) return false;
    return true;
  }

  // group_[i]: the least row joined to row i by a chain of shared nonzero input columns;
  // free_[g]: that group has no input entry; movable_: no input row or column holds two
  // nonzero entries.
  void FindRowGroups(Integer k) {
    for (Integer i = 1; i <= k; ++i) {
      group_[i] = i;
      free_[i] = true;
      input_entries_[i] = 0;
    }
    movable_ = true;
    for (Integer c = width_ + 1; c <= full_code.n; ++c) {
      Integer first = 0;
      for (Integer i = 1; i <= k; ++i) {
        if (full_code.rows[i][c] == 0) continue;
        if (++input_entries_[i] > 1) movable_ = false;
        const Integer g = Root(i);
        free_[g] = false;
        if (first == 0) {
          first = g;
        } else {
          movable_ = false;
          if (g != first) {
            const Integer low = std::min(g, first), high = std::max(g, first);
            group_[high] = low;
            first = low;
          }
        }
      }
    }
    for (Integer i = 1; i <= k; ++i) group_[i] = Root(i);
  }
  Integer Root(Integer i) {
    while (group_[i] != i) i = group_[i] = group_[group_[i]];
    return i;
  }
  bool ScalarAllowed(Integer g, Integer s) const {
    return complete_ || free_[g] || self_orthogonal != 1 || gf_mul[s][s] == 1;
  }

  // The cap of dimension d holds in every filling when rows 1..d - 1 are completed and no
  // added columns equal over them exceed it (columns equal over more rows are fewer): its
  // rows then start no run. Codes joined must agree in this (the form records it), so that
  // the cap holds in every filling of both.
  bool CapSettled(Integer d, Integer r, Integer cap) {
    if (d - 1 > r) return false;
    const std::size_t W = static_cast<std::size_t>(width_);
    settled_columns_.assign(W, 0);
    for (Integer c = 1; c <= width_; ++c)
      for (Integer i = 1; i < d; ++i)
        settled_columns_[static_cast<std::size_t>(c - 1)] |= static_cast<std::uint64_t>(full_code.rows[i][c])
                                                             << (3 * (i - 1));
    std::sort(settled_columns_.begin(), settled_columns_.end());
    Integer equal = 0;
    for (std::size_t c = 0; c < W; ++c) {
      equal = c > 0 && settled_columns_[c] == settled_columns_[c - 1] ? equal + 1 : 1;
      if (equal > cap) return false;
    }
    return true;
  }

  // run_[i]: the run of row i (row 1 alone in a partial code, one run in a complete code);
  // alike_[i]: the first completed row of the same run and kind whose part in the form is the
  // same up to an allowed scalar (i itself when none).
  void FindRowRuns(Integer k, Integer r) {
    Integer least = out_n;
    Integer run = 2;
    run_[1] = complete_ ? 2 : 1;
    settled_caps_ = 0;
    for (Integer d = 2; d <= k; ++d) {
      const Integer cap = max_multiplicity[d];
      if (!complete_ && cap < width_ && cap < least && d > 2) {
        if (CapSettled(d, r, cap))
          settled_caps_ |= std::uint32_t{1} << d;
        else
          run = d;
      }
      least = std::min(least, cap);
      run_[d] = run;
    }
    first_movable_ = complete_ ? 1 : 2;
    const std::size_t W = static_cast<std::size_t>(width_);
    normal_.resize(static_cast<std::size_t>(r + 1) * W);
    for (Integer i = 1; i <= r; ++i) {
      Byte* best = &normal_[static_cast<std::size_t>(i) * W];
      bool first = true;
      for (Integer v = 1; v < field_q; ++v) {
        if (!ScalarAllowed(group_[i], v)) continue;
        bool less = first;
        for (Integer c = 1; c <= width_ && !less; ++c) {
          const Byte x = gf_mul[v][full_code.rows[i][c]];
          if (x != best[c - 1]) {
            less = x < best[c - 1];
            break;
          }
        }
        if (!less) continue;
        for (Integer c = 1; c <= width_; ++c) best[c - 1] = gf_mul[v][full_code.rows[i][c]];
        first = false;
      }
      alike_[i] = i;
      if (!movable_) continue;
      for (Integer j = first_movable_; j < i; ++j)
        if (alike_[j] == j && run_[j] == run_[i] && free_[j] == free_[i] &&
            std::equal(best, best + width_, &normal_[static_cast<std::size_t>(j) * W])) {
          alike_[i] = j;
          break;
        }
    }
  }

  // Every kept choice extended by a row at position i; only the least sorted columns survive,
  // each distinct choice once. False past kMaxChoices choices.
  bool ExtendByPosition(Integer i, Integer r) {
    next_scale_.clear();
    next_used_.clear();
    next_codes_.clear();
    next_column_scale_.clear();
    best_.clear();
    next_range_.clear();
    Integer kept = 0;
    for (Integer s = 0; s < states_; ++s) {
      if (maps_ != nullptr) {
        // The maps of the state's range, by their row and scalar at position i (the range is
        // sorted, so each is a range again); a completed row stays among the completed rows.
        const MapRange range = range_[static_cast<std::size_t>(s)];
        for (Integer e = range.first; e < range.last;) {
          const Integer j = maps_->Row(e, i);
          const Byte base = maps_->Scalar(e, i);
          Integer f = e + 1;
          while (f < range.last && maps_->Row(f, i) == j && maps_->Scalar(f, i) == base) ++f;
          if (j <= r && !TryRow(s, j, r, kept, base, MapRange{e, f})) return false;
          e = f;
        }
        continue;
      }
      if (!movable_ || i < first_movable_) {
        if (!TryRow(s, i, r, kept, 1, MapRange{})) return false;
        continue;
      }
      const std::uint32_t used = used_[static_cast<std::size_t>(s)];
      for (Integer j = first_movable_; j <= r; ++j) {
        if (run_[j] != run_[i] || free_[j] != free_[i] || (used >> j) & 1) continue;
        // Of rows alike, the first one not yet placed.
        bool earlier = false;
        for (Integer t = alike_[j]; t < j && !earlier; ++t) earlier = alike_[t] == alike_[j] && !((used >> t) & 1);
        if (earlier) continue;
        if (!TryRow(s, j, r, kept, 1, MapRange{})) return false;
      }
    }
    if (kept == 0) return false;
    states_ = kept;
    range_.swap(next_range_);
    scale_.swap(next_scale_);
    used_.swap(next_used_);
    codes_.swap(next_codes_);
    column_scale_.swap(next_column_scale_);
    return true;
  }

  // Row j at the next position of choice s, with every scalar its group may take times base
  // (the scalar of the input map at that position; 1 without maps); range: the maps that
  // place it so.
  bool TryRow(Integer s, Integer j, Integer r, Integer& kept, Byte base, MapRange range) {
    const std::size_t W = static_cast<std::size_t>(width_);
    const Integer g = group_[j];
    const Byte* scale = &scale_[static_cast<std::size_t>(s) * kStride];
    const std::uint64_t* codes = &codes_[static_cast<std::size_t>(s) * W];
    const Byte* column_scale = &column_scale_[static_cast<std::size_t>(s) * W];
    const std::uint32_t used = used_[static_cast<std::size_t>(s)] | (std::uint32_t{1} << j);
    for (Integer v = 1; v < field_q; ++v) {
      if (scale[g] != 0 ? v != scale[g] : !ScalarAllowed(g, v)) continue;
      column_.resize(W);
      new_column_scale_.assign(column_scale, column_scale + W);
      const Byte scalar = gf_mul[base][v];
      for (std::size_t c = 0; c < W; ++c) {
        Byte x = gf_mul[scalar][full_code.rows[j][static_cast<Integer>(c) + 1]];
        if (new_column_scale_[c] == 0 && x != 0) new_column_scale_[c] = gf_inv[x];
        x = gf_mul[new_column_scale_[c]][x];
        column_[c] = (codes[c] << 3) | x;
      }
      sorted_ = column_;
      std::sort(sorted_.begin(), sorted_.end());
      if (kept > 0) {
        // A complete code keeps the first least choice only: its form then need not be the
        // same for every equivalent code, but codes with one form are still equivalent.
        if (sorted_ > best_ || (complete_ && sorted_ == best_)) continue;
        if (sorted_ < best_) {
          kept = 0;
          next_scale_.clear();
          next_used_.clear();
          next_codes_.clear();
          next_column_scale_.clear();
          next_range_.clear();
        }
      }
      best_ = sorted_;
      if (Kept(kept, used, g, v, r, scale, range)) continue;
      if (kept == kMaxChoices) return false;
      next_scale_.insert(next_scale_.end(), scale, scale + kStride);
      next_scale_[static_cast<std::size_t>(kept) * kStride + static_cast<std::size_t>(g)] = static_cast<Byte>(v);
      next_used_.push_back(used);
      next_range_.push_back(range);
      next_codes_.insert(next_codes_.end(), column_.begin(), column_.end());
      next_column_scale_.insert(next_column_scale_.end(), new_column_scale_.begin(), new_column_scale_.end());
      ++kept;
    }
    return true;
  }

  // A choice already kept: the same columns and column scales, the same rows placed (by the
  // same maps) and the same scalars for the groups of the rows still to place.
  bool Kept(Integer kept, std::uint32_t used, Integer g, Integer v, Integer r, const Byte* scale,
            MapRange range) const {
    const std::size_t W = static_cast<std::size_t>(width_);
    for (Integer t = 0; t < kept; ++t) {
      const std::size_t at = static_cast<std::size_t>(t) * W;
      if (next_used_[static_cast<std::size_t>(t)] != used || next_range_[static_cast<std::size_t>(t)].first != range.first ||
          !std::equal(column_.begin(), column_.end(), next_codes_.begin() + static_cast<std::ptrdiff_t>(at)) ||
          !std::equal(new_column_scale_.begin(), new_column_scale_.end(),
                      next_column_scale_.begin() + static_cast<std::ptrdiff_t>(at)))
        continue;
      const Byte* other = &next_scale_[static_cast<std::size_t>(t) * kStride];
      bool same = true;
      for (Integer j = 1; j <= r && same; ++j) {
        if ((used >> j) & 1) continue;
        const Integer h = group_[j];
        same = other[h] == (h == g ? v : scale[h]);
      }
      if (same) return true;
    }
    return false;
  }

  // canonical_form: the completed rows r in the first reserved word; 3k rows, row 3(i - 1) + b
  // + 1 holding bit b of the entries at position i: over the sorted added columns, then over
  // the input columns as they are (the input part, which every map keeps).
  Integer WriteForm(Integer r, Integer buckets) {
    canonical_form_rec& F = canonical_form;
    const Integer k = full_code.k;
    const Integer n = full_code.n;
    F.m = 3 * k;
    F.words = n / 32 + 1;
    F.n = n;
    F.flag = 1;
    F.order = 0;
    for (Integer w = 1; w <= F.words; ++w) F.reserved[w] = 0;
    F.reserved[1] = r;
    for (Integer c = 1; c <= n; ++c) F.colour[c] = 0;
    F.colour[1] = static_cast<Integer>(settled_caps_);
    for (Integer row = 1; row <= F.m; ++row)
      for (Integer w = 1; w <= F.words; ++w) F.rows[row][w] = 0;
    long long invariant = r;
    for (Integer c = 1; c <= n; ++c) {
      const std::uint64_t code = c <= width_ ? best_[static_cast<std::size_t>(c - 1)] : 0;
      invariant = (invariant * 31 + static_cast<long long>(code % 1000003)) % 1000003;
      for (Integer i = 1; i <= k; ++i) {
        const std::uint64_t value = c > width_ ? full_code.rows[i][c] : i <= r ? (code >> (3 * (r - i))) & 7 : 0;
        for (Integer b = 0; b < 3; ++b)
          if ((value >> b) & 1) F.rows[3 * (i - 1) + b + 1][(c - 1) / 32 + 1] |= std::uint32_t{1} << ((c - 1) % 32);
      }
    }
    return StoreHash(static_cast<Integer>(invariant), F, buckets);
  }

  bool complete_ = false;
  Integer completed_ = 0;
  Integer width_ = 0;
  Integer group_[kRowsMax + 1] = {};
  bool free_[kRowsMax + 1] = {};
  Integer input_entries_[kRowsMax + 1] = {};
  Integer run_[kRowsMax + 1] = {};
  Integer alike_[kRowsMax + 1] = {};
  bool movable_ = false;
  std::uint32_t settled_caps_ = 0;
  Integer first_movable_ = 2;
  Integer states_ = 0;
  const RowMaps* maps_ = nullptr;
  static constexpr Integer kCachedMaps = 16;
  std::vector<RowMaps> maps_cache_;
  Integer next_cached_ = 0;
  std::vector<Integer> key_;
  std::vector<MapRange> range_, next_range_;
  Integer map_k_ = 0, map_m_ = 0;
  Integer map_row_[kRowsMax + 2] = {};
  Byte map_scalar_[kRowsMax + 2] = {};
  Integer group_met_[kRowsMax + 1] = {};
  Byte normaliser_[16] = {};
  std::uint32_t map_used_ = 0;
  long map_nodes_ = 0;
  bool map_aborted_ = false;
  std::vector<Byte> found_rows_, found_scalars_;
  std::vector<std::uint64_t> target_, image_code_, sorted_image_, settled_columns_;
  std::vector<Byte> image_scale_;
  std::vector<Byte> scale_, next_scale_, normal_, column_scale_, next_column_scale_, new_column_scale_;
  std::vector<std::uint32_t> used_, next_used_;
  std::vector<std::uint64_t> codes_, next_codes_, column_, sorted_, best_;
};

// Looks the scaled form of full_code up in the store (inserting it when new); false also when
// the form was not built.
bool FoundByScaledForm(store_file_rec& store, store_tables& tables, Integer ordinal, bool with_input_maps) {
  static ScaledForm form;
  Integer hash = 0;
  if (!form.Build(store_bucket_count, hash, with_input_maps)) return false;
  canonical_form.ordinal = ordinal;
  bool found = false;
  LookupOrInsertCanonical(store, tables, found, hash, ordinal);
  return found;
}

// A code whose dual distance could not be tested is not written; this line says so.
constexpr const char* kDualUntested = "Code skipped: its dual code is too large for the dual-distance test";

// Dual distance of a complete code. Full rank and q^k below the program's bound: the
// distribution, completed (times q - 1, A_0 = 1) whatever the bound, and reported the code's
// dual distance. Otherwise neither is computed (reported 0) and the required dual distance is
// tested exactly on the code's columns or its dual code. Returns false to drop the code (its
// dual distance is below dd).
bool TestDualDistance(Integer dd, Array<Integer, 0, lib_nmax>& A, Integer& reported, bool& computed) {
  reported = 0;
  computed = false;
  const Integer n = full_code.n;
  const Integer k = full_code.k;
  const Integer q = field_q;
  if (folded_code.k != completed_rows || IntPower(q, completed_rows) >= lib.dual_distance_below)
    return DualDistanceAtLeast(full_code, dd);
  computed = true;
  Integer d = 0;
  std::span<Integer> span(A.at_unchecked(0), static_cast<std::size_t>(n) + 1);
  ProjectiveWeightDistribution(full_code, span, d);
  for (Integer w = 1; w <= n; ++w) A[w] = CheckedMul(A[w], q - 1);
  A[0] = 1;
  reported = DualDistance(span, n, k);
  return reported >= dd;
}

std::string EnumeratorText(const Array<Integer, 0, lib_nmax>& A, Integer n, bool computed, Integer reported) {
  std::string s = "$";
  if (computed) {
    for (Integer w = 0; w <= n; ++w) {
      if (A[w] <= 0) continue;
      if (w != 0) s += "+";
      s += Dec(A[w]) + "z^{" + Dec(w) + "}";
    }
  }
  s += "  ";
  if (reported > 0) s += "dd-" + Dec(reported);
  s += "$\\\\";
  return s;
}

// The previous run's codes (the temporary file) appended to the candidate file, once per
// run. An empty temporary file appends nothing.
void AppendPreviousResults() {
  temp_merged = true;
  std::ifstream temp(kTempFileName, std::ios::binary);
  if (!temp) RunTimeError(kFileNotFound, "File not found", kTempFileName);
  std::ofstream candidates(kCandidateFileName, std::ios::binary | std::ios::app);
  if (!candidates) RunTimeError(kFileAccessDenied, "File access denied", kCandidateFileName);
  char buffer[4096];
  for (;;) {
    temp.read(buffer, sizeof buffer);
    const std::streamsize got = temp.gcount();
    if (got > 0) candidates.write(buffer, got);
    if (!temp) break;
  }
  if (temp.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", kTempFileName);
  candidates.close();
  CheckWritten(candidates, kCandidateFileName);
}

// The last level's filter. The call that takes the previous run's codes in is where a carried
// record that the reader refuses stops the run: its new result file goes then, and the result
// file keeps the previous results.
void ClassifyLastLevel(const std::string& next_level_name, Integer& reps, bool with_carried_codes) {
  try {
    ClassifyLengthCandidates(last_store_file, last_store, kCandidateFileName, next_level_name, RunResultName(), reps,
                             codes_found, dual_distance, 0);
  } catch (const RunTimeFailure&) {
    if (with_carried_codes) AbandonRunResult();
    throw;
  }
}

}  // namespace

void ClassifyPreviousResultsLeft() {
  if (temp_merged) return;
  {
    RemoveBeforeCreate(kCandidateFileName);
    std::ofstream empty(kCandidateFileName, std::ios::binary | std::ios::trunc);
    if (!empty) RunTimeError(kFileAccessDenied, "File access denied", kCandidateFileName);
  }
  AppendPreviousResults();
  Integer reps = 0;
  ClassifyLastLevel(LevelFileName(out_k), reps, true);
}

void WriteRepresentative(std::ostream& f, const genmat& M) {
  f << code_marker << M.k << ' ' << completed_rows << ' ' << M.n + 1 << ' ' << '\n';
  for (Integer r = 1; r <= M.k; ++r) {
    std::string row;
    for (Integer c = 1; c <= M.n; ++c) row.push_back(EntryChar(M.rows[r][c]));
    row.push_back(static_cast<char>(48 + r));
    f << row << '\n';
  }
}

void WriteClassifiedCode(std::ostream& f, const genmat& M, Integer ordinal) {
  f << code_marker << M.k << ' ' << M.n << ' ' << field_q << ' ' << M.comment << ' ' << ordinal << '\n';
  for (Integer r = 1; r <= M.k; ++r) {
    std::string row;
    for (Integer c = 1; c <= M.n; ++c) row += EntryChar(M.rows[r][c]);
    f << row << '\n';
  }
  f << "AUT: " << GroupOrderText(incidence_matrix) << ' ';
}

void ClassifyLengthCandidates(store_file_rec& store, store_tables& tables, const std::string& candidate_name,
                              const std::string& next_level_name, const std::string& result_name, Integer& reps,
                              Integer& found_codes, Integer dd, Integer input_columns) {
  static Array<Integer, 0, lib_nmax> enumerator;
  SetFilterSearchSettings();
  reps = 0;
  std::ofstream result(result_name, std::ios::binary | std::ios::app);
  if (!result) RunTimeError(kFileAccessDenied, "File access denied", result_name);
  RemoveBeforeCreate(next_level_name);
  std::ofstream next(next_level_name, std::ios::binary | std::ios::trunc);
  if (!next) RunTimeError(kFileAccessDenied, "File access denied", next_level_name);
  std::ifstream candidates(candidate_name, std::ios::binary);
  if (!candidates) RunTimeError(kFileNotFound, "File not found", candidate_name);
  for (int ch = candidates.get(); ch != EOF; ch = candidates.get()) {
    if (ch != code_marker) continue;
    Integer marked = 0;
    ReadCodeFoldColumns(candidates, folded_code, full_code, input_columns, marked, build.q);
    const bool complete = full_code.k == completed_rows;
    // Over GF(q), q > 2, the caps count equal columns, and an equivalence may scale a column
    // (the reader folds proportional columns into one): with caps below the last dimension
    // partial codes are joined by the form above instead.
    const bool by_scaled_form = build.q > 2 && CapsRestrictTheSearch();
    if (!complete && by_scaled_form) {
      if (FoundByScaledForm(store, tables, found_codes, true)) continue;
      reps = CheckedAdd(reps, 1);
      WriteRepresentative(next, full_code);
      CheckWritten(next, next_level_name);
      continue;
    }
    // A complete code that such a map carries onto an earlier one is equivalent to it: it
    // needs neither a dual-distance test nor a canonical form of its own. That holds with or
    // without caps; over GF(q >= 4) every run joins complete codes so (GF(3) runs without caps
    // keep their stores as they were).
    if (complete && (by_scaled_form || build.q >= 4) && FoundByScaledForm(store, tables, found_codes, by_scaled_form))
      continue;
    ReduceFoldedCode();
    Integer reported = 0;
    bool computed = false;
    // In capped runs a complete code's dual distance is tested only once its class is new
    // (equivalent codes share it; their stores may hold the forms of codes so refused).
    const bool test_when_new = complete && by_scaled_form;
    if (complete && !test_when_new && !TestDualDistance(dd, enumerator, reported, computed)) continue;
    const Integer q = folded_code.q;
    if (IntPower(q, folded_code.k) < lib.spanning_full_enumeration_below)
      CollectSpanningWordsExhaustive(folded_code, incidence_matrix);
    else
      CollectSpanningMinWeightWords(folded_code, incidence_matrix);
    incidence_matrix.comment = folded_code.comment;
    SpreadColumnColours(folded_code.n, q);
    const Integer hash = CanonicalFormOfCode(folded_code.n, q, store_bucket_count);
    canonical_form.ordinal = found_codes;
    bool found = false;
    LookupOrInsertCanonical(store, tables, found, hash, found_codes);
    if (found) continue;
    if (test_when_new && !TestDualDistance(dd, enumerator, reported, computed)) continue;
    reps = CheckedAdd(reps, 1);
    WriteRepresentative(next, full_code);
    CheckWritten(next, next_level_name);
    if (complete) {
      found_codes = CheckedAdd(found_codes, 1);
      WriteClassifiedCode(result, full_code, found_codes);
      result << EnumeratorText(enumerator, full_code.n, computed, reported) << '\n';
      CheckWritten(result, result_name);
    }
  }
  if (candidates.bad()) RunTimeError(kReadBeyondEnd, "Disk read error", candidate_name);
  next.close();
  CheckWritten(next, next_level_name);
  result.close();
  CheckWritten(result, result_name);
}

void ClassifyLengthLevel() {
  const Integer L = level;
  Integer reps = 0;
  const std::string next_level_name = LevelFileName(L);
  if (L == out_k) {
    const bool with_carried_codes = !temp_merged;
    if (with_carried_codes) AppendPreviousResults();
    ClassifyLastLevel(next_level_name, reps, with_carried_codes);
  } else {
    ClassifyLengthCandidates(inner_store_file, inner_store, kCandidateFileName, next_level_name,
                             RunResultName(), reps, codes_found, dual_distance, in_n);
    if (reps != 0) level_count[L] = reps;
  }
}

}  // namespace morvane
