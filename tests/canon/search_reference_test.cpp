// The canonical search against a plain transcription of its rules written here: cells in
// vectors, the queue searched cell by cell for copies of a split cell (processed or not),
// tuple signatures from explicit subsets, orbits merged by listing pairs. The library's
// search must find the same leaf invariant, canonical positions, group order, deepest level,
// leaves that differ from the first, generators and orbits, whatever its shortcuts.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "canon/v111_hp.hpp"
#include "canon_test_util.hpp"
#include "support/test_support.hpp"

namespace morvane::test {
namespace {

// 32-bit Integer arithmetic of the hash (wraps like the machine integer).
std::int32_t Add32(std::int32_t h, long long x) {
  // Converts both operands to unsigned 32-bit, so the sum wraps modulo 2^32 instead of
  // overflowing, and x keeps only its low 32 bits; e.g. h = 2147483647 with x = 1 gives
  // -2147483648 after the conversion back.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(x));
}

// One partition of the n columns and m rows. Cell i occupies positions
// start[i]..start[i]+size[i]-1 of points. Kind 0 marks a column cell and 1 a row cell. Column
// points are stored as column numbers 1..n and row points as row numbers 1..m. Refine sets hash,
// and Target sets target and first_column.
struct Part {
  int count = 0;
  std::vector<int> start{0}, size{0}, kind{0};  // cells 1..count
  std::vector<int> points;                       // positions 1..n+m
  std::int32_t hash = 0;
  int target = 0, first_column = -1;
};

// A copy of one cell taken before splitting, so later splices of the partition do not change the
// points a split is measured against.
struct Cell {
  int start, size, kind;
  std::vector<int> points;
};

// A column permutation indexed 1..n. image[j] is where j goes, and fixed[j] is 1 when image[j] ==
// j. cycle_id numbers the moved cycles 1..moved_cycles in order of their lowest column, with 0 on
// fixed columns. cycle_start is 1 on each cycle's lowest column and on every fixed column.
struct Automorphism {
  std::vector<int> fixed, cycle_start, image, cycle_id;
  int moved_cycles = 0;
};

// Transcribes the canonical search with plain containers. Set the inputs, and size global, local
// and local_kind to at least depth_limit + 1 before Run, since Refine reads global[level] and
// Enter reads local[level]. Run fills the outputs, or sets too_deep and returns early without
// filling them.
class ReferenceSearch {
 public:
  // Inputs.
  int n = 0, m = 0;
  // The incidence rows, 0-based; Entry and CompareAndPermute read them with 1-based point numbers.
  Matrix a;                   // a[r-1][j-1]
  // Colour k puts a point into level-1 cell k, so the colours fix both the cells and their order.
  std::vector<int> colour;    // points 1..n+m (index 0 unused)
  // depth_limit bounds the level any path may reach. generator_limit bounds how many automorphisms
  // Store keeps, while orbits are still merged for all of them.
  int depth_limit = 0, generator_limit = 0;
  // Outputs.
  std::int32_t leaf_invariant = 0;
  // canon_pos[j] is the position of column j in the best leaf.
  std::vector<int> canon_pos;
  // The product of the factors c counted at each first-path level as the search climbs above it.
  GroupOrder group_order = 0;
  // max_level is the deepest level entered, leaves included; bad_leaves counts leaves whose matrix
  // differs from the first leaf's.
  int max_level = 0, bad_leaves = 0;
  std::vector<Automorphism> generators;
  // orbit_id numbers the column orbits by their lowest column, with 0 for a column that no
  // automorphism has moved. orbit_rep is 1 on each orbit's lowest column and on every unmoved
  // column.
  std::vector<int> orbit_id, orbit_rep;
  int orbit_total = 0;

  // Builds and refines the level-1 partition, then follows the first path to a leaf by always
  // individualising the lowest column of the target cell. It then backtracks over the remaining
  // candidates, comparing each leaf with the best and the first leaf, and prunes by the orbits and
  // generators found.
  void Run() {
    part_.assign(depth_limit + 2, Part{});
    // Level 1.
    Part R;
    R.points.assign(n + m + 1, 0);
    int C = 0;
    // C is the largest colour, so colours 1..C become cells 1..C; an unused colour gives an empty
    // cell.
    for (int p = 1; p <= n + m; ++p) C = std::max(C, colour[p]);
    R.count = C;
    R.start.assign(C + 1, 0);
    R.size.assign(C + 1, 0);
    R.kind.assign(C + 1, 0);
    for (int p = 1; p <= n + m; ++p) {
      ++R.size[colour[p]];
      // A cell's kind comes from the last point of its colour, so a colour shared by a column and
      // a row marks a row cell.
      R.kind[colour[p]] = p <= n ? 0 : 1;
    }
    R.start[1] = 1;
    // Cells lie back to back from position 1; with sizes 2 and 3, cell 2 starts at 3.
    for (int i = 1; i < C; ++i) R.start[i + 1] = R.start[i] + R.size[i];
    std::vector<int> fill(R.start);
    // fill holds each cell's next free position. Points are placed in ascending order, so every
    // cell lists its points ascending, with rows stored as p - n.
    for (int p = 1; p <= n + m; ++p) R.points[fill[colour[p]]++] = p <= n ? p : p - n;
    part_[1] = R;
    // The first refinement splits against every level-1 cell, taken in cell order.
    Part Q = R;
    std::int32_t h;
    Refine(part_[1], Q, 1, h);
    // With local[1] <= 1 this changes nothing.
    LocalInvariant(part_[1], local[1], local_kind[1], 1);
    Target(part_[1]);
    int level = 1;
    // fpl is the first-path level that backtracking is at or below. c counts the columns found in
    // the orbit of the first path's column there. Both are updated when the search climbs above
    // fpl.
    int fpl = 0;
    generators.clear();
    GroupOrder order = 1;
    int c = 1;
    // path_[l] is the column individualised at level l, ccount_[l] the number of candidates there,
    // and taken_[l] how many of them have been tried.
    path_.assign(depth_limit + 2, 0);
    flags_.assign(depth_limit + 2, std::vector<int>(n + 1, 0));
    ccount_.assign(depth_limit + 2, 0);
    taken_.assign(depth_limit + 2, 0);
    // First path.
    Target(part_[1]);
    Setup(1);
    path_[1] = part_[1].first_column;
    // A leaf is a partition with every column alone in its cell.
    while (ColumnCells(part_[level]) != n) {
      // A path that needs a level past depth_limit abandons the whole search with too_deep set.
      if (level + 1 > depth_limit) {
        too_deep = true;
        return;
      }
      ++level;
      Enter(level, path_[level - 1]);
      Setup(level);
      path_[level] = part_[level].first_column;
    }
    const int leaf = level;
    fpl = leaf - 1;
    first_path_ = path_;
    best_path_ = path_;
    first_leaf_ = part_[leaf];
    best_leaf_ = part_[leaf];
    leaf_invariant = part_[leaf].hash;
    max_level = leaf;
    // Backtracking starts one level above the first leaf. taken_ is 1 on each first-path level
    // because its first candidate was already taken.
    level = leaf - 1;
    // No orbits yet: every column is unmoved and represents itself.
    orbit_id.assign(n + 1, 0);
    orbit_rep.assign(n + 1, 1);
    orbit_total = 0;
    for (int i = 1; i < leaf; ++i) taken_[i] = 1;
    bad_leaves = 0;

    // True for a column in the orbit of the first path's column at fpl. Orbit id 0 means unmoved,
    // so a column no automorphism has moved never counts.
    auto in_first_orbit = [&](int column) {
      return orbit_id[column] != 0 && orbit_id[column] == orbit_id[first_path_[fpl]];
    };
    while (level != 0) {
      const int lambda = level;
      // Every candidate of this level has been tried, so climb. Climbing above fpl closes that
      // first-path level, and its orbit size c multiplies the order; a single row (1,1) gives c =
      // 2 at level 1 and order 2.
      if (taken_[lambda] >= ccount_[lambda]) {
        level = lambda - 1;
        if (level < fpl) {
          fpl = level;
          order *= c;
          c = 1;
        }
        continue;
      }
      ++taken_[lambda];
      int& column = path_[lambda];
      // A freshly entered level holds path 0, so the scan from column 1 finds the lowest flagged
      // column. Otherwise it finds the next flagged column after the one last tried.
      if (column != -1) {
        int next = -1;
        for (int j = column + 1; j <= n; ++j)
          if (flags_[lambda][j] != 0) {
            next = j;
            break;
          }
        column = next;
      }
      // ccount_ is kept equal to the number of flagged columns, so running out of flags before the
      // count is reached is reported as a failure.
      if (column == -1) {
        ADD_FAILURE() << "candidate count above the flagged columns at level " << lambda;
        return;
      }
      // At fpl, every candidate in the first path's orbit adds to c. A column that is not its
      // orbit's representative is skipped, because its representative is lower and was tried
      // first.
      if (lambda == fpl && in_first_orbit(column)) ++c;
      if (lambda == fpl && orbit_rep[column] == 0) continue;
      level = lambda + 1;
      // Entering a level deeper than any before checks it against depth_limit.
      if (level > max_level) {
        max_level = level;
        if (level > depth_limit) {
          too_deep = true;
          return;
        }
      }
      taken_[level] = 0;
      path_[level] = 0;
      Enter(level, path_[lambda]);
      ccount_[level] = 0;
      // Not yet a leaf: flag the target cell's columns and, when there is a choice, let Prune drop
      // those excluded by generators that fix the path above.
      if (ColumnCells(part_[level]) != n) {
        Setup(level);
        if (ccount_[level] > 1) Prune(level);
        continue;
      }
      // A leaf.
      const int l = level;
      Automorphism g;
      // On equal matrices, g maps this leaf's columns onto the best leaf's.
      int r = CompareAndPermute(part_[l].points, best_leaf_.points, g);
      // Merge runs only when r == 0. An automorphism that changes the orbits is stored. If it
      // makes the first-path column at fpl a non-representative, the search jumps back to fpl;
      // otherwise it jumps to the first level where this path leaves the best path.
      if (r == 0 && Merge(g)) {
        Store(g);
        if (orbit_rep[path_[fpl]] == 0) {
          level = fpl;
          if (in_first_orbit(path_[fpl])) ++c;
        } else {
          int i = 1;
          while (i < l && path_[i] == best_path_[i]) ++i;
          if (i < l) level = i;
        }
      } else if (r > 0) {
        leaf_invariant = part_[l].hash;
        best_path_ = path_;
        best_leaf_ = part_[l];
      }
      // An equal matrix against the first leaf gives an automorphism, counted in c when it changes
      // the orbits, and sends the search back to fpl, overriding any jump set above. A different
      // matrix is a bad leaf.
      Automorphism g2;
      const int r2 = CompareAndPermute(part_[l].points, first_leaf_.points, g2);
      if (r2 == 0) {
        if (Merge(g2)) {
          Store(g2);
          ++c;
        }
        level = fpl;
      } else {
        ++bad_leaves;
      }
    }
    // Every column of the best leaf sits alone, so positions 1..n list the columns in canonical
    // order.
    canon_pos.assign(n + 1, 0);
    for (int j = 1; j <= n; ++j) canon_pos[best_leaf_.points[j]] = j;
    group_order = order;
  }

  // global[l] is the refinement complexity at level l, where 1 means split by counts only.
  // local[l] is the complexity of the extra split at level l, with at most 1 meaning none.
  // local_kind[l] is the kind of cell that extra split cuts.
  std::vector<int> global, local, local_kind;  // per level (index 0 unused)
  bool too_deep = false;

 private:
  // part_[l] is the refined partition at level l, built from part_[l-1] by Enter.
  std::vector<Part> part_;
  std::vector<int> path_, first_path_, best_path_, ccount_, taken_;
  // flags_[l][j] is 1 while column j is still a candidate at level l.
  std::vector<std::vector<int>> flags_;
  Part first_leaf_, best_leaf_;

  // The entry between point p of a cell of the given kind and point s of the other kind.
  int Entry(int kind, int p, int s) const { return kind == 0 ? a[s - 1][p - 1] : a[p - 1][s - 1]; }

  static Cell CellOf(const Part& P, int c) {
    Cell x{P.start[c], P.size[c], P.kind[c], {}};
    for (int pos = x.start; pos < x.start + x.size; ++pos) x.points.push_back(P.points[pos]);
    return x;
  }

  // Counts the entries equal to 1 that each point of cell c has into T and splits by those counts.
  // Pieces are in ascending count, points in cell order, and largest is the 1-based number of the
  // first piece of greatest size. A same-kind cell is returned unsplit with h untouched; otherwise
  // the terms are added even if all counts are equal. For rows (1,0),(1,1) against columns {1,2},
  // the counts are 1 and 2, and h grows by 1+3+2+2+3 = 11, then 2+1+1+1 and 2+2+2+1, to 23.
  std::vector<std::vector<int>> SplitByCounts(const Part& P, const Cell& T, int c, std::int32_t& h,
                                              int& largest) const {
    const Cell X = CellOf(P, c);
    largest = 1;
    if (X.kind == T.kind) return {X.points};
    std::vector<int> count;
    for (int p : X.points) {
      int k = 0;
      for (int s : T.points) k += Entry(X.kind, p, s) == 1 ? 1 : 0;
      count.push_back(k);
    }
    std::vector<int> value, mult;
    for (int k : count) {
      // Distinct counts in order of first appearance, each with its number of points.
      auto it = std::find(value.begin(), value.end(), k);
      if (it == value.end()) {
        value.push_back(k);
        mult.push_back(1);
      } else {
        ++mult[it - value.begin()];
      }
    }
    std::vector<int> order(value.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return value[x] < value[y]; });
    // The first term is reduced modulo 1000000 together with h, before the per-count terms c + i +
    // count + multiplicity are added.
    h = Add32(h, static_cast<long long>(T.start) + X.start + T.size + X.size + (T.kind == 1 ? 1 : 3)) %
        1000000;
    for (std::size_t i = 0; i < order.size(); ++i)
      h = Add32(h, static_cast<long long>(c) + static_cast<long long>(i + 1) + value[order[i]] + mult[order[i]]);
    std::vector<std::vector<int>> pieces;
    for (std::size_t i = 0; i < order.size(); ++i) {
      pieces.emplace_back();
      for (std::size_t k = 0; k < X.points.size(); ++k)
        if (count[k] == value[order[i]]) pieces.back().push_back(X.points[k]);
      if (pieces.back().size() > pieces[largest - 1].size()) largest = static_cast<int>(i + 1);
    }
    return pieces;
  }

  // For each set U of 1..a_max points of cell c, sums each T point's entries against U, using
  // entries as they stand rather than only ones. For each v with nv > 0 points of T summing to v,
  // it adds v*v for columns or v for rows to component nv of each member's signature, modulo
  // 65000. Pieces are groups of equal signatures in ascending lexicographic order, and no hash is
  // touched. A single column with ones against two of three rows adds 1 to component 2.
  std::vector<std::vector<int>> SplitByInvariant(const Part& P, const Cell& T, int a_in, int c,
                                                 int& largest) const {
    const Cell X = CellOf(P, c);
    largest = 1;
    // A cell of T's kind, or a single point, cannot split.
    if (X.kind == T.kind || X.size == 1) return {X.points};
    const int size = X.size, t = T.size;
    // a_max caps the set size at size - 1 and at t. When it is below 1, every signature stays zero
    // and the cell comes back as one piece.
    const int a_max = std::min({a_in, size - 1, t});
    std::vector<std::vector<int>> sig(size, std::vector<int>(t + 1, 0));
    std::vector<int> U;
    // Visits each set once, by increasing position, with recursion depth bounded by a_max.
    std::function<void(int)> visit = [&](int from) {
      for (int x = from; x < size; ++x) {
        U.push_back(x);
        std::vector<int> sum(t, 0);
        for (int s = 0; s < t; ++s)
          for (int e : U) sum[s] += Entry(X.kind, X.points[e], T.points[s]);
        for (int v = 1; v <= a_max; ++v) {
          const int nv = static_cast<int>(std::count(sum.begin(), sum.end(), v));
          if (nv == 0) continue;
          const int w = X.kind == 0 ? v * v : v;
          for (int e : U) sig[e][nv] = (sig[e][nv] + w) % 65000;
        }
        if (static_cast<int>(U.size()) < a_max) visit(x + 1);
        U.pop_back();
      }
    };
    if (a_max >= 1) visit(0);
    // Groups in order of first appearance, then a stable sort by the vectors.
    std::vector<int> group_of(size, -1);
    std::vector<std::vector<int>> group_sig;
    for (int k = 0; k < size; ++k) {
      // Signatures in group_sig are distinct, so at most one group matches.
      for (std::size_t g = 0; g < group_sig.size(); ++g)
        if (group_sig[g] == sig[k]) group_of[k] = static_cast<int>(g);
      if (group_of[k] < 0) {
        group_of[k] = static_cast<int>(group_sig.size());
        group_sig.push_back(sig[k]);
      }
    }
    std::vector<int> order(group_sig.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
      for (int i = 1; i <= t; ++i)
        if (group_sig[x][i] != group_sig[y][i]) return group_sig[x][i] < group_sig[y][i];
      return false;
    });
    std::vector<std::vector<int>> pieces;
    for (std::size_t i = 0; i < order.size(); ++i) {
      pieces.emplace_back();
      for (int k = 0; k < size; ++k)
        if (group_of[k] == order[i]) pieces.back().push_back(X.points[k]);
      if (pieces.back().size() > pieces[largest - 1].size()) largest = static_cast<int>(i + 1);
    }
    return pieces;
  }

  // Writes the pieces in order over cell c's positions and replaces its entry with K consecutive
  // cells of the same kind. Later cells' numbers grow by K - 1, while their starts stay because
  // the pieces exactly fill the old cell.
  static void Splice(Part& P, const std::vector<std::vector<int>>& pieces, int c) {
    const int K = static_cast<int>(pieces.size());
    int pos = P.start[c];
    const int kind = P.kind[c];
    std::vector<int> st, sz;
    for (const auto& piece : pieces) {
      st.push_back(pos);
      sz.push_back(static_cast<int>(piece.size()));
      for (int p : piece) P.points[pos++] = p;
    }
    P.start.erase(P.start.begin() + c);
    P.size.erase(P.size.begin() + c);
    P.kind.erase(P.kind.begin() + c);
    P.start.insert(P.start.begin() + c, st.begin(), st.end());
    P.size.insert(P.size.begin() + c, sz.begin(), sz.end());
    P.kind.insert(P.kind.begin() + c, K, kind);
    P.count += K - 1;
  }

  // Splits P against the cells of queue Q in order until P is discrete or the queue is exhausted,
  // and Q grows as cells split. The hash continues from the previous level's hash, or from 0 at
  // level 1, whatever P.hash held before.
  void Refine(Part& P, Part& Q, int level, std::int32_t& h) {
    h = level == 1 ? 0 : part_[level - 1].hash;
    // Complexity 1, or a splitting cell of one point, uses counts; anything else uses tuple
    // signatures.
    const int cx = global[level];
    int qi = 1;
    while (P.count != n + m && qi <= Q.count) {
      const Cell T = CellOf(Q, qi);
      ++qi;
      // Cell 1 is always passed to the split; later cells only when larger than one point and of
      // the other kind. With counts, a single-point cell 1 of the other kind still adds its hash
      // terms.
      int c = 1;
      for (;;) {
        int largest = 1;
        const auto pieces = cx == 1 || T.size == 1 ? SplitByCounts(P, T, c, h, largest)
                                                   : SplitByInvariant(P, T, cx, c, largest);
        const int K = static_cast<int>(pieces.size());
        if (K > 1) {
          // ps[i] is the start position that piece i takes in P.
          std::vector<int> ps(K + 1);
          ps[1] = P.start[c];
          for (int i = 1; i < K; ++i) ps[i + 1] = ps[i] + static_cast<int>(pieces[i - 1].size());
          // Fills queue entry `entry` with piece i, copying its points into Q.points at the same
          // positions, where CellOf reads them.
          auto put = [&](int entry, int i) {
            Q.start[entry] = ps[i];
            Q.size[entry] = static_cast<int>(pieces[i - 1].size());
            Q.kind[entry] = P.kind[c];
            for (std::size_t k = 0; k < pieces[i - 1].size(); ++k) Q.points[ps[i] + k] = pieces[i - 1][k];
          };
          const int old_start = P.start[c], old_size = P.size[c];
          // Every queue entry holding the old cell, processed or not, becomes its largest piece,
          // and the other pieces are appended. If no entry holds the old cell, the largest piece
          // is not queued.
          for (int i = 1; i <= Q.count; ++i)
            if (Q.start[i] == old_start && Q.size[i] == old_size) put(i, largest);
          for (int i = 1; i <= K; ++i) {
            if (i == largest) continue;
            ++Q.count;
            Q.start.push_back(0);
            Q.size.push_back(0);
            Q.kind.push_back(0);
            put(Q.count, i);
          }
          Splice(P, pieces, c);
          // Skips past the new pieces, so they are not split again against the same T.
          c += K - 1;
        }
        ++c;
        while (c <= P.count && (P.size[c] == 1 || P.kind[c] == T.kind)) ++c;
        if (c > P.count) break;
      }
    }
    // The target is cleared here; Target picks it after any local invariant has run.
    P.target = 0;
    P.hash = h;
  }

  // Moves column v to the front of its cell and cuts it off as a singleton cell placed before the
  // rest, which keeps its order: {1, 2, 4, 5} with v = 4 becomes {4}, {1, 2, 5}. Only positions
  // 1..n are searched, so the column cells must come first.
  static void Individualise(Part& P, int v, int n) {
    int position = 0;
    for (int pos = 1; pos <= n; ++pos)
      if (P.points[pos] == v) position = pos;
    int cell = 0;
    for (int i = 1; i <= P.count; ++i)
      if (position >= P.start[i] && position < P.start[i] + P.size[i]) cell = i;
    // A column absent from positions 1..n fails here and leaves P unchanged.
    ASSERT_NE(cell, 0);
    for (int pos = position; pos > P.start[cell]; --pos) P.points[pos] = P.points[pos - 1];
    P.points[P.start[cell]] = v;
    P.start.insert(P.start.begin() + cell + 1, P.start[cell] + 1);
    P.size.insert(P.size.begin() + cell + 1, P.size[cell] - 1);
    P.kind.insert(P.kind.begin() + cell + 1, P.kind[cell]);
    P.size[cell] = 1;
    ++P.count;
  }

  // The target is the first column cell of greatest size among those with at least two points, or
  // cell 1 when none has two. first_column is the lowest column number in the target cell.
  void Target(Part& P) const {
    // point_cell maps columns to 1..n and rows to n+1..n+m.
    std::vector<int> point_cell(n + m + 1, 0);
    for (int i = 1; i <= P.count; ++i)
      for (int pos = P.start[i]; pos < P.start[i] + P.size[i]; ++pos)
        point_cell[P.points[pos] + (P.kind[i] == 0 ? 0 : n)] = i;
    int target = 0;
    for (int i = 1; i <= P.count; ++i)
      if (P.kind[i] == 0 && P.size[i] >= 2 && (target == 0 || P.size[i] > P.size[target])) target = i;
    if (target == 0) target = 1;
    P.target = target;
    P.first_column = -1;
    for (int j = 1; j <= n && P.first_column < 0; ++j)
      if (point_cell[j] == target) P.first_column = j;
  }

  // Equals n exactly when every column is alone, which is the leaf test.
  static int ColumnCells(const Part& P) {
    int k = 0;
    for (int i = 1; i <= P.count; ++i) k += P.kind[i] == 0 ? 1 : 0;
    return k;
  }

  // With b > 1, takes the largest cell of `kind` with more than b points and the largest cell of
  // the other kind with more than one, ties going to the first. It splits the first against a
  // snapshot of the second by tuple signatures of complexity b. If that splits, it refines with
  // every cell queued, and that refinement restarts its hash from the level's starting value.
  void LocalInvariant(Part& P, int b, int kind, int level) {
    if (b <= 1) return;
    int X = 0, Y = 0;
    for (int i = 1; i <= P.count; ++i) {
      if (P.kind[i] == kind && P.size[i] > b && (X == 0 || P.size[i] > P.size[X])) X = i;
      if (P.kind[i] != kind && P.size[i] > 1 && (Y == 0 || P.size[i] > P.size[Y])) Y = i;
    }
    if (X == 0 || Y == 0) return;
    int largest;
    const auto pieces = SplitByInvariant(P, CellOf(P, Y), b, X, largest);
    if (pieces.size() < 2) return;
    Splice(P, pieces, X);
    Part Q = P;
    std::int32_t h;
    Refine(P, Q, level, h);
  }

  // Copies the previous level, individualises v, and refines against a queue holding only the cell
  // {v}. That cell sits at position 1 of Q, so the counts' hash term sees start 1. The level's
  // local invariant and the target choice follow.
  void Enter(int level, int v) {
    part_[level] = part_[level - 1];
    Individualise(part_[level], v, n);
    Part Q;
    Q.count = 1;
    Q.start = {0, 1};
    Q.size = {0, 1};
    Q.kind = {0, 0};
    Q.points.assign(n + m + 1, 0);
    Q.points[1] = v;
    std::int32_t h;
    Refine(part_[level], Q, level, h);
    LocalInvariant(part_[level], local[level], local_kind[level], level);
    Target(part_[level]);
  }

  // Runs only on non-leaves, where some column cell has two points, so the target is a column cell
  // and all its columns become candidates.
  void Setup(int level) {
    const Part& P = part_[level];
    std::fill(flags_[level].begin(), flags_[level].end(), 0);
    for (int pos = P.start[P.target]; pos < P.start[P.target] + P.size[P.target]; ++pos)
      flags_[level][P.points[pos]] = 1;
    ccount_[level] = P.size[P.target];
  }

  // For each stored generator that fixes every column on the path above this level, keeps only the
  // lowest column of each of its cycles and its fixed columns. A generator (2 3) keeps 2 and drops
  // 3; the count is recomputed after each generator.
  void Prune(int level) {
    for (const Automorphism& g : generators) {
      bool fixes = true;
      for (int i = 1; i < level; ++i) fixes = fixes && g.fixed[path_[i]] == 1;
      if (!fixes) continue;
      for (int j = 1; j <= n; ++j) flags_[level][j] &= g.cycle_start[j];
      ccount_[level] = static_cast<int>(std::count(flags_[level].begin() + 1, flags_[level].end(), 1));
    }
  }

  // Generators beyond generator_limit are dropped, though their orbits were merged before this
  // call.
  void Store(const Automorphism& g) {
    if (static_cast<int>(generators.size()) < generator_limit) generators.push_back(g);
  }

  // Compares the matrices whose columns and rows are in the order of leaves A and B, row by row,
  // and returns the sign of the first differing entry. On equality, g maps A's column at each
  // position to B's. For example, image 2, 1, 3 gives cycle 1 = {1, 2} starting at 1, with column
  // 3 fixed.
  int CompareAndPermute(const std::vector<int>& A, const std::vector<int>& B, Automorphism& g) const {
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= n; ++j) {
        // Row positions n+1..n+m hold row numbers; column positions 1..n hold column numbers.
        const int x = a[A[n + i] - 1][A[j] - 1], y = a[B[n + i] - 1][B[j] - 1];
        if (x != y) return x > y ? 1 : -1;
      }
    g.image.assign(n + 1, 0);
    g.fixed.assign(n + 1, 0);
    g.cycle_start.assign(n + 1, 0);
    g.cycle_id.assign(n + 1, 0);
    for (int j = 1; j <= n; ++j) g.image[A[j]] = B[j];
    g.moved_cycles = 0;
    for (int j = 1; j <= n; ++j) {
      if (g.fixed[j] != 0 || g.cycle_id[j] != 0) continue;
      if (g.image[j] == j) {
        g.fixed[j] = 1;
        continue;
      }
      ++g.moved_cycles;
      g.cycle_start[j] = 1;
      // Follows the cycle from its lowest column until it returns to it.
      for (int x = j; g.cycle_id[x] == 0; x = g.image[x]) g.cycle_id[x] = g.moved_cycles;
    }
    for (int j = 1; j <= n; ++j)
      if (g.fixed[j] != 0) g.cycle_start[j] = 1;
    return 0;
  }

  // The first automorphism's cycles become the orbits. Later, columns whose (orbit, cycle) pairs
  // are linked through a shared nonzero number are joined and numbered by their lowest column.
  // Orbits {1,2} and {5,6} with g = (2 3) give {1,2,3} as 1 and {5,6} as 2. Returns true when more
  // columns are moved or the orbit count changes.
  bool Merge(const Automorphism& g) {
    if (orbit_total == 0) {
      orbit_id = g.cycle_id;
      orbit_rep = g.cycle_start;
      orbit_total = g.moved_cycles;
      return true;
    }
    int old_moved = 0;
    for (int j = 1; j <= n; ++j) old_moved += orbit_id[j] != 0 ? 1 : 0;
    std::vector<int> merged(n + 1, 0);
    int number = 0;
    for (;;) {
      int j0 = 0;
      for (int j = 1; j <= n && j0 == 0; ++j)
        if (merged[j] == 0 && (orbit_id[j] != 0 || g.cycle_id[j] != 0)) j0 = j;
      if (j0 == 0) break;
      std::vector<std::pair<int, int>> listed{{orbit_id[j0], g.cycle_id[j0]}};
      // Adds pairs that share a nonzero component with a listed pair until none is added.
      for (bool added = true; added;) {
        added = false;
        for (int j = 1; j <= n; ++j) {
          if (merged[j] != 0) continue;
          const std::pair<int, int> pr{orbit_id[j], g.cycle_id[j]};
          if (std::find(listed.begin(), listed.end(), pr) != listed.end()) continue;
          bool shares = false;
          for (const auto& l : listed)
            shares = shares || (pr.first != 0 && pr.first == l.first) || (pr.second != 0 && pr.second == l.second);
          if (shares) {
            listed.push_back(pr);
            added = true;
          }
        }
      }
      ++number;
      for (int j = 1; j <= n; ++j)
        if (merged[j] == 0 &&
            std::find(listed.begin(), listed.end(), std::make_pair(orbit_id[j], g.cycle_id[j])) != listed.end())
          merged[j] = number;
    }
    int moved = 0;
    for (int j = 1; j <= n; ++j) moved += merged[j] != 0 ? 1 : 0;
    const bool changed = moved > old_moved || number != orbit_total;
    orbit_id = merged;
    // Each orbit's lowest column is its representative; unmoved columns represent themselves.
    std::vector<bool> seen(number + 1, false);
    for (int j = 1; j <= n; ++j) {
      if (merged[j] == 0) {
        orbit_rep[j] = 1;
      } else {
        orbit_rep[j] = seen[merged[j]] ? 0 : 1;
        seen[merged[j]] = true;
      }
    }
    orbit_total = number;
    return changed;
  }
};

// The arguments q, k and n as handed to RandomCode, printed as q and [n,k].
struct Case { int q, k, n; };

class SearchReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetDefaultSearchSettings(); }

  // Numbers the colours of incidence_matrix, runs the reference and the library's search on
  // it with the current settings, and compares everything the search reports.
  void CompareWithReference(int coordinate_rows) {
    // The reference reads the same numbered colours, limits and per-level settings as the library,
    // so both searches start from identical input.
    NumberPointColours(coordinate_rows);
    ReferenceSearch ref;
    ref.n = incidence_matrix.width;
    ref.m = incidence_matrix.count;
    ref.a = CurrentRows();
    ref.colour.assign(ref.n + ref.m + 1, 0);
    for (int p = 1; p <= ref.n + ref.m; ++p) ref.colour[p] = colour_of_point[p];
    ref.depth_limit = max_search_level;
    ref.generator_limit = max_generators;
    ref.global.assign(max_search_level + 1, 1);
    ref.local.assign(max_search_level + 1, 0);
    ref.local_kind.assign(max_search_level + 1, 0);
    for (int l = 1; l <= max_search_level; ++l) {
      ref.global[l] = global_invariant_complexity[l];
      ref.local[l] = local_invariant_complexity[l];
      ref.local_kind[l] = local_invariant_kind[l];
    }
    ref.Run();
    // A reference run past the depth limit filled no outputs, so the comparison stops there.
    ASSERT_FALSE(ref.too_deep);
    CanonicalSearch();
    const genmatl& M = incidence_matrix;
    EXPECT_EQ(M.leaf_invariant, ref.leaf_invariant);
    // Group orders are compared as text.
    EXPECT_EQ(OrderText(M.group_order), OrderText(ref.group_order));
    EXPECT_EQ(M.max_level, ref.max_level);
#if MORVANE_PROGRAM_TOOLS
    // The bad leaf count is only compared when the program tools are built.
    EXPECT_EQ(M.bad_leaf_count, ref.bad_leaves);
#endif
    for (int j = 1; j <= ref.n; ++j) EXPECT_EQ(M.canon_pos[j], ref.canon_pos[j]) << "column " << j;
    // Generators must match in number and in store order, with image and cycle starts compared
    // column by column.
    ASSERT_EQ(generator_count, static_cast<Integer>(ref.generators.size()));
    for (int s = 1; s <= generator_count; ++s)
      for (int j = 1; j <= ref.n; ++j) {
        EXPECT_EQ(generator_store[s].image[j], ref.generators[s - 1].image[j]) << "generator " << s;
        EXPECT_EQ(generator_store[s].cycle_start[j], ref.generators[s - 1].cycle_start[j]);
      }
    EXPECT_EQ(search_orbits.orbit_total, ref.orbit_total);
    for (int j = 1; j <= ref.n; ++j) {
      EXPECT_EQ(search_orbits.orbit_id[j], ref.orbit_id[j]) << "column " << j;
      EXPECT_EQ(search_orbits.orbit_rep[j], ref.orbit_rep[j]) << "column " << j;
    }
  }

  // Local invariants split column cells at odd levels and row cells at even ones.
  void SetComplexities(int global, int local) {
    for (int l = 1; l <= setting_levels; ++l) {
      global_invariant_complexity[l] = static_cast<Byte>(global);
      local_invariant_complexity[l] = static_cast<Byte>(local);
      local_invariant_kind[l] = static_cast<Byte>((l + 1) % 2);
    }
  }
};

// Two structures worked through by hand, rule by rule.
TEST_F(SearchReferenceTest, HandWorkedStructures) {
  // B is the library's bucket count; the expected hashes below cover two values of it.
  const Integer B = lib.store_buckets;
  // Rows (1,0) and (1,1). Level 1: the row cell splits by counts 1, 2 against the column cell
  // (h = 1+3+2+2+3 = 11, then + 2+1+1+1 and + 2+2+2+1: 23); then the column cell splits
  // against row 1 (h = 23+3+1+1+2+1 = 31, + 1+1+0+1 and + 1+2+1+1: 39) into {2}, {1}: a leaf
  // at level 1 with column 2 first. Canonical rows (0,1) and (1,1): words 2 and 3, sorted 3, 2.
  LoadMatrix({{1, 0}, {1, 1}}, 2);
  // Returns the store bucket of the canonical form.
  Integer hash = CanonicalFormOfIncidence(0, B);
  EXPECT_EQ(incidence_matrix.leaf_invariant, 39);
  EXPECT_EQ(OrderText(incidence_matrix.group_order), "1");
  EXPECT_EQ(incidence_matrix.max_level, 1);
  EXPECT_EQ(incidence_matrix.canon_pos[1], 2);
  EXPECT_EQ(incidence_matrix.canon_pos[2], 1);
  EXPECT_EQ(canonical_form.words, 1);
  EXPECT_EQ(canonical_form.rows[1][1], 3u);
  EXPECT_EQ(canonical_form.rows[2][1], 2u);
  EXPECT_EQ(canonical_form.order, 1);
  // s = 39, + (1+3)(3+11535), + (2+3)(2+11535), each modulo B.
  EXPECT_EQ(hash, ((39 + 4LL * 11538) % B + 5LL * 11537) % B);
  EXPECT_EQ(hash, B == 333333 ? 103876 : 3880);
  // One row (1,1). Level 1: only the column cell splits against the row, into one piece
  // (h = 3+1+1+2+1 = 8, + 1+1+1+2: 13). The first path takes column 1 and reaches a leaf at
  // level 2 (no further terms: the hash stays 13); column 2 gives an equal leaf, the
  // automorphism (1 2): one orbit {1, 2}, c = 2, group order 2.
  LoadMatrix({{1, 1}}, 2);
  hash = CanonicalFormOfIncidence(0, B);
  EXPECT_EQ(incidence_matrix.leaf_invariant, 13);
  EXPECT_EQ(OrderText(incidence_matrix.group_order), "2");
  EXPECT_EQ(incidence_matrix.max_level, 2);
  EXPECT_EQ(incidence_matrix.canon_pos[1], 1);
  EXPECT_EQ(incidence_matrix.canon_pos[2], 2);
  ASSERT_EQ(generator_count, 1);
  EXPECT_EQ(generator_store[1].image[1], 2);
  EXPECT_EQ(generator_store[1].image[2], 1);
  EXPECT_EQ(search_orbits.orbit_total, 1);
  EXPECT_EQ(search_orbits.orbit_id[1], 1);
  EXPECT_EQ(search_orbits.orbit_id[2], 1);
  EXPECT_EQ(search_orbits.orbit_rep[1], 1);
  EXPECT_EQ(search_orbits.orbit_rep[2], 0);
  EXPECT_EQ(canonical_form.rows[1][1], 3u);
  EXPECT_EQ(canonical_form.order, 2);
  EXPECT_EQ(hash, B == 333333 ? 46165 : 12833);
}

TEST_F(SearchReferenceTest, RandomMatricesWithColouredColumns) {
  const unsigned seed = 3101;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 150; ++trial) {
    const int n = 2 + static_cast<int>(rng() % 11), m = 1 + static_cast<int>(rng() % 13);
    Matrix rows(m, std::vector<int>(n));
    // Each entry is 1 with probability 1/density.
    const int density = 2 + static_cast<int>(rng() % 3);
    for (auto& r : rows)
      for (auto& e : r) e = static_cast<int>(rng() % density == 0);
    if (trial % 5 == 0) rows.push_back(rows[0]);  // a repeated row
    std::vector<int> colours(n, 1);
    // In every third trial the columns take colour 1 or 2.
    if (trial % 3 == 1)
      for (auto& c : colours) c = 1 + static_cast<int>(rng() % 2);
    LoadMatrix(rows, n, colours);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " " << m << "x" << n);
    CompareWithReference(0);
  }
}

TEST_F(SearchReferenceTest, CodeStructuresOverSmallFields) {
  const unsigned seed = 3102;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // Each case is drawn four times.
  const Case cases[] = {{2, 3, 7}, {2, 4, 10}, {2, 5, 12}, {3, 2, 5}, {3, 3, 7}, {4, 2, 5}, {4, 3, 6}, {5, 2, 5}};
  for (const Case& cs : cases)
    for (int trial = 0; trial < 4; ++trial) {
      SCOPED_TRACE(testing::Message() << "q " << cs.q << " [" << cs.n << "," << cs.k << "] trial " << trial);
      CompareWithReference(LoadCodeIncidence(RandomCode(rng, cs.q, cs.k, cs.n)));
    }
  for (const char* name : {"hamming_7_4_3", "ext_hamming_8_4_4", "rm_1_4_16_5_8", "hexacode_6_3_4"}) {
    SCOPED_TRACE(name);
    const TextbookCode& t = TextbookCodeNamed(name);
    CompareWithReference(LoadCodeIncidence(CodeFromRows(t.q, t.rows)));
  }
}

// Structures wider and taller than one 64-bit word, where the refinement counts large
// splitting cells a word at a time.
TEST_F(SearchReferenceTest, StructuresBeyondOneWord) {
  const unsigned seed = 3105;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  for (int trial = 0; trial < 12; ++trial) {
    const int n = 60 + static_cast<int>(rng() % 80), m = 60 + static_cast<int>(rng() % 140);
    Matrix rows(m, std::vector<int>(n));
    const int density = 2 + trial % 6;
    for (auto& r : rows)
      for (auto& e : r) e = static_cast<int>(rng() % density == 0);
    // A few repeated columns, so that the tree branches.
    for (int j = 0; j < 4; ++j)
      for (auto& r : rows) r[n - 1 - j] = r[j];
    std::vector<int> colours(n, 1);
    if (trial % 2 == 1)
      for (auto& c : colours) c = 1 + static_cast<int>(rng() % 3);
    LoadMatrix(rows, n, colours);
    SCOPED_TRACE(testing::Message() << "trial " << trial << " " << m << "x" << n);
    CompareWithReference(0);
  }
  // Code structures of this scale, each drawn from its own generator seeded with n.
  for (const Case& cs : {Case{2, 6, 40}, Case{3, 4, 30}, Case{4, 3, 24}}) {
    std::mt19937 code_rng(seed + cs.n);
    SCOPED_TRACE(testing::Message() << "q " << cs.q << " [" << cs.n << "," << cs.k << "]");
    CompareWithReference(LoadCodeIncidence(RandomCode(code_rng, cs.q, cs.k, cs.n)));
  }
}

// Structures with large groups: pruning by orbits and stabilisers, many generators, deep trees.
TEST_F(SearchReferenceTest, SymmetricStructures) {
  const unsigned seed = 3104;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // Circulant matrices (every cyclic shift of a random row), some with a second orbit of rows.
  for (int trial = 0; trial < 40; ++trial) {
    const int n = 4 + static_cast<int>(rng() % 10);
    Matrix rows;
    // Odd trials add a second row orbit from a second base row; a cyclic shift of the columns maps
    // each row orbit onto itself.
    for (int orbit = 0; orbit < 1 + trial % 2; ++orbit) {
      std::vector<int> base(n);
      for (auto& e : base) e = static_cast<int>(rng() % 2);
      for (int s = 0; s < n; ++s) {
        std::vector<int> r(n);
        for (int j = 0; j < n; ++j) r[(j + s) % n] = base[j];
        rows.push_back(r);
      }
    }
    LoadMatrix(rows, n);
    SCOPED_TRACE(testing::Message() << "circulant trial " << trial << " n " << n);
    CompareWithReference(0);
  }
  // The pairs and the triples of a set, and disjoint copies of a structure.
  for (int n : {4, 5, 6, 7}) {
    for (int size : {2, 3}) {
      Matrix rows;
      // All size-subsets of the n columns: every column permutation maps the rows onto themselves,
      // so the group order is n!.
      for (int mask = 0; mask < (1 << n); ++mask) {
        if (__builtin_popcount(mask) != size) continue;
        std::vector<int> r(n);
        for (int j = 0; j < n; ++j) r[j] = (mask >> j) & 1;
        rows.push_back(r);
      }
      LoadMatrix(rows, n);
      SCOPED_TRACE(testing::Message() << size << "-subsets of " << n);
      CompareWithReference(0);
    }
  }
  for (int copies : {2, 3}) {
    // Block-diagonal copies, so permutations of whole copies join each plane's own symmetries.
    const Matrix fano = {{1, 1, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 1, 0, 0}, {0, 0, 1, 1, 0, 1, 0},
                         {0, 0, 0, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 1},
                         {1, 0, 1, 0, 0, 0, 1}};
    Matrix rows;
    for (int c = 0; c < copies; ++c)
      for (const auto& f : fano) {
        std::vector<int> r(7 * copies, 0);
        for (int j = 0; j < 7; ++j) r[7 * c + j] = f[j];
        rows.push_back(r);
      }
    LoadMatrix(rows, 7 * copies);
    SCOPED_TRACE(testing::Message() << copies << " Fano planes");
    CompareWithReference(0);
  }
  for (const char* name : {"golay_24_12_8", "simplex_15_4_8", "ternary_golay_12_6_6", "gf5_conic_6_3_4"}) {
    SCOPED_TRACE(name);
    const TextbookCode& t = TextbookCodeNamed(name);
    CompareWithReference(LoadCodeIncidence(CodeFromRows(t.q, t.rows)));
  }
}

TEST_F(SearchReferenceTest, TupleAndLocalInvariants) {
  const unsigned seed = 3103;
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 rng(seed);
  // Every global complexity 1..3 paired with local complexity 0, 2 or 3, where 0 turns the extra
  // split off.
  for (int global : {1, 2, 3}) {
    for (int local : {0, 2, 3}) {
      SetComplexities(global, local);
      SCOPED_TRACE(testing::Message() << "global " << global << " local " << local);
      for (int trial = 0; trial < 12; ++trial) {
        const int n = 3 + static_cast<int>(rng() % 8), m = 2 + static_cast<int>(rng() % 9);
        Matrix rows(m, std::vector<int>(n));
        for (auto& r : rows)
          for (auto& e : r) e = static_cast<int>(rng() % 2);
        LoadMatrix(rows, n);
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        CompareWithReference(0);
      }
      for (const char* name : {"hamming_7_4_3", "ext_hamming_8_4_4"}) {
        SCOPED_TRACE(name);
        const TextbookCode& t = TextbookCodeNamed(name);
        CompareWithReference(LoadCodeIncidence(CodeFromRows(t.q, t.rows)));
      }
      SCOPED_TRACE("ternary");
      // One random ternary code for each pair of settings.
      CompareWithReference(LoadCodeIncidence(RandomCode(rng, 3, 2, 5)));
    }
  }
}

}  // namespace
}  // namespace morvane::test
