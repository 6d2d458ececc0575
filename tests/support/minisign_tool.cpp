/*
 * Runs the minisign program, moves whole files to and from disk as raw bytes, and encodes bytes as
 * standard padded base64, the form in which the tests pass keys and signatures to the updater.
 */
#include "minisign_tool.hpp"

#include <sodium.h>

#include <fstream>
#include <sstream>

#include "run_program.hpp"

namespace palumeno::testing {

int runMinisign(std::vector<std::string> arguments) { return runProgram("minisign", std::move(arguments)); }

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string base64Of(std::span<const std::uint8_t> bytes) {
  // The macro's length includes the NUL that libsodium writes: three bytes need 5 characters here,
  // and 4 remain after the pop.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text;
}

std::string base64Of(std::string_view text) {
  return base64Of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace palumeno::testing
