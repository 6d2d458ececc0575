#include "platform/windows/wide_text.hpp"

#include <windows.h>

#include <climits>

#include "support/utf8.hpp"

namespace palumeno::platform::windowsos {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decoded by hand: what the system's converter does with an unpaired surrogate has changed between versions.
std::string encode(std::wstring_view text, bool& lossless) {
  std::string out;
  out.reserve(text.size());
  lossless = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t unit = static_cast<char16_t>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
      char32_t low = static_cast<char16_t>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      lossless = false;
      unit = kReplacement;
    }
    appendUtf8(out, unit);
  }
  return out;
}

}  // namespace

std::wstring toWide(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return std::wstring();
  const int size = static_cast<int>(text.size());
  // Without MB_ERR_INVALID_CHARS every byte that is not UTF-8 becomes U+FFFD.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view text) {
  bool lossless;
  return encode(text, lossless);
}

std::optional<std::string> toUtf8Strict(std::wstring_view text) {
  bool lossless;
  std::string out = encode(text, lossless);
  if (!lossless) return std::nullopt;
  return out;
}

}  // namespace palumeno::platform::windowsos
