#include "services/dialog/extended_path.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace palumeno::dialog {
namespace {

constexpr std::string_view kPrefix = R"(\\?\)";
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxComponent = 255;

// UTF-16 units of a UTF-8 text: one per character, two for those beyond the basic plane (4-byte sequences).
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a character starts here
    if (byte >= 0xF0) ++units;           // and needs a surrogate pair
  }
  return units;
}

std::string upper(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return result;
}

bool reservedDeviceName(std::string_view name) {
  static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  auto dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
  std::string key = upper(stem);
  if (std::ranges::find(plain, key) != plain.end()) return true;
  return key.size() == 4 && (key.starts_with("COM") || key.starts_with("LPT")) && key[3] >= '1' && key[3] <= '9';
}

// C0, DEL and C1 (U+0080 to U+009F, in UTF-8 0xC2 0x80 to 0xC2 0x9F).
bool hasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return true;
  }
  return false;
}

bool ordinaryName(std::string_view name) {
  static constexpr std::string_view forbidden = "\"*/:<>?\\|";
  if (name.empty() || utf16Length(name) > kMaxComponent || hasControlCharacter(name)) return false;
  if (name.find_first_of(forbidden) != std::string_view::npos) return false;
  return name.back() != '.' && name.back() != ' ' && !reservedDeviceName(name);
}

bool asciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string withoutExtendedPrefix(std::string_view path) {
  if (!path.starts_with(kPrefix) || utf16Length(path) > kMaxPath) return std::string(path);
  std::string_view rest = path.substr(kPrefix.size());
  // A drive letter, a colon and the root separator.
  if (rest.size() < 3 || !asciiLetter(rest[0]) || rest[1] != ':' || rest[2] != '\\') return std::string(path);
  for (std::string_view left = rest.substr(3); !left.empty();) {
    auto end = left.find('\\');
    if (!ordinaryName(left.substr(0, end))) return std::string(path);
    left = end == std::string_view::npos ? std::string_view() : left.substr(end + 1);
    if (end != std::string_view::npos && left.empty()) return std::string(path);  // a trailing separator
  }
  return std::string(rest);
}

}  // namespace palumeno::dialog
