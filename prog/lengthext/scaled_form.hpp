// The scaled form of a capped length run: partial and complete codes over GF(q), q > 2,
// joined by the maps that keep the column caps, without a canonical search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canon/store.hpp"
#include "field/tables.hpp"

namespace morvane {

// Codes of a run whose caps restrict the search, over GF(q) with q > 2.
// The caps count, for every dimension d and row i >= d, the added columns that are equal over
// rows 1..d-1 and row i. Scaling a row keeps which added columns are equal over any set of
// rows; scaling a single column does not. Two partial codes are one here when a map of the
// following kind carries the completed rows of one onto those of the other, the rest of the
// start matrix staying as it is:
// - a permutation of the added columns;
// - a nonzero scalar per row: rows that share a nonzero input column take one scalar (those
//   columns are scaled back by its inverse), rows with no input entry take any; with
//   self-orthogonality a scalar of rows with input entries squares to 1, so that its input
//   columns are scaled back by a scalar that squares to 1 as well;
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
// Self-orthogonality is kept by every such map because the input columns are scaled only by
// scalars squaring to 1: if the map puts row sigma(p) times a_p at position p, the input part
// Y satisfies M Y P C = Y (M the rows so mapped, P the column permutation, C the column
// scalars, C^2 = 1), so Y Y^T = M Y Y^T M^T, and the code [X | Y] goes to [M X Q | Y] with the
// inner products M (X X^T + Y Y^T) M^T: the product of positions p and p' is a_p a_p' times
// that of rows sigma(p) and sigma(p'), and products that are 0 stay 0. Rows that share an input
// column but hold different entries in it may be exchanged only with scalars that differ: over
// GF(5), rows with entries 1 and 2 in their one input column go to each other's position times
// 2 and 3, the column times 4. Such scalars need not square to 1, but the diagonal of the
// relation above gives a_i^2 (y_j . y_j) = y_i . y_i and a_j^2 (y_i . y_i) = y_j . y_j: the
// squares of the two scalars are the ratios of the rows' own products (equal, 4 and 4, in the
// example), which is what keeps each row's own product; the code requires of the row scalars
// only what the input part allows, and of the column scalars that they square to 1.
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
//
// Why two partial codes with one form may be joined. The maps above that also keep the
// completed rows on completed positions form a group H (the input part, the runs, the set of
// completed rows and the admissible scalars are each kept by products and inverses). The form
// of a code A is the least image of A under H, the images compared position by position; the
// search above reaches that least image exactly when every choice it keeps at position i can
// be completed to a whole map of H, so the maps are restricted to H before the least choice
// at a position is taken, and a code whose choices run out is left unjoined. Equal forms
// then mean h1(A) = h2(B) for some h1, h2 in H, so B = h2^-1 h1 (A): one map of H, which keeps
// the caps, carries A onto B. Where H has too many maps to list, the subgroup generated by the
// exchanges of two rows in H stands for it: a smaller group joins fewer codes, never wrong ones.
class ScaledForm {
 public:
  static constexpr Integer kMaxChoices = 4096;
  // Bounds of the search for the row maps of an input part; past them the rows are placed by
  // the classes of their exchanges.
  static constexpr Integer kMaxMaps = 20000;

  // max_maps, max_choices: the bounds above (tests take smaller ones to reach what lies past
  // them).
  explicit ScaledForm(Integer max_maps = kMaxMaps, Integer max_choices = kMaxChoices)
      : max_maps_(max_maps), max_choices_(max_choices) {}

  // The form of full_code into canonical_form and its store hash; false when the code is left
  // without one.
  // with_input_maps: the row maps that the input part allows join in (runs whose caps restrict
  // the search).
  bool Build(Integer buckets, Integer& hash, bool with_input_maps);
  // The last form placed the rows by the classes of their exchanges.
  bool PlacedByClasses() const { return maps_ != nullptr && maps_->by_classes; }

 private:
  static constexpr Integer kRowsMax = 21;
  static constexpr std::size_t kStride = kRowsMax + 1;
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
    // Too many maps to list: rows are placed by their classes (row_class[i], 1..k) instead.
    bool by_classes = false;
    std::vector<Integer> row_class;
    Integer Class(Integer i) const { return row_class[static_cast<std::size_t>(i)]; }
  };

  // The row maps of the input part of full_code, found once for each input part (and kind of
  // code): every row permutation with row scalars that carries the input part onto itself up
  // to a permutation and scaling of the input columns, the column scalars squaring to 1 when a
  // partial code must stay self-orthogonal; for a partial code the permutation also keeps the
  // runs of rows (row 1 alone). Scalars are taken up to those of the row groups, which the
  // form chooses itself: at the first position of a group, only the least of its coset.
  const RowMaps& InputRowMaps(Integer k);

  void FindRowMaps(RowMaps& M, Integer k);

  // The classes of rows joined by exchanges of two rows (no scalars) that keep the input part
  // up to its column maps, the runs (partial codes) and the completed rows. The exchanges are
  // maps of the input part, so every permutation within each class is one: the group they
  // generate is the product of the symmetric groups of the classes.
  void FindSwapClasses(RowMaps& M, Integer k);

  // twin_[j]: the first completed row of the class of row j with the same added part.
  void FindTwins(Integer r);

  // The maps found by placing a row at positions p, p + 1, ..., k: the input columns over the
  // positions placed must be those of the input part up to the allowed column scalars.
  void PlaceMapRow(Integer p);

  // v is the least of its class under the scalars that group g may take itself.
  bool LeastOfCoset(Integer g, Integer v) const;

  // group_[i]: the least row joined to row i by a chain of shared nonzero input columns;
  // free_[g]: that group has no input entry; movable_: no input row or column holds two
  // nonzero entries.
  void FindRowGroups(Integer k);
  Integer Root(Integer i);
  bool ScalarAllowed(Integer g, Integer s) const;

  // The cap of dimension d holds in every filling when rows 1..d - 1 are completed and no
  // added columns equal over them exceed it (columns equal over more rows are fewer): its
  // rows then start no run. Codes joined must agree in this (the form records it), so that
  // the cap holds in every filling of both.
  bool CapSettled(Integer d, Integer r, Integer cap);

  // run_[i]: the run of row i (row 1 alone in a partial code, one run in a complete code);
  // alike_[i]: the first completed row of the same run and kind whose part in the form is the
  // same up to an allowed scalar (i itself when none).
  void FindRowRuns(Integer k, Integer r);

  // Every kept choice extended by a row at position i; only the least sorted columns survive,
  // each distinct choice once. False past kMaxChoices choices. Every choice keeps at least one
  // successor: a state's range of maps is never empty and each of its maps places a completed
  // row at i; without maps, the rows that position i may take (row i itself, or the rows of its
  // run and kind, or of its class) outnumber the positions before i that took such rows, and of
  // rows alike the first unplaced one is tried; and every row has a scalar (1, or the one its
  // group took). An empty step is therefore a fault (range-check error), never a code left
  // without a form.
  bool ExtendByPosition(Integer i, Integer r);

  // Row j at the next position of choice s, with every scalar its group may take times base
  // (the scalar of the input map at that position; 1 without maps); range: the maps that
  // place it so.
  bool TryRow(Integer s, Integer j, Integer r, Integer& kept, Byte base, MapRange range);

  // A choice already kept: the same columns and column scales, the same rows placed (by the
  // same maps) and the same scalars for the groups of the rows still to place.
  bool Kept(Integer kept, std::uint32_t used, Integer g, Integer v, Integer r, const Byte* scale,
            MapRange range) const;

  // canonical_form: the completed rows r in the first reserved word; 3k rows, row 3(i - 1) + b
  // + 1 holding bit b of the entries at position i: over the sorted added columns, then over
  // the input columns as they are (the input part, which every map keeps).
  Integer WriteForm(Integer r, Integer buckets);

  Integer max_maps_ = kMaxMaps, max_choices_ = kMaxChoices;
  bool complete_ = false;
  Integer completed_ = 0;
  Integer width_ = 0;
  Integer group_[kRowsMax + 1] = {};
  bool free_[kRowsMax + 1] = {};
  Integer input_entries_[kRowsMax + 1] = {};
  Integer run_[kRowsMax + 1] = {};
  Integer alike_[kRowsMax + 1] = {};
  Integer twin_[kRowsMax + 1] = {};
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
bool FoundByScaledForm(store_file_rec& store, store_tables& tables, Integer ordinal, bool with_input_maps);

}  // namespace morvane
