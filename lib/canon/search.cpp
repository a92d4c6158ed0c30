#include "canon/search.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>

namespace morvane {

Integer search_level;
Integer first_path_level;
Array<candidate_set_rec, 1, max_search_level> candidate_set;
Integer generator_count;
Array<Integer, 1, max_search_level> current_path, best_leaf_path, first_leaf_path;
partition_rec first_leaf, best_leaf;
leaf_pair leaf_labels;
automorphism_rec last_automorphism;
Array<automorphism_rec, 1, max_generators> generator_store;
orbit_rec search_orbits;
bool orbit_blocks_flag;
Array<Integer, 1, lib_nmax> zero_coordinate_of;
automorphism_rec root_automorphism;
bool root_automorphism_known = false;

namespace {

// Work storage of one search.
partition_rec initial_partition;  // the partition of the point colours
partition_rec refine_queue;       // splitting cells of a refinement
partition_rec local_snapshot;     // the splitting cell of the local invariant
partition_rec local_pieces;       // the pieces it makes
Array<Integer, 1, max_search_level> candidates_taken;  // per level: candidates tried
Array<bool, 1, max_search_level> block_flag;          // per level: blocks individualised below
Array<Integer, 1, 2 * lib_nmax> orbit_parent;         // union-find over old orbits and new cycles
Array<Integer, 1, 2 * lib_nmax> orbit_number;         // number of the merged orbit of a root
Array<Integer, 1, lib_nmax> merged_orbit;             // new orbit of every column
Array<Byte, 1, lib_points> block_cell_seen;            // block mode: cells met among the blocks
Array<Integer, 1, lib_nmax> zero_touched;              // per zero coordinate: stamp of the last path met
Integer zero_stamp;

Integer width;          // n
Integer block_length;   // L
Integer block_count;    // N (width div L when the setting is 0)
Integer bad_leaves;     // leaves that differ from the first leaf
GroupOrder running_order;
bool order_is_long;     // the running order has left 128 bits: it is held in long_order
bool order_beyond;      //   and has left the long integers too
long_num long_order;
Integer orbit_counter;  // c: the first path column's orbit at the first path level
bool best_is_first;     // no leaf has been greater than the first leaf

void ConsistencyMessage(const char* text) {
  std::cout << text << std::endl;
  WaitForEnter();
  WaitForEnter();
}

// A level beyond the program's limit: the per-level tables cannot hold it.
void CheckDepth(Integer level) {
  if (level <= max_search_level) return;
  ConsistencyMessage("ERROR max_leb");
  RunTimeError(kInputRefused, "Canonical search deeper than its level limit", "CanonicalSearch");
}

// Block mode: every block within one cell, and not every block alone in its cell.
bool CheckBlockColouring() {
  if (block_length == 1) return false;
  const Integer columns = block_length * block_count;
  for (Integer b = 0; b < block_count; ++b)
    for (Integer i = 2; i <= block_length; ++i)
      if (colour_of_point[b * block_length + i] != colour_of_point[b * block_length + 1]) return false;
  Integer distinct = 0;
  for (Integer j = 1; j <= columns; ++j) {
    Byte& seen = block_cell_seen[colour_of_point[j]];
    if (seen == 0) {
      seen = 1;
      ++distinct;
    }
  }
  for (Integer j = 1; j <= columns; ++j) block_cell_seen[colour_of_point[j]] = 0;
  return distinct != block_count;
}

// Block mode: every block lies within one column orbit (0 counts as an orbit).
void CheckOrbitBlocks() {
  for (Integer b = 0; b < block_count; ++b)
    for (Integer i = 2; i <= block_length; ++i)
      if (search_orbits.orbit_id[b * block_length + i] != search_orbits.orbit_id[b * block_length + 1])
        return;
  orbit_blocks_flag = true;
}

// Block mode: may candidate column p be tried at level?
bool CandidateAdmissible(Integer level, Integer p) {
  if (block_flag[level]) return p <= block_length * block_count && p % block_length == 1;
  if (level == 1) return false;
  if (!block_flag[level - 1] || !orbit_blocks_flag) return true;
  return p % block_length == 1;
}

// The target cell of a level. Block mode reads the cell of every point; otherwise that is
// left to the end of the search (LeaveLastCells).
Integer last_target_level = 0;
void ChooseLevelTarget(Integer level) {
  Integer target_size, target, first_column;
  last_target_level = level;
  if (block_length == 1) {
    ChooseTargetCellOnly(level_partition[level]);
    return;
  }
  ChooseTargetCell(level_partition[level], colour_of_point, target_size, target, first_column);
  block_flag[level] = CheckBlockColouring();
}

// colour_of_point := the cells of the last partition whose target was chosen.
void LeaveLastCells() {
  if (block_length > 1 || last_target_level < 1) return;
  Integer target_size, target, first_column;
  ChooseTargetCell(level_partition[last_target_level], colour_of_point, target_size, target, first_column);
}

// Enters the node of `level` below column v of level-1.
void EnterNode(Integer level, Integer v) {
  partition_rec& P = level_partition[level];
  CopyPartition(P, level_partition[level - 1]);
  Integer cell;
  refine_queue.cell_count = 1;
  refine_queue.cell_start[1] = 1;
  refine_queue.cell_kind[1] = 0;
  if (block_length > 1 && block_flag[level - 1]) {
    IndividualiseBlock(P, v, cell);
    Integer size = 0;
    for (Integer p = v; p < v + block_length && p <= width; ++p) refine_queue.cell_points[++size] = p;
    refine_queue.cell_size[1] = size;
  } else {
    IndividualisePoint(P, v, cell);
    refine_queue.cell_size[1] = 1;
    refine_queue.cell_points[1] = v;
  }
  Integer h;
  RefinePartition(P, refine_queue, level, h);
  ApplyLocalInvariant(P, local_invariant_complexity[level], local_invariant_kind[level], level);
  ChooseLevelTarget(level);
}

// Columns of zero coordinates that no point or block individualised above `level` belongs
// to are alike: exchanging two such coordinates of one colour, or scaling one, fixes the path
// and maps the structure onto itself. A target cell made of them alone is therefore one orbit
// of the node's automorphisms, and its lowest column stands for all of them (a cell of one
// coordinate's columns, as a folded code has, is left alone). Used below the first path
// level only, where candidates are tried for the leaves they reach; the first path level
// keeps every candidate, since its orbit counter counts them. Block mode: only where single
// columns are individualised at and just above the level (every candidate admissible).
void KeepOneZeroCandidate(Integer level) {
  candidate_set_rec& C = candidate_set[level];
  if (C.count < 2) return;
  if (block_length > 1 && (block_flag[level] || block_flag[level - 1])) return;
  if (zero_stamp == std::numeric_limits<Integer>::max()) {
    for (Integer t = 1; t <= width; ++t) zero_touched[t] = 0;
    zero_stamp = 0;
  }
  ++zero_stamp;
  for (Integer i = 1; i < level; ++i) {
    const Integer v = current_path[i];
    const Integer last = block_length > 1 && block_flag[i] ? std::min(v + block_length - 1, width) : v;
    for (Integer p = v; p <= last; ++p)
      if (zero_coordinate_of[p] != 0) zero_touched[zero_coordinate_of[p]] = zero_stamp;
  }
  Integer first = 0;
  bool several = false;
  for (Integer j = 1; j <= width; ++j) {
    if (C.flags[j] == 0) continue;
    const Integer t = zero_coordinate_of[j];
    if (t == 0 || zero_touched[t] == zero_stamp) return;
    if (first == 0) first = j;
    several = several || t != zero_coordinate_of[first];
  }
  if (!several) return;
  for (Integer j = first + 1; j <= width; ++j) C.flags[j] = 0;
  C.count = 1;
}

void StoreIfRoom(const automorphism_rec& g) {
  if (generator_count < max_generators) {
    ++generator_count;
    StoreGenerator(generator_count, g);
  }
}

// The first path level has come back to the root: the caller's automorphism joins the orbits
// (it need not fix any column, and at the root no column is fixed).
void MergeRootAutomorphism() {
  if (!root_automorphism_known) return;
  MergeOrbits(leaf_labels, root_automorphism, search_orbits);
  root_automorphism_known = false;
}

bool InFirstPathOrbit(Integer column) {
  const Integer id = search_orbits.orbit_id[column];
  return id != 0 && id == search_orbits.orbit_id[first_leaf_path[first_path_level]];
}

// A leaf at `level`: compare it with the best leaf, then with the first leaf.
void ProcessLeaf(Integer level) {
  const partition_rec& P = level_partition[level];
  const Integer fpl = first_path_level;
  KeepLeafRows(0, &P.cell_points);
  leaf_labels.labels_a = &P.cell_points;
  leaf_labels.labels_b = &best_leaf.cell_points;
  const Integer r = CompareLeafAndPermutation(leaf_labels, last_automorphism);
  if (r == 0) {
    if (MergeOrbits(leaf_labels, last_automorphism, search_orbits)) {
      if (block_length > 1 && !orbit_blocks_flag) CheckOrbitBlocks();
      StoreIfRoom(last_automorphism);
      const Integer column = current_path[fpl];
      if (search_orbits.orbit_rep[column] == 0) {
        search_level = fpl;
        if (InFirstPathOrbit(column)) ++orbit_counter;
      } else {
        Integer i = 1;
        while (i < level && current_path[i] == best_leaf_path[i]) ++i;
        if (i < level) {
          const Integer a = last_automorphism.cycle_id[current_path[i]];
          const Integer b = last_automorphism.cycle_id[best_leaf_path[i]];
          if (i == 1 || a == 0 || a != b) ConsistencyMessage("error");
          if (i <= fpl) ConsistencyMessage("ERROR");
          search_level = i;
        }
      }
    }
  } else if (r > 0) {
    incidence_matrix.leaf_invariant = P.invariant_hash;
    for (Integer i = 1; i <= level; ++i) best_leaf_path[i] = current_path[i];
    CopyPartition(best_leaf, P);
    KeepLeafRows(1, &best_leaf.cell_points);
  }
  // While the best leaf is the first leaf, the comparison with the first leaf is the one just
  // made (an automorphism found by it is merged already).
  const bool same_as_best = best_is_first;
  if (r > 0) best_is_first = false;
  leaf_labels.labels_b = &first_leaf.cell_points;
  const Integer r2 = same_as_best ? r : CompareLeafAndPermutation(leaf_labels, last_automorphism);
  if (r2 == 0) {
    if (!same_as_best && MergeOrbits(leaf_labels, last_automorphism, search_orbits)) {
      if (block_length > 1 && !orbit_blocks_flag) CheckOrbitBlocks();
      StoreIfRoom(last_automorphism);
      ++orbit_counter;
    }
    search_level = fpl;
  } else {
    ++bad_leaves;
  }
}

// a := a * factor for a non-negative long integer a; false (a spoilt) when the product
// leaves the long integers' range.
bool MultiplyLongOrder(long_num& a, Integer factor) {
  const std::uint64_t f = static_cast<std::uint32_t>(factor);
  std::uint64_t carry = 0;
  for (Byte& b : a.b) {
    const std::uint64_t t = b * f + carry;
    b = static_cast<Byte>(t & 0xFF);
    carry = t >> 8;
  }
  return carry == 0 && (a.b[kLongNumBytes - 1] & 0x80) == 0;
}

// The running order times factor (a size of an orbit, or L): in 128 bits while the product
// fits, then in a long integer.
void MultiplyOrder(Integer factor) {
  if (!order_is_long) {
    GroupOrder product;
    if (!__builtin_mul_overflow(running_order, static_cast<GroupOrder>(factor), &product)) [[likely]] {
      running_order = product;
      return;
    }
    order_is_long = true;
    auto u = static_cast<unsigned __int128>(running_order);
    for (Byte& b : long_order.b) {
      b = static_cast<Byte>(u & 0xFF);
      u >>= 8;
    }
  }
  if (!order_beyond && !MultiplyLongOrder(long_order, factor)) order_beyond = true;
}

}  // namespace

bool CompareLeaves(const genmatl& matrix, const Array<Integer, 1, lib_points>& A,
                   const Array<Integer, 1, lib_points>& B, Integer& result) {
  if (&matrix == &incidence_matrix && ComparePackedLeaves(A, B, result)) return result == 0;
  const Integer n = matrix.width;
  const Integer m = matrix.count;
  const Integer* a_columns = A.at_unchecked(1);
  const Integer* b_columns = B.at_unchecked(1);
  for (Integer i = 1; i <= m; ++i) {
    const MatrixRow& ra = matrix.rows[A[n + i]];
    const MatrixRow& rb = matrix.rows[B[n + i]];
    for (Integer j = 0; j < n; ++j) {
      const Byte x = ra[a_columns[j]];
      const Byte y = rb[b_columns[j]];
      if (x != y) {
        result = x > y ? 1 : -1;
        return false;
      }
    }
  }
  result = 0;
  return true;
}

Integer CompareLeafAndPermutation(leaf_pair& pair, automorphism_rec& g) {
  Integer result;
  if (!CompareLeaves(incidence_matrix, *pair.labels_a, *pair.labels_b, result)) return result;
  const Integer n = incidence_matrix.width;
  const auto& a = *pair.labels_a;
  const auto& b = *pair.labels_b;
  for (Integer j = 1; j <= n; ++j) {
    g.image[a[j]] = b[j];
    pair.image_of[a[j]] = b[j];
  }
  FillCycles(g);
  for (Integer j = 1; j <= n; ++j) pair.cycle_of[j] = g.cycle_id[j];
  pair.cycle_total = g.moved_cycle_count;
  return 0;
}

void FillCycles(automorphism_rec& g) {
  const Integer n = incidence_matrix.width;
  if (n < 0 || n > lib_nmax) IndexOutOfRange(n, 0, lib_nmax);
  // Columns 1..n without index checks; every image followed is checked to be a column.
  IndexView<Integer, 1> fixed = g.fixed.unchecked();
  IndexView<Integer, 1> cycle_start = g.cycle_start.unchecked();
  IndexView<Integer, 1> cycle_id = g.cycle_id.unchecked();
  IndexView<const Integer, 1> image = g.image.unchecked();
  std::fill_n(g.fixed.data(), n, Integer{0});
  std::fill_n(g.cycle_start.data(), n, Integer{0});
  std::fill_n(g.cycle_id.data(), n, Integer{0});
  g.fixed_count = 0;
  g.cycle_count = 0;
  g.moved_cycle_count = 0;
  for (Integer j = 1; j <= n; ++j) {
    if (fixed[j] != 0 || cycle_id[j] != 0) continue;
    if (image[j] == j) {
      fixed[j] = 1;
      ++g.fixed_count;
      continue;
    }
    const Integer id = ++g.moved_cycle_count;
    cycle_start[j] = 1;
    ++g.cycle_count;
    Integer x = j;
    do {
      cycle_id[x] = id;
      x = image[x];
      if (x < 1 || x > n) IndexOutOfRange(x, 1, n);
    } while (x != j);
  }
  for (Integer j = 1; j <= n; ++j)
    if (fixed[j] != 0) {
      cycle_start[j] = 1;
      ++g.cycle_count;
    }
}

bool MergeOrbits(const leaf_pair& /*pair*/, const automorphism_rec& g, orbit_rec& orbits) {
  const Integer n = incidence_matrix.width;
  if (n < 0 || n > lib_nmax) IndexOutOfRange(n, 0, lib_nmax);
  // Columns 1..n, orbits and cycles numbered within 1..n (FillCycles and this routine number
  // them), read without index checks.
  IndexView<Integer, 1> orbit_id = orbits.orbit_id.unchecked();
  IndexView<Integer, 1> orbit_rep = orbits.orbit_rep.unchecked();
  IndexView<const Integer, 1> cycle_id = g.cycle_id.unchecked();
  if (orbits.orbit_total == 0) {
    std::copy_n(g.cycle_id.data(), n, orbits.orbit_id.data());
    std::copy_n(g.cycle_start.data(), n, orbits.orbit_rep.data());
    orbits.orbit_total = g.moved_cycle_count;
    return true;
  }
  // Old orbits are nodes 1..T, new cycles nodes T+1..T+M; a column joins its two nodes, and
  // the merged orbits are the connected classes, numbered by their lowest column.
  const Integer T = orbits.orbit_total;
  const Integer M = g.moved_cycle_count;
  if (T < 0 || T > n || M < 0 || M > n) IndexOutOfRange(T + M, 0, 2 * n);
  IndexView<Integer, 1> parent = orbit_parent.unchecked();
  IndexView<Integer, 1> number = orbit_number.unchecked();
  IndexView<Integer, 1> merged = merged_orbit.unchecked();
  const auto root_of = [parent](Integer x) {
    while (parent[x] != x) {
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  };
  for (Integer x = 1; x <= T + M; ++x) {
    parent[x] = x;
    number[x] = 0;
  }
  Integer old_moved = 0;
  for (Integer j = 1; j <= n; ++j) {
    const Integer o = orbit_id[j];
    const Integer y = cycle_id[j];
    if (o != 0) ++old_moved;
    if (o != 0 && y != 0) {
      const Integer ro = root_of(o);
      const Integer ry = root_of(T + y);
      if (ro != ry) parent[ry] = ro;
    }
  }
  Integer total = 0, moved = 0;
  for (Integer j = 1; j <= n; ++j) {
    const Integer o = orbit_id[j];
    const Integer y = cycle_id[j];
    merged[j] = 0;
    if (o == 0 && y == 0) continue;
    const Integer root = root_of(o != 0 ? o : T + y);
    if (number[root] == 0) number[root] = ++total;
    merged[j] = number[root];
    ++moved;
  }
  for (Integer j = 1; j <= n; ++j)
    if ((orbit_id[j] != 0 || cycle_id[j] != 0) && merged[j] == 0) ConsistencyMessage("ERRR");
  IndexView<Integer, 1> listed = orbits.orbit_list.unchecked();
  std::fill_n(orbits.orbit_list.data(), total, Integer{0});
  for (Integer j = 1; j <= n; ++j) {
    const Integer id = merged[j];
    orbit_id[j] = id;
    if (id == 0) {
      orbit_rep[j] = 1;
    } else {
      orbit_rep[j] = listed[id] == 0 ? 1 : 0;
      listed[id] = 1;
    }
  }
  const bool changed = moved > old_moved || total != T;
  orbits.orbit_total = total;
  return changed;
}

void StoreGenerator(Integer slot, const automorphism_rec& g) {
  automorphism_rec& s = generator_store[slot];
  const Integer n = incidence_matrix.width;
  for (Integer j = 1; j <= n; ++j) {
    s.fixed[j] = g.fixed[j];
    s.cycle_start[j] = g.cycle_start[j];
    s.image[j] = g.image[j];
    s.cycle_id[j] = g.cycle_id[j];
  }
  s.fixed_count = g.fixed_count;
  s.cycle_count = g.cycle_count;
  s.moved_cycle_count = g.moved_cycle_count;
}

void SetupCandidates(Integer level) {
  const partition_rec& P = level_partition[level];
  candidate_set_rec& C = candidate_set[level];
  for (Integer j = 1; j <= width; ++j) C.flags[j] = 0;
  const Integer target = P.target_cell;
  C.count = 0;
  if (target < 1 || target > P.cell_count || P.cell_kind[target] != 0) return;
  const Integer start = P.cell_start[target];
  for (Integer pos = start; pos < start + P.cell_size[target]; ++pos) C.flags[P.cell_points[pos]] = 1;
  C.count = P.cell_size[target];
  if (level == 1 && block_length > 1 && C.count > block_length * block_count)
    C.count = block_length * block_count;
}

void NextCandidate(Integer& column, const candidate_set_rec& flags) {
  if (column == -1) return;
  for (Integer j = column + 1; j <= width; ++j)
    if (flags.flags[j] != 0) {
      column = j;
      return;
    }
  column = -1;
}

void PruneByStabiliser(Integer count, Integer level, candidate_set_rec& candidates,
                       const Array<Integer, 1, max_search_level>& path,
                       const Array<automorphism_rec, 1, max_generators>& store) {
  for (Integer s = 1; s <= count; ++s) {
    const automorphism_rec& g = store[s];
    bool fixes_path = true;
    for (Integer i = 1; i < level; ++i) {
      const Integer column = path[i];
      if (g.fixed[column] != 1) {
        fixes_path = false;
      } else if (g.image[column] != column) {
        ConsistencyMessage("EEEE");
      }
    }
    if (!fixes_path) continue;
    for (Integer j = 1; j <= width; ++j) candidates.flags[j] &= g.cycle_start[j];
  }
  Integer left = 0;
  for (Integer j = 1; j <= width; ++j) left += candidates.flags[j] != 0 ? 1 : 0;
  candidates.count = left;
}

void ApplyLocalInvariant(partition_rec& P, Byte complexity, Byte kind, Integer level) {
  if (complexity <= 1) return;
  Integer X = 0, Y = 0;
  for (Integer i = 1; i <= P.cell_count; ++i) {
    const Integer size = P.cell_size[i];
    if (P.cell_kind[i] == kind) {
      if (size > complexity && (X == 0 || size > P.cell_size[X])) X = i;
    } else if (size > 1 && (Y == 0 || size > P.cell_size[Y])) {
      Y = i;
    }
  }
  if (X == 0 || Y == 0) return;
  const Integer y_start = P.cell_start[Y];
  local_snapshot.cell_count = 1;
  local_snapshot.cell_start[1] = y_start;
  local_snapshot.cell_size[1] = P.cell_size[Y];
  local_snapshot.cell_kind[1] = P.cell_kind[Y];
  for (Integer pos = y_start; pos < y_start + P.cell_size[Y]; ++pos)
    local_snapshot.cell_points[pos] = P.cell_points[pos];
  Integer h = P.invariant_hash, K = 1, largest = 1;
  SplitByInvariant(local_pieces, P, local_snapshot, complexity, h, K, largest, incidence_matrix, X);
  if (K < 2) return;
  SplicePieces(P, local_pieces, X);
  CopyPartition(refine_queue, P);
  RefinePartition(P, refine_queue, level, h);
}

void CanonicalSearch() {
  genmatl& M = incidence_matrix;
  const Integer n = M.width;
  const Integer m = M.count;
  if (n < 1 || n > lib_nmax || m < 0 || m > lib_rows || n + m > lib_points)
    RunTimeError(kInputRefused, "Incidence structure beyond the tables of the canonical search",
                 "CanonicalSearch");
  width = n;
  block_length = M.search_orbit_length;
  if (block_length < 1 || block_length > n)
    RunTimeError(kInputRefused, "Orbit length outside 1..n", "CanonicalSearch");
  block_count = M.search_orbit_count == 0 ? n / block_length : M.search_orbit_count;
  if (block_count < 0 || static_cast<long long>(block_count) * block_length > n)
    RunTimeError(kInputRefused, "Orbit blocks beyond the columns", "CanonicalSearch");
  // The packed copy of the matrix lives exactly as long as this search.
  struct PackedMatrixScope {
    PackedMatrixScope() { PackIncidenceMatrix(); }
    ~PackedMatrixScope() { ReleasePackedIncidenceMatrix(); }
  } packed_scope;
  // The zero coordinates hold for this search only.
  struct ZeroCoordinatesScope {
    ~ZeroCoordinatesScope() {
      for (Integer j = 1; j <= width; ++j) zero_coordinate_of[j] = 0;
    }
  } zero_scope;
  // So does the caller's automorphism.
  struct RootAutomorphismScope {
    ~RootAutomorphismScope() { root_automorphism_known = false; }
  } root_scope;
  for (Integer t = 1; t <= n; ++t) zero_touched[t] = 0;
  zero_stamp = 0;
  bad_leaves = 0;
  orbit_blocks_flag = false;
  for (Integer i = 1; i <= max_search_level; ++i) block_flag[i] = false;

  // Level 1: the refined partition of the point colours.
  last_target_level = 0;
  PartitionFromColouring(initial_partition, colour_of_point);
  CopyPartition(level_partition[1], initial_partition);
  CopyPartition(refine_queue, initial_partition);
  Integer h;
  RefinePartition(level_partition[1], refine_queue, 1, h);
  ApplyLocalInvariant(level_partition[1], local_invariant_complexity[1], local_invariant_kind[1], 1);
  ChooseLevelTarget(1);
  search_level = 1;
  first_path_level = 0;
  generator_count = 0;
  running_order = 1;
  order_is_long = false;
  order_beyond = false;
  orbit_counter = 1;

  // The first path: always the lowest column of the target cell.
  ChooseLevelTarget(1);
  SetupCandidates(1);
  current_path[1] = level_partition[1].target_first_column;
  while (CountColumnCells(level_partition[search_level]) != n) {
    CheckDepth(search_level + 1);
    ++search_level;
    EnterNode(search_level, current_path[search_level - 1]);
    SetupCandidates(search_level);
    current_path[search_level] = level_partition[search_level].target_first_column;
  }
  const Integer leaf = search_level;
  first_path_level = leaf - 1;
  for (Integer i = 1; i <= leaf; ++i) {
    first_leaf_path[i] = current_path[i];
    best_leaf_path[i] = current_path[i];
  }
  CopyPartition(first_leaf, level_partition[leaf]);
  CopyPartition(best_leaf, level_partition[leaf]);
  best_is_first = true;
  KeepLeafRows(1, &best_leaf.cell_points);
  KeepLeafRows(2, &first_leaf.cell_points);
  M.leaf_invariant = level_partition[leaf].invariant_hash;
  M.max_level = leaf;
  search_level = leaf - 1;
  for (Integer j = 1; j <= n; ++j) {
    search_orbits.orbit_id[j] = 0;
    search_orbits.orbit_rep[j] = 1;
  }
  search_orbits.orbit_total = 0;
  for (Integer i = 1; i < leaf; ++i) candidates_taken[i] = 1;
  if (first_path_level == 1) MergeRootAutomorphism();

  while (search_level != 0) {
    const Integer level = search_level;
    if (candidates_taken[level] >= candidate_set[level].count) {
      // Back up; leaving the first path level multiplies the order by its orbit's size.
      search_level = level - 1;
      if (search_level < first_path_level) {
        if (orbit_counter % block_length == 0) orbit_counter /= block_length;
        first_path_level = search_level;
        MultiplyOrder(orbit_counter);
        orbit_counter = 1;
        if (first_path_level == 1) MergeRootAutomorphism();
      }
      continue;
    }
    ++candidates_taken[level];
    NextCandidate(current_path[level], candidate_set[level]);
    const Integer column = current_path[level];
    if (column == -1) {  // no flagged column left
      candidates_taken[level] = candidate_set[level].count;
      continue;
    }
    if (level == first_path_level) {
      if (InFirstPathOrbit(column)) ++orbit_counter;
      if (search_orbits.orbit_rep[column] == 0) continue;
    }
    if (block_length > 1 && !CandidateAdmissible(level, column)) continue;
    const Integer next = level + 1;
    if (next > M.max_level) {
      M.max_level = next;
      CheckDepth(next);
    }
    search_level = next;
    candidates_taken[next] = 0;
    current_path[next] = 0;
    EnterNode(next, column);
    candidate_set[next].count = 0;
    if (CountColumnCells(level_partition[next]) != n) {
      SetupCandidates(next);
      KeepOneZeroCandidate(next);
      if (block_length == 1 && candidate_set[next].count > 1)
        PruneByStabiliser(generator_count, next, candidate_set[next], current_path, generator_store);
      continue;
    }
    ProcessLeaf(next);
  }

  LeaveLastCells();
  for (Integer j = 1; j <= n; ++j) M.canon_pos[best_leaf.cell_points[j]] = j;
  MultiplyOrder(block_length);
  if (!order_is_long) [[likely]] {
    M.group_order = running_order;
  } else {
    // Beyond 128 bits: group_order 0, the order in group_order_long, which stays 0 when even
    // the long integers cannot hold it. The tools program names such a record as not
    // classified. No code an extension program takes comes near: its group is fixed by the
    // images of k list columns, at most (n(q - 1))^k < 2^180 elements.
    M.group_order = 0;
    M.group_order_long = long_order;
    if (order_beyond) {
      M.group_order_long = long_num{};
#if !MORVANE_PROGRAM_TOOLS
      RunTimeError(kArithmeticOverflow, "Automorphism group order beyond 1079 bits", "CanonicalSearch");
#endif
    }
  }
#if MORVANE_PROGRAM_TOOLS
  M.bad_leaf_count = bad_leaves;
#endif
}

}  // namespace morvane
