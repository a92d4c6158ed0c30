/*
 * Builds a scaled form of full_code for the store. Build first ties together rows that share input
 * columns into groups and derives runs of rows from the caps. For a non-movable start it also
 * takes the row maps of the input part from a small cache; these maps come from a backtracking
 * search, or are reduced to classes of row exchanges when there are too many. ExtendByPosition and
 * TryRow then grow a set of tied choices one completed position at a time, keeping only those
 * whose sorted added columns are least. WriteForm turns that least choice, the settled caps and
 * the input part into canonical_form and a hash, which FoundByScaledForm looks up or inserts; one
 * static instance serves every lookup, so the map cache lasts across codes.
 */
#include "lengthext/scaled_form.hpp"

#include <algorithm>

#include "build_config.hpp"
#include "canon/v111_hp.hpp"
#include "lengthext/extl.hpp"

namespace morvane {

bool ScaledForm::Build(Integer buckets, Integer& hash, bool with_input_maps) {
  const Integer k = full_code.k;
  // r counts the completed rows; the code is complete when every one of its k rows is completed.
  const Integer r = completed_rows;
  complete_ = r == k;
  completed_ = r;
  // The added columns are positions 1..width_; the input part occupies columns width_ + 1..n.
  width_ = out_n - in_n;
  // These bounds keep row indices within the fixed arrays of kRowsMax + 1 entries and the 3k bit
  // rows of the form within lib_rows.
  if (full_code.n > lib_nmax || width_ > full_code.n || k > kRowsMax || r > k || 3 * k > lib_rows)
    RunTimeError(kRangeCheckError, "Range check error", "scaled form");
  FindRowGroups(k);
  FindRowRuns(k, r);
  maps_ = nullptr;
  // Only a start that is not movable uses input maps; a movable start relies on runs and alike
  // rows instead.
  if (with_input_maps && !movable_) maps_ = &InputRowMaps(k);
  if (maps_ != nullptr && maps_->by_classes) FindTwins(r);
  // A single starting choice: no group scalar fixed yet (0), no row used, the whole range of maps,
  // and empty column codes.
  states_ = 1;
  const std::size_t W = static_cast<std::size_t>(width_);
  scale_.assign(kStride, 0);
  used_.assign(1, 0);
  range_.assign(1, MapRange{0, maps_ != nullptr ? maps_->count : 0});
  codes_.assign(W, 0);
  // Added columns of a partial code keep their scale; those of a complete code take theirs
  // from their first nonzero entry.
  column_scale_.assign(W, complete_ ? 0 : 1);
  // A false step means the ties passed max_choices_, and the code is left without a form.
  for (Integer i = 1; i <= r; ++i)
    if (!ExtendByPosition(i, r)) return false;
  // After the last position, best_ holds the least sorted added columns over all r completed rows.
  hash = WriteForm(r, buckets);
  return true;
}

const ScaledForm::RowMaps& ScaledForm::InputRowMaps(Integer k) {
  key_.clear();
  key_.push_back(k);
  key_.push_back(width_);
  key_.push_back(full_code.n);
  key_.push_back(complete_ ? 1 : 0);
  key_.push_back(complete_ ? 0 : self_orthogonal);
  key_.push_back(completed_);
  // Runs and self-orthogonality enter the key only for partial codes, so all complete codes with
  // the same input part share one entry.
  for (Integer i = 1; i <= k; ++i) key_.push_back(complete_ ? 0 : run_[i]);
  for (Integer i = 1; i <= k; ++i)
    for (Integer c = width_ + 1; c <= full_code.n; ++c) key_.push_back(full_code.rows[i][c]);
  // The maps of the last few input parts and runs met (the runs of partial codes vary).
  if (maps_cache_.empty()) maps_cache_.resize(kCachedMaps);
  for (RowMaps& M : maps_cache_)
    if (M.key == key_) return M;
  // A miss overwrites slots in turn: with 16 slots, the 17th distinct key replaces the first one
  // filled.
  RowMaps& M = maps_cache_[static_cast<std::size_t>(next_cached_)];
  next_cached_ = (next_cached_ + 1) % kCachedMaps;
  M.key = key_;
  FindRowMaps(M, k);
  return M;
}

void ScaledForm::FindRowMaps(RowMaps& M, Integer k) {
  const Integer m = full_code.n - width_;
  const std::size_t Ms = static_cast<std::size_t>(m);
  map_k_ = k;
  map_m_ = m;
  // A column's first nonzero entry x is brought to the least of its images under the column
  // scalars allowed.
  for (Integer x = 1; x < field_q; ++x) {
    Byte best = 0;
    for (Integer l = 1; l < field_q; ++l) {
      // For a partial self-orthogonal code, only scalars that square to 1 may normalise; the
      // strict comparison keeps the first least scalar on ties.
      if (!complete_ && self_orthogonal == 1 && gf_mul[l][l] != 1) continue;
      if (best == 0 || gf_mul[l][x] < gf_mul[best][x]) best = static_cast<Byte>(l);
    }
    normaliser_[x] = best;
  }
  // The input columns over positions 1..p, normalised and sorted, for every p.
  target_.assign(static_cast<std::size_t>(k) * Ms, 0);
  // Block p of image_code_ and image_scale_ holds the image columns after p positions are placed;
  // block 0 stays zero as the start of PlaceMapRow.
  image_code_.assign(static_cast<std::size_t>(k + 1) * Ms, 0);
  image_scale_.assign(static_cast<std::size_t>(k + 1) * Ms, 0);
  for (Integer c = 0; c < m; ++c) {
    // Row p goes to bits 3(p - 1). The scalar l is fixed by the first nonzero entry over rows
    // 1..p, so the code for prefix p extends the one for p - 1 unchanged.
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
  // Counts of rows placed per group, so that the coset restriction applies only to the first row
  // of each group.
  for (Integer g = 0; g <= k; ++g) group_met_[g] = 0;
  PlaceMapRow(1);
  // Each complete map appended k entries.
  Integer count = static_cast<Integer>(found_rows_.size()) / k;
  M.by_classes = map_aborted_;
  if (map_aborted_) {
    // Too many maps to list: the rows are placed by classes instead (see FindSwapClasses); the
    // one map listed is the identity.
    FindSwapClasses(M, k);
    count = 1;
    found_rows_.resize(static_cast<std::size_t>(k));
    found_scalars_.assign(static_cast<std::size_t>(k), 1);
    for (Integer i = 1; i <= k; ++i) found_rows_[static_cast<std::size_t>(i - 1)] = static_cast<Byte>(i);
  }
  // Maps are sorted lexicographically by (row, scalar) position by position, so maps that agree on
  // positions 1..i are contiguous; ExtendByPosition splits ranges on this.
  std::vector<Integer> order(static_cast<std::size_t>(count));
  for (Integer e = 0; e < count; ++e) order[static_cast<std::size_t>(e)] = e;
  // Entry i (0-based) of map e sits at e * k + i.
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

void ScaledForm::FindSwapClasses(RowMaps& M, Integer k) {
  const Integer m = map_m_;
  const std::size_t Ms = static_cast<std::size_t>(m);
  // Union-find over rows 1..k, where each row starts as its own class.
  M.row_class.assign(static_cast<std::size_t>(k) + 1, 0);
  for (Integer i = 1; i <= k; ++i) M.row_class[static_cast<std::size_t>(i)] = i;
  // root follows links without compressing them; the last loop flattens every entry to its root.
  const auto root = [&M](Integer i) {
    while (M.row_class[static_cast<std::size_t>(i)] != i) i = M.row_class[static_cast<std::size_t>(i)];
    return i;
  };
  for (Integer i = 1; i <= k; ++i)
    for (Integer j = i + 1; j <= k; ++j) {
      // Only pairs that keep the runs (partial codes) and the split between completed and
      // uncompleted rows are tried.
      if (!complete_ && run_[j] != run_[i]) continue;
      if ((i <= completed_) != (j <= completed_)) continue;
      const Integer a = root(i), b = root(j);
      if (a == b) continue;
      // Rows i and j exchanged: the input columns, normalised and sorted, must stay as they are.
      sorted_image_.resize(Ms);
      for (Integer c = 0; c < m; ++c) {
        std::uint64_t code = 0;
        Byte l = 0;
        for (Integer p = 1; p <= k; ++p) {
          // This builds the input columns with rows i and j exchanged, normalised as target_ is.
          const Integer row = p == i ? j : p == j ? i : p;
          const Byte x = full_code.rows[row][width_ + 1 + c];
          if (l == 0 && x != 0) l = normaliser_[x];
          code |= static_cast<std::uint64_t>(gf_mul[l][x]) << (3 * (p - 1));
        }
        sorted_image_[static_cast<std::size_t>(c)] = code;
      }
      std::sort(sorted_image_.begin(), sorted_image_.end());
      // Block k - 1 of target_ holds the sorted input columns over all k rows.
      const auto target = target_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k - 1) * Ms);
      if (std::equal(sorted_image_.begin(), sorted_image_.end(), target))
        M.row_class[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  for (Integer i = 1; i <= k; ++i) M.row_class[static_cast<std::size_t>(i)] = root(i);
}

void ScaledForm::PlaceMapRow(Integer p) {
  const Integer k = map_k_, m = map_m_;
  const std::size_t Ms = static_cast<std::size_t>(m);
  // All k positions are placed, so the map is recorded. Exceeding max_maps_ sets map_aborted_,
  // which ends every pending loop through their conditions.
  if (p > k) {
    for (Integer i = 1; i <= k; ++i) {
      found_rows_.push_back(static_cast<Byte>(map_row_[i]));
      found_scalars_.push_back(map_scalar_[i]);
    }
    if (static_cast<Integer>(found_rows_.size()) / k > max_maps_) map_aborted_ = true;
    return;
  }
  // before is the image block for positions 1..p - 1 and also the target block for rows 1..p; here
  // is the block being filled for positions 1..p.
  const std::size_t before = static_cast<std::size_t>(p - 1) * Ms, here = static_cast<std::size_t>(p) * Ms;
  for (Integer j = 1; j <= k && !map_aborted_; ++j) {
    // Bit j of map_used_ marks row j as already placed in the current map.
    if ((map_used_ >> j) & 1) continue;
    if (!complete_ && run_[j] != run_[p]) continue;
    // A completed row goes to a completed position and nothing else does.
    if ((j <= completed_) != (p <= completed_)) continue;
    const Integer g = group_[j];
    for (Integer v = 1; v < field_q && !map_aborted_; ++v) {
      // At the first row of a group, only the least scalar of its coset is tried; later rows of
      // that group try every scalar, and the image test decides.
      if (group_met_[g] == 0 && !LeastOfCoset(g, v)) continue;
      // Past kMaxMapNodes tried placements, the search gives up and the caller falls back to swap
      // classes.
      if (++map_nodes_ > kMaxMapNodes) {
        map_aborted_ = true;
        break;
      }
      // Each image column is extended by row j times v at position p and normalised by the scale
      // carried from the first nonzero entry before.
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
      // The normalised prefix must equal the input part over rows 1..p as a sorted multiset of
      // columns; otherwise this branch is pruned.
      if (!std::equal(sorted_image_.begin(), sorted_image_.end(),
                      target_.begin() + static_cast<std::ptrdiff_t>(before)))
        continue;
      map_row_[p] = j;
      map_scalar_[p] = static_cast<Byte>(v);
      map_used_ |= std::uint32_t{1} << j;
      ++group_met_[g];
      PlaceMapRow(p + 1);
      // The group count and the used bit are restored for backtracking.
      --group_met_[g];
      map_used_ &= ~(std::uint32_t{1} << j);
    }
  }
}

bool ScaledForm::LeastOfCoset(Integer g, Integer v) const {
  for (Integer w = 1; w < field_q; ++w)
    if (ScalarAllowed(g, w) && gf_mul[v][w] < v) return false;
  return true;
}

void ScaledForm::FindRowGroups(Integer k) {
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
      // A second input entry in any row rules out a movable start.
      if (++input_entries_[i] > 1) movable_ = false;
      const Integer g = Root(i);
      // Marking the root suffices: when two groups merge below, both roots have already been
      // marked.
      free_[g] = false;
      if (first == 0) {
        first = g;
      } else {
        // A second nonzero entry in a column rules out a movable start and joins the groups under
        // the smaller root; for example, roots 3 and 5 give group_[5] = 3.
        movable_ = false;
        if (g != first) {
          const Integer low = std::min(g, first), high = std::max(g, first);
          group_[high] = low;
          first = low;
        }
      }
    }
  }
  // Flattened, so that group_[i] is directly the root of row i.
  for (Integer i = 1; i <= k; ++i) group_[i] = Root(i);
}

Integer ScaledForm::Root(Integer i) {
  while (group_[i] != i) i = group_[i] = group_[group_[i]];
  return i;
}

bool ScaledForm::ScalarAllowed(Integer g, Integer s) const {
  // Scalars are restricted only for partial self-orthogonal codes on groups with input entries;
  // then s must square to 1.
  return complete_ || free_[g] || self_orthogonal != 1 || gf_mul[s][s] == 1;
}

bool ScaledForm::CapSettled(Integer d, Integer r, Integer cap) {
  // All of rows 1..d - 1 must be completed for their columns to be final.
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
    // equal is the length of the current block of equal codes in sorted order; for example, codes
    // 5, 5, 5 with cap 2 reach 3 and fail.
    equal = c > 0 && settled_columns_[c] == settled_columns_[c - 1] ? equal + 1 : 1;
    if (equal > cap) return false;
  }
  return true;
}

void ScaledForm::FindRowRuns(Integer k, Integer r) {
  // least is the smallest cap met among dimensions before d, starting at out_n.
  Integer least = out_n;
  Integer run = 2;
  // In a complete code, row 1 takes run 2 like every later row, so all rows form one run.
  run_[1] = complete_ ? 2 : 1;
  settled_caps_ = 0;
  // Example: k = 4, width_ 6, caps 5, 3, 3 for d = 2, 3, 4, none settled. d = 3 starts run 3 (3 <
  // 6 and 3 < 5), while d = 4 does not (3 is not below 3), so run_ = 1, 2, 3, 3.
  for (Integer d = 2; d <= k; ++d) {
    const Integer cap = max_multiplicity[d];
    // Dimension 2 never starts a run, so rows 2..d - 1 before the first starting d share run 2.
    if (!complete_ && cap < width_ && cap < least && d > 2) {
      if (CapSettled(d, r, cap))
        settled_caps_ |= std::uint32_t{1} << d;
      else
        run = d;
    }
    least = std::min(least, cap);
    run_[d] = run;
  }
  // A partial code keeps row 1 in place.
  first_movable_ = complete_ ? 1 : 2;
  const std::size_t W = static_cast<std::size_t>(width_);
  normal_.resize(static_cast<std::size_t>(r + 1) * W);
  // normal_ holds row i at offset i * W, with row 0 unused: the least of the row's added part over
  // its allowed scalars, compared column by column.
  for (Integer i = 1; i <= r; ++i) {
    Byte* best = &normal_[static_cast<std::size_t>(i) * W];
    bool first = true;
    for (Integer v = 1; v < field_q; ++v) {
      if (!ScalarAllowed(group_[i], v)) continue;
      // The first allowed scalar is taken without comparing.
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
    // Links go only to earlier representatives, so alike_ always names the first row of its set.
    for (Integer j = first_movable_; j < i; ++j)
      if (alike_[j] == j && run_[j] == run_[i] && free_[j] == free_[i] &&
          std::equal(best, best + width_, &normal_[static_cast<std::size_t>(j) * W])) {
        alike_[i] = j;
        break;
      }
  }
}

void ScaledForm::FindTwins(Integer r) {
  for (Integer j = 1; j <= r; ++j) {
    twin_[j] = j;
    for (Integer t = 1; t < j; ++t) {
      // Only earlier representatives of the same class with an identical, unscaled added part
      // count as twins.
      if (twin_[t] != t || maps_->Class(t) != maps_->Class(j)) continue;
      bool same = true;
      for (Integer c = 1; c <= width_ && same; ++c) same = full_code.rows[t][c] == full_code.rows[j][c];
      if (same) {
        twin_[j] = t;
        break;
      }
    }
  }
}

bool ScaledForm::ExtendByPosition(Integer i, Integer r) {
  next_scale_.clear();
  next_used_.clear();
  next_codes_.clear();
  next_column_scale_.clear();
  // best_ is cleared so that the first candidate at this position sets the least columns.
  best_.clear();
  next_range_.clear();
  Integer kept = 0;
  for (Integer s = 0; s < states_; ++s) {
    if (maps_ != nullptr && maps_->by_classes) {
      // Any unplaced row of the class of position i; of rows with the same added part, only
      // the first unplaced one (the others give the same choices, exchanged).
      const std::uint32_t used = used_[static_cast<std::size_t>(s)];
      for (Integer j = 1; j <= r; ++j) {
        if (maps_->Class(j) != maps_->Class(i) || (used >> j) & 1) continue;
        bool earlier = false;
        // j is skipped while an earlier twin of it is still unplaced; trying that twin gives the
        // same choices exchanged.
        for (Integer t = twin_[j]; t < j && !earlier; ++t) earlier = twin_[t] == twin_[j] && !((used >> t) & 1);
        if (earlier) continue;
        if (!TryRow(s, j, r, kept, 1, MapRange{})) return false;
      }
      continue;
    }
    if (maps_ != nullptr) {
      // The maps of the state's range, by their row and scalar at position i (the range is
      // sorted, so each is a range again); every map listed puts a completed row here.
      const MapRange range = range_[static_cast<std::size_t>(s)];
      // Maps with the same row and scalar at position i are tried once, carrying their subrange as
      // the new state's range.
      for (Integer e = range.first; e < range.last;) {
        const Integer j = maps_->Row(e, i);
        const Byte base = maps_->Scalar(e, i);
        Integer f = e + 1;
        while (f < range.last && maps_->Row(f, i) == j && maps_->Scalar(f, i) == base) ++f;
        if (!TryRow(s, j, r, kept, base, MapRange{e, f})) return false;
        e = f;
      }
      continue;
    }
    // When nothing may move, position i takes row i itself.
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
  // Every state has a row left for position i (see the header): no choice at all is a fault.
  if (kept == 0) RunTimeError(kRangeCheckError, "Range check error", "scaled form choices");
  // The successors become the current choices for the next position.
  states_ = kept;
  range_.swap(next_range_);
  scale_.swap(next_scale_);
  used_.swap(next_used_);
  codes_.swap(next_codes_);
  column_scale_.swap(next_column_scale_);
  return true;
}

bool ScaledForm::TryRow(Integer s, Integer j, Integer r, Integer& kept, Byte base, MapRange range) {
  const std::size_t W = static_cast<std::size_t>(width_);
  const Integer g = group_[j];
  // State s stores its group scalars at stride kStride, and its W column codes and W column
  // scales.
  const Byte* scale = &scale_[static_cast<std::size_t>(s) * kStride];
  const std::uint64_t* codes = &codes_[static_cast<std::size_t>(s) * W];
  const Byte* column_scale = &column_scale_[static_cast<std::size_t>(s) * W];
  const std::uint32_t used = used_[static_cast<std::size_t>(s)] | (std::uint32_t{1} << j);
  for (Integer v = 1; v < field_q; ++v) {
    // A group that already has a scalar keeps it; otherwise any scalar it is allowed is tried.
    if (scale[g] != 0 ? v != scale[g] : !ScalarAllowed(g, v)) continue;
    column_.resize(W);
    new_column_scale_.assign(column_scale, column_scale + W);
    // The row's effective scalar is the map's base times the group scalar.
    const Byte scalar = gf_mul[base][v];
    for (std::size_t c = 0; c < W; ++c) {
      Byte x = gf_mul[scalar][full_code.rows[j][static_cast<Integer>(c) + 1]];
      // A column scale of 0 (complete codes, still unset) becomes the inverse of the first nonzero
      // entry, which turns that entry into 1; partial codes start at 1 and stay unchanged.
      if (new_column_scale_[c] == 0 && x != 0) new_column_scale_[c] = gf_inv[x];
      x = gf_mul[new_column_scale_[c]][x];
      // Earlier entries shift up 3 bits, so row 1 ends in the highest bits.
      column_[c] = (codes[c] << 3) | x;
    }
    sorted_ = column_;
    std::sort(sorted_.begin(), sorted_.end());
    if (kept > 0) {
      // A complete code keeps the first least choice only: its form then need not be the
      // same for every equivalent code, but codes with one form are still equivalent.
      if (sorted_ > best_ || (complete_ && sorted_ == best_)) continue;
      // A strictly smaller result discards every choice kept so far at this position.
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
    // Reaching the limit abandons the whole form rather than dropping choices.
    if (kept == max_choices_) return false;
    next_scale_.insert(next_scale_.end(), scale, scale + kStride);
    // The group records v, not base * v, since later rows of the group multiply by their own base.
    next_scale_[static_cast<std::size_t>(kept) * kStride + static_cast<std::size_t>(g)] = static_cast<Byte>(v);
    next_used_.push_back(used);
    next_range_.push_back(range);
    next_codes_.insert(next_codes_.end(), column_.begin(), column_.end());
    next_column_scale_.insert(next_column_scale_.end(), new_column_scale_.begin(), new_column_scale_.end());
    ++kept;
  }
  return true;
}

bool ScaledForm::Kept(Integer kept, std::uint32_t used, Integer g, Integer v, Integer r, const Byte* scale,
                      MapRange range) const {
  const std::size_t W = static_cast<std::size_t>(width_);
  for (Integer t = 0; t < kept; ++t) {
    const std::size_t at = static_cast<std::size_t>(t) * W;
    // Cheap checks first: the same rows used, the same start of range, and the same unsorted
    // columns and column scales.
    if (next_used_[static_cast<std::size_t>(t)] != used || next_range_[static_cast<std::size_t>(t)].first != range.first ||
        !std::equal(column_.begin(), column_.end(), next_codes_.begin() + static_cast<std::ptrdiff_t>(at)) ||
        !std::equal(new_column_scale_.begin(), new_column_scale_.end(),
                    next_column_scale_.begin() + static_cast<std::ptrdiff_t>(at)))
      continue;
    const Byte* other = &next_scale_[static_cast<std::size_t>(t) * kStride];
    bool same = true;
    // Only the scalars of groups that still have rows to place matter; the scalars of rows already
    // placed are reflected in the columns.
    for (Integer j = 1; j <= r && same; ++j) {
      if ((used >> j) & 1) continue;
      const Integer h = group_[j];
      same = other[h] == (h == g ? v : scale[h]);
    }
    if (same) return true;
  }
  return false;
}

Integer ScaledForm::WriteForm(Integer r, Integer buckets) {
  canonical_form_rec& F = canonical_form;
  const Integer k = full_code.k;
  const Integer n = full_code.n;
  F.m = 3 * k;
  F.words = n / 32 + 1;
  F.n = n;
  F.flag = 1;
  F.order = 0;
  for (Integer w = 1; w <= F.words; ++w) F.reserved[w] = 0;
  // The number of completed rows goes into the first reserved word, so forms with different r
  // never match.
  F.reserved[1] = r;
  for (Integer c = 1; c <= n; ++c) F.colour[c] = 0;
  // The settled caps, one bit per dimension, are stored as the colour of column 1.
  F.colour[1] = static_cast<Integer>(settled_caps_);
  for (Integer row = 1; row <= F.m; ++row)
    for (Integer w = 1; w <= F.words; ++w) F.rows[row][w] = 0;
  // The hash is a polynomial in r and the sorted added column codes modulo 1000003; the input
  // columns contribute 0.
  long long invariant = r;
  for (Integer c = 1; c <= n; ++c) {
    const std::uint64_t code = c <= width_ ? best_[static_cast<std::size_t>(c - 1)] : 0;
    invariant = (invariant * 31 + static_cast<long long>(code % 1000003)) % 1000003;
    for (Integer i = 1; i <= k; ++i) {
      // Row i's entry sits at bits 3(r - i) of a column code; for example, with r = 3, row 1 is at
      // bits 6..8. Rows past r are 0, and input columns are copied from full_code.
      const std::uint64_t value = c > width_ ? full_code.rows[i][c] : i <= r ? (code >> (3 * (r - i))) & 7 : 0;
      for (Integer b = 0; b < 3; ++b)
        if ((value >> b) & 1) F.rows[3 * (i - 1) + b + 1][(c - 1) / 32 + 1] |= std::uint32_t{1} << ((c - 1) % 32);
    }
  }
  return StoreHash(static_cast<Integer>(invariant), F, buckets);
}

bool FoundByScaledForm(store_file_rec& store, store_tables& tables, Integer ordinal, bool with_input_maps) {
  // One instance serves every call, so its cache of row maps and its buffers persist between
  // codes.
  static ScaledForm form;
  Integer hash = 0;
  // Without a form, no lookup happens and the code stays unjoined.
  if (!form.Build(store_bucket_count, hash, with_input_maps)) return false;
  canonical_form.ordinal = ordinal;
  bool found = false;
  LookupOrInsertCanonical(store, tables, found, hash, ordinal);
  return found;
}

}  // namespace morvane
