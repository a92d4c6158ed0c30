#include "tools/weight_tools.hpp"

#include <algorithm>
#include <string>

#include "common/console_helpers.hpp"
#include "tools/main_d.hpp"
#include "tools/tool_files.hpp"
#include "weights/min_tup.hpp"

namespace morvane {

namespace {

// The code a tool works on: the basis of the record read (too large for the stack).
genmat weight_matrix;

std::string Text(Integer x) { return std::to_string(x); }

// A character array, not a string: a string this long made before the program block would
// take memory from the heap where a failure to get it cannot be reported.
constexpr char kTimeLine[] = "Computational time is ";

// Reads the record that starts after the marker into full_code; false when the reader
// refused it.
bool ReadRecord(std::FILE* in) {
  Byte ok = 1;
  ReadCode(in, full_code, ok);
  return ok != 0;
}

// ReadRecord, then the basis of the record into M.
bool ReadBasis(std::FILE* in, genmat& M) {
  if (!ReadRecord(in)) return false;
  ExtractBasis(full_code, M);
  return true;
}

// After the computation of a record: with the additional-information switch on, the time
// since the previous record on the console; the line that WriteCode puts after the result.
void RecordTimeLine() {
  time_text.clear();
  if (add_info_flag == 1) {
    stop_time = CurrentTime();
    elapsed_time = stop_time - start_time;
    time_text = TimeToText(elapsed_time);
    WriteConsole(std::string("\n") + kTimeLine + time_text + "\n");
    start_time = stop_time;
  }
  result_time_text = (kTimeLine + time_text).substr(0, 200);
}

// Every nonzero A_w, w = 1..n, each followed by a blank, without a line end.
void WriteNonzeroWeights(Integer n) {
  std::string line;
  for (Integer w = 1; w <= n; ++w)
    if (weight_distribution[w] != 0) line += Text(weight_distribution[w]) + " ";
  WriteConsole(line);
}

// Full weight distribution of a basis by the routine for its q; false (with the message on
// the console) when the counts would not fit in 32 bits.
bool FullSpectrum(genmat& M) {
  switch (M.q) {
    case 2: return SpectrumQ2(M, incidence_matrix);
    case 3: return SpectrumQ3(M, incidence_matrix);
    case 4: return SpectrumQ4(M, incidence_matrix);
    default: return SpectrumOtherQ(M);
  }
}

// The selections write no elapsed time of their own: the line after their weight line is
// the time line without a time, whatever an earlier tool left.
void ClearResultTimeText() { result_time_text = kTimeLine; }

}  // namespace

void AskWeight(const std::string& prompt, Integer& w) {
  for (;;) {
    WriteConsole(prompt);
    ReadIntLine(w);
    if (w >= 0 && w <= kLargestTypedWeight) return;
    WriteConsole("\nERROR:THE VALUE MUST LIE IN 0.." + Text(kLargestTypedWeight) + "\n");
  }
}

void AskNumber(const std::string& prompt, Integer& x) {
  WriteConsole(prompt);
  ReadIntLine(x);
}

void FindSpectrum(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer i = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    if (!ReadBasis(from, M)) return false;
    const bool computed = FullSpectrum(M);
    RecordTimeLine();
    ++i;
    WriteConsole(Text(i) + "  \n");
    // A refused distribution has been reported; the record is not written without it.
    if (!computed) return true;
    WriteCode(to, M, 1);
    WriteNonzeroWeights(M.n);
    return true;
  });
}

void FindMinimumDistance(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer i = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    if (!ReadBasis(from, M)) return false;
    PrepareInformationSets(M, M.block_count);
    M.store_words = 0;
    incidence_matrix.count = 0;
    incidence_matrix.width = M.n;
    M.found_count = 0;
    switch (M.q) {
      case 2: MinDistanceQ2(M, M.min_weight, M.found_count); break;
      case 3: MinDistanceQ3(M, M.min_weight, M.found_count); break;
      case 4: MinDistanceQ4(M, M.min_weight, M.found_count); break;
      default: MinDistanceOtherQ(M, M.min_weight, M.found_count); break;
    }
    RecordTimeLine();
    WriteCode(to, M, 2);
    ++i;
    WriteConsole("ALL codes: " + Text(i) + " " + Text(M.found_count) + " " + Text(M.min_weight) + "\n");
    return true;
  });
}

void FindCodesMinDistance(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer w = 0;
  AskWeight("\nEnter w ", w);
  ClearResultTimeText();
  Integer i = 0, kept = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    if (!ReadRecord(from)) return false;
    ++i;
    ExtractBasis(full_code, M);
    TestCode(M, w, 0, kModeNoLighter, 1);
    if (i % 100 == 0) WriteConsole("All_num " + Text(i) + " with d>=w:" + Text(kept) + "\n");
    if (M.code_ok == 1) {
      WriteConsole("\n");
      WriteCode(to, M, 2);
      ++kept;
      WriteConsole(Text(kept) + " " + Text(M.found_count) + " " + Text(w) + "\n");
    }
    return true;
  });
}

void FindCodesFixedWeightCount(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer w = 0, A = 0;
  AskWeight("\nEnter w ", w);
  AskNumber("Enter the number of codewords with weight w", A);
  ClearResultTimeText();
  Integer i = 0, kept = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    // Rows that depend on others would break the information sets: the test runs on the
    // basis, which is the record itself when its rows are independent.
    if (!ReadBasis(from, M)) return false;
    if (w > M.n) {
      // No codeword is heavier than n: the count is 0 without enumerating the code.
      M.min_weight = w;
      M.found_count = 0;
      M.code_ok = A == 0 ? 1 : 0;
    } else {
      TestCode(M, w, A, kModeCount, 4);
    }
    ++i;
    WriteConsole("All_num " + Text(i) + " with w OK:" + Text(kept) + "\n");
    if (M.code_ok == 1 && M.found_count == A) {
      ++kept;
      WriteCode(to, M, 2);
    }
    return true;
  });
}

void FindCodesDualDistance(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer dd = 0;
  AskNumber("\nEnter dd ", dd);
  ClearResultTimeText();
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    if (!ReadBasis(from, M)) return false;
    bool computed = false;
    if (M.q == 2) {
      computed = !RefuseLargeSpectrum(M);
      if (computed) BinarySpectrum(M, incidence_matrix);
    } else {
      computed = SpectrumOtherQ(M);
    }
    if (!computed) return true;  // reported; the dual distance is unknown, the code not kept
    field_q = M.q;
    field_q2 = M.q;
    const Integer D = DualDistance(std::span<const Integer>(weight_distribution.at_unchecked(0), M.n + 1), M.n, M.k);
    if (D >= dd) {
      WriteConsole("\n");
      WriteCode(to, M, 1);
      WriteNonzeroWeights(M.n);
    }
    return true;
  });
}

void CountWeightsUpTo(std::FILE*& in, std::FILE*& out) {
  genmat& M = weight_matrix;
  Integer w = 0;
  AskWeight("\nEnter w ", w);
  Integer count = 0;
  WalkRecords(in, out, [&](std::FILE*& from, std::FILE*& to) {
    if (!ReadBasis(from, M)) return false;
    PrepareInformationSets(M, M.block_count);
    M.store_words = 0;
    for (Integer t = 0; t <= M.n; ++t) weight_distribution[t] = 0;
    // Weights above n do not occur: the bound of this record is at most n.
    const Integer bound = std::min(w, std::max<Integer>(M.n, 0));
    switch (M.q) {
      case 2: CountWeightsUpToQ2(M, bound); break;
      case 3: CountWeightsUpToQ3(M, bound); break;
      case 4: CountWeightsUpToQ4(M, bound); break;
      default: TestCode(M, bound, 0, kModeDistribution, 6); break;
    }
    RecordTimeLine();
    WriteCode(to, M, 1);
    ++count;
    WriteConsole("All_num " + Text(count) + "\n");
    return true;
  });
}

}  // namespace morvane
