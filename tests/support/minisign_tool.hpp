#pragma once
// The real minisign tool for tests, and the file and base64 chores around it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace palumeno::testing {

// Runs minisign with its arguments as they are (no shell), stdin and stdout on /dev/null; its exit status.
int runMinisign(std::vector<std::string> arguments);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view bytes);
// Standard base64 with padding.
std::string base64Of(std::span<const std::uint8_t> bytes);
std::string base64Of(std::string_view text);

}  // namespace palumeno::testing
