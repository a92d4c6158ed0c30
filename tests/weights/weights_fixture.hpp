// Start-up of the shared tables and the weights module for the weight tests (the tests run in
// the build's run directory, which holds the bit-count table), and the test records: the
// matrix records are large, so they live in static storage.
#pragma once

#include <gtest/gtest.h>

#include "field/u111p.hpp"
#include "support/brute_force.hpp"
#include "weights/min_tup.hpp"

namespace morvane::test {

inline void StartWeightsModule() {
  static const bool started = [] {
    InitTables();
    InitMinTup();
    return true;
  }();
  (void)started;
}

class WeightsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartWeightsModule(); }
};

inline genmat& WorkCode() {
  static genmat g;
  return g;
}
inline genmat& OtherCode() {
  static genmat g;
  return g;
}

// Sets the field tables and field_q for q.
inline void UseField(Integer q) {
  SetFieldTables(q);
  field_q = q;
  field_q2 = q;
}

}  // namespace morvane::test
