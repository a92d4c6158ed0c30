// Writes the bit-count table "tabbin.pas": byte i-1 holds the number of one bits of i,
// i = 1..65535.
#include <bit>
#include <cstdio>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "tabbin.pas";
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    std::perror(path);
    return 1;
  }
  for (unsigned v = 1; v <= 65535; ++v) std::fputc(std::popcount(v), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
