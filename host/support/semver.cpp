/*
 * Turns a version text into a SemanticVersion, puts two of them in order and writes one back as
 * text. Parsing is a single pass: parseSemanticVersion drives one Reader whose methods share a
 * position, so they must be called in the order the parts have in the text. The first failure ends
 * the parse with an Error naming the part concerned. Ordering goes part by part and yields equal
 * only for versions that operator== also finds equal.
 */
#include "support/semver.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <tuple>

namespace palumeno {
namespace {

enum class Part { Major, Minor, Patch, PreRelease, Build };

// Indexed by the value of Part in nameOf, so the entries must keep the order of the enumerators.
constexpr std::array<std::string_view, 5> kPartName = {
    "major version number", "minor version number", "patch version number", "pre-release identifier", "build metadata",
};

std::string nameOf(Part part) { return std::string(kPartName[static_cast<std::size_t>(part)]); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; }

bool isNumeric(std::string_view identifier) {
  // all_of is true for an empty range, so emptiness needs its own test.
  return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), isDigit);
}

// A character for a message: printable ASCII as itself, any other byte by its value.
std::string quoted(char c) {
  // Where char is signed, a byte such as 0xC3 would be negative and print sign-extended without
  // this cast.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string{'\'', c, '\''};
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "'\\x%02X'", byte);
  return text.data();
}

Error unexpectedEnd(Part part) { return Error{"unexpected end of input while parsing " + nameOf(part)}; }
Error unexpectedCharWhile(char c, Part part) {
  return Error{"unexpected character " + quoted(c) + " while parsing " + nameOf(part)};
}
Error unexpectedCharAfter(char c, Part part) {
  return Error{"unexpected character " + quoted(c) + " after " + nameOf(part)};
}
Error leadingZero(Part part) { return Error{"invalid leading zero in " + nameOf(part)}; }

// Reads the text front to back; each reader leaves `at` on the first character it did not take.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  // Must not be called at the end of the text, where it would index past the view.
  char peek() const { return text_[at_]; }
  // Returns false at the end, so an optional character can be tried without asking atEnd() first.
  bool take(char c) {
    if (atEnd() || peek() != c) return false;
    ++at_;
    return true;
  }

  // Takes the longest run of digits and leaves what follows to the caller: "3-rc" gives 3 with '-'
  // next.
  Result<std::uint64_t> number(Part part) {
    if (atEnd()) return unexpectedEnd(part);
    if (!isDigit(peek())) return unexpectedCharWhile(peek(), part);
    // A lone "0" is a valid number; only a zero followed by another digit, as in "01", is refused.
    if (peek() == '0' && at_ + 1 < text_.size() && isDigit(text_[at_ + 1])) return leadingZero(part);
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (; !atEnd() && isDigit(peek()); ++at_) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Tested before multiplying, since the product could wrap. With value 1844674407370955161,
      // digit 5 gives exactly kMax and passes, while digit 6 lowers the limit to
      // 1844674407370955160 and fails.
      if (value > (kMax - digit) / 10) return Error{"value of " + nameOf(part) + " exceeds " + std::to_string(kMax)};
      value = value * 10 + digit;
    }
    return value;
  }

  // A number followed by the "." that introduces the next one.
  Result<std::uint64_t> numberThenDot(Part part, Part next) {
    auto value = number(part);
    if (!value) return value;
    // The number itself was complete, so the end is blamed on the next part: "1" reports the minor
    // version number.
    if (atEnd()) return unexpectedEnd(next);
    if (!take('.')) return unexpectedCharAfter(peek(), part);
    return value;
  }

  // Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones of a pre-release have no leading zero.
  Result<std::vector<std::string>> identifiers(Part part) {
    std::vector<std::string> list;
    // The body runs at least once and again after each dot, so "1.0.0-" and "1.0.0-a." both reach
    // the check for an empty identifier.
    do {
      const std::size_t start = at_;
      while (!atEnd() && isIdentifierChar(peek())) ++at_;
      const std::string_view identifier = text_.substr(start, at_ - start);
      if (identifier.empty()) {
        if (atEnd() || peek() == '.' || peek() == '+') return Error{"empty identifier segment in " + nameOf(part)};
        return unexpectedCharWhile(peek(), part);
      }
      // Build metadata may keep leading zeros: "1.0.0+001" is accepted, "1.0.0-001" is not.
      if (part == Part::PreRelease && isNumeric(identifier) && identifier.size() > 1 && identifier[0] == '0') {
        return leadingZero(part);
      }
      list.emplace_back(identifier);
    } while (take('.'));
    return list;
  }

 private:
  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

// Digit strings by value, whatever their length; at equal value the longer writing (more leading zeros) is later.
std::strong_ordering compareNumeric(std::string_view a, std::string_view b) {
  const auto significant = [](std::string_view digits) {
    // For all zeros find_first_not_of returns npos; clamping it to the size makes "000" an empty
    // string instead of letting substr throw.
    return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  };
  const std::string_view sa = significant(a);
  const std::string_view sb = significant(b);
  // Without leading zeros more digits mean a larger value, and equal lengths compare like text.
  // Nothing is converted to an integer, so no length can overflow: "10" beats "9" by 2 digits to
  // 1.
  if (const auto order = sa.size() <=> sb.size(); std::is_neq(order)) return order;
  if (const auto order = sa <=> sb; std::is_neq(order)) return order;
  // "01" and "1" have the same value but are not equal as strings; deciding by length keeps this
  // order consistent with operator==.
  return a.size() <=> b.size();
}

// Numeric identifiers by value and before alphanumeric ones, which go by ASCII order.
std::strong_ordering compareIdentifier(const std::string& a, const std::string& b) {
  const bool numericA = isNumeric(a);
  const bool numericB = isNumeric(b);
  if (numericA && numericB) return compareNumeric(a, b);
  if (numericA != numericB) return numericA ? std::strong_ordering::less : std::strong_ordering::greater;
  return std::string_view(a) <=> std::string_view(b);
}

// Identifier by identifier; a shorter list first when all shared identifiers are equal.
std::strong_ordering compareIdentifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), compareIdentifier);
}

// An empty list adds nothing, not even the introducer; "rc" and "1" with '-' add "-rc.1".
void appendIdentifiers(std::string& text, char introducer, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    text += i == 0 ? introducer : '.';
    text += identifiers[i];
  }
}

}  // namespace

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch);
      std::is_neq(order)) {
    return order;
  }
  // A release orders after any of its pre-releases.
  if (a.preRelease.empty() != b.preRelease.empty()) {
    // The list comparison below would put the empty list first, and so 1.0.0 before 1.0.0-rc.
    return a.preRelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compareIdentifiers(a.preRelease, b.preRelease); std::is_neq(order)) return order;
  // No build metadata is an empty list, so it orders first.
  return compareIdentifiers(a.build, b.build);
}

Result<SemanticVersion> parseSemanticVersion(std::string_view text) {
  if (text.empty()) return Error{"empty string, expected a semver version"};
  Reader reader(text);
  SemanticVersion version;
  auto major = reader.numberThenDot(Part::Major, Part::Minor);
  if (!major) return major.failure();
  auto minor = reader.numberThenDot(Part::Minor, Part::Patch);
  if (!minor) return minor.failure();
  auto patch = reader.number(Part::Patch);
  if (!patch) return patch.failure();
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  // Remembers the part read last, for the message about a character left over at the end.
  Part last = Part::Patch;
  // The pre-release has to be tried before the build: after '+' a '-' is an ordinary identifier
  // character, so "1.0.0+a-b" has build "a-b" and no pre-release.
  if (reader.take('-')) {
    auto preRelease = reader.identifiers(Part::PreRelease);
    if (!preRelease) return preRelease.failure();
    version.preRelease = std::move(*preRelease);
    last = Part::PreRelease;
  }
  if (reader.take('+')) {
    auto build = reader.identifiers(Part::Build);
    if (!build) return build.failure();
    version.build = std::move(*build);
    last = Part::Build;
  }
  if (!reader.atEnd()) {
    return last == Part::Patch ? unexpectedCharAfter(reader.peek(), last) : unexpectedCharWhile(reader.peek(), last);
  }
  return version;
}

// Gives back the exact text for a parsed version, since parsed numbers have no leading zeros and
// identifiers are stored as written.
std::string toString(const SemanticVersion& version) {
  std::string text =
      std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch);
  appendIdentifiers(text, '-', version.preRelease);
  appendIdentifiers(text, '+', version.build);
  return text;
}

}  // namespace palumeno
