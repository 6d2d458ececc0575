// Writes an incompressible file of deterministic pseudo-random bytes, made at build time for the asset
// benchmark so that no such binary is kept in the repository.
// Usage: noise_file <output> <bytes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: noise_file <output> <bytes>\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  // xorshift64*: fast, fixed seed, and far beyond what Brotli can find a pattern in.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (long left = std::stol(argv[2]); left > 0; left -= 8) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    std::uint64_t word = state * 0x2545F4914F6CDD1Dull;
    std::fwrite(&word, 1, left < 8 ? static_cast<std::size_t>(left) : 8, out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
