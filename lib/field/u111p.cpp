#include "field/u111p.hpp"

#include <cstring>

namespace morvane {

Byte gf_add[16][16];
Byte gf_neg[16];
Byte gf_mul[16][16];
Byte gf_inv[16];

namespace {

struct FieldShape {
  int p;          // characteristic
  int m;          // degree over the prime field
  int reduction;  // x^m expressed by lower powers: digits of -(lower part of the modulus)
};

// Polynomial product of a and b over GF(p), reduced by x^m = reduction (digits base p).
int PolyMul(int a, int b, const FieldShape& f) {
  int ad[4] = {0, 0, 0, 0}, bd[4] = {0, 0, 0, 0}, rd[4] = {0, 0, 0, 0}, prod[8] = {0};
  for (int i = 0; i < f.m; ++i) {
    ad[i] = a % f.p; a /= f.p;
    bd[i] = b % f.p; b /= f.p;
  }
  int red = f.reduction;
  for (int i = 0; i < f.m; ++i) { rd[i] = red % f.p; red /= f.p; }
  for (int i = 0; i < f.m; ++i)
    for (int j = 0; j < f.m; ++j) prod[i + j] = (prod[i + j] + ad[i] * bd[j]) % f.p;
  // Replace x^e (e >= m) by x^(e-m) times the reduction, from the top down.
  for (int e = 2 * f.m - 2; e >= f.m; --e) {
    int c = prod[e];
    if (c == 0) continue;
    prod[e] = 0;
    for (int i = 0; i < f.m; ++i) prod[e - f.m + i] = (prod[e - f.m + i] + c * rd[i]) % f.p;
  }
  int r = 0;
  for (int i = f.m - 1; i >= 0; --i) r = r * f.p + prod[i];
  return r;
}

int PolyAdd(int a, int b, const FieldShape& f) {
  int r = 0, scale = 1;
  for (int i = 0; i < f.m; ++i) {
    r += ((a % f.p + b % f.p) % f.p) * scale;
    a /= f.p; b /= f.p; scale *= f.p;
  }
  return r;
}

bool ShapeOf(int q, FieldShape& f) {
  switch (q) {
    case 2: case 3: case 5: case 7: case 11: case 13: f = {q, 1, 0}; return true;
    case 4: f = {2, 2, 1 + 1 * 2}; return true;   // x^2 = x + 1
    case 9: f = {3, 2, 2}; return true;           // x^2 = -1 = 2
    case 16: f = {2, 4, 1 + 1 * 2}; return true;  // x^4 = x + 1
    default: return false;
  }
}

// The four tables of one field size, as SetFieldTables fills them.
struct FieldTables {
  Byte add[16][16];
  Byte neg[16];
  Byte mul[16][16];
  Byte inv[16];
  bool built;
};
FieldTables built_tables[17];  // by q

}  // namespace

void SetFieldTables(const Integer& q) {
  FieldShape f{};
  if (!ShapeOf(q, f)) return;
  // The tables of each q are built once and copied in on every later call.
  FieldTables& T = built_tables[q];
  if (!T.built) {
    for (int a = 0; a < q; ++a) {
      for (int b = 0; b < q; ++b) {
        T.add[a][b] = static_cast<Byte>(PolyAdd(a, b, f));
        T.mul[a][b] = static_cast<Byte>(PolyMul(a, b, f));
      }
    }
    for (int a = 0; a < q; ++a)
      for (int b = 0; b < q; ++b)
        if (T.add[a][b] == 0) T.neg[a] = static_cast<Byte>(b);
    for (int a = 1; a < q; ++a)
      for (int b = 1; b < q; ++b)
        if (T.mul[a][b] == 1) T.inv[a] = static_cast<Byte>(b);
    T.built = true;
  }
  for (int a = 0; a < q; ++a) {
    std::memcpy(gf_add[a], T.add[a], q);
    std::memcpy(gf_mul[a], T.mul[a], q);
  }
  std::memcpy(gf_neg, T.neg, q);
  std::memcpy(gf_inv + 1, T.inv + 1, q - 1);
}

}  // namespace morvane
