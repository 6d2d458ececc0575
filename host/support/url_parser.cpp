// The URL parser's state machine, one state per step over the prepared input.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "support/percent_encoding.hpp"
#include "support/url_host.hpp"
#include "support/url_record.hpp"
#include "support/url_text.hpp"

namespace palumeno::url_internal {
namespace {

using namespace std::string_view_literals;

// "C:" or "C|"; "normalized" allows only the colon.
bool isWindowsDriveLetter(std::string_view text, bool normalized = false) {
  return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
}

// The two characters count only when the text ends there or a slash, backslash, '?' or '#'
// follows, so "C:/x" and "C|" match while "C:x" is an ordinary segment.
bool startsWithWindowsDriveLetter(std::string_view text) {
  return text.size() >= 2 && isWindowsDriveLetter(text.substr(0, 2)) &&
         (text.size() == 2 || "/\\?#"sv.find(text[2]) != std::string_view::npos);
}

// The segment is tested after percent-encoding. The path set leaves '%' alone, so a dot written as
// %2e or %2E in the input is still spelled that way here.
bool isSingleDotSegment(std::string_view segment) {
  return segment == "." || (segment.size() == 3 && startsWithIgnoringCase(segment, "%2e"));
}

bool isDoubleDotSegment(std::string_view segment) {
  for (const auto form : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    const std::string_view candidate = form;
    // Equal size plus a matching prefix is equality ignoring case, so "%2E." matches and "..."
    // does not.
    if (segment.size() == candidate.size() && startsWithIgnoringCase(segment, candidate)) return true;
  }
  return false;
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

class Parser {
 public:
  Parser(std::string input, const Record* base) : input_(std::move(input)), base_(base) {}

  std::optional<Record> run() {
    const auto end = static_cast<std::ptrdiff_t>(input_.size());
    // The end of the input is a step of its own, with kEof, so that a state can store what it has
    // buffered. A handler that steps back there puts pointer_ below end again, and the loop goes
    // on until a state takes kEof without stepping back.
    for (pointer_ = 0;; ++pointer_) {
      if (!step(at(pointer_))) return std::nullopt;
      if (pointer_ >= end) return std::move(url_);
    }
  }

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size())
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
               : kEof;
  }
  // The input from the pointer on.
  std::string_view rest() const {
    return std::string_view(input_).substr(static_cast<std::size_t>(std::max<std::ptrdiff_t>(pointer_, 0)));
  }
  bool nextIs(char c) const { return at(pointer_ + 1) == c; }
  // The answer depends on url_.scheme, so the scheme has to be stored before a state asks.
  bool isSlash(int c) const { return c == '/' || (url_.special() && c == '\\'); }
  bool endsAuthority(int c) const { return c == kEof || isSlash(c) || c == '?' || c == '#'; }
  bool baseIsFile() const { return base_ != nullptr && base_->scheme == "file"; }

  void startQuery() {
    // Present but empty differs from absent: "x:a?" has a query and "x:a" has none. The Query
    // state also dereferences this optional, so it must be set before that state runs.
    url_.query = "";
    state_ = State::Query;
  }
  void startFragment() {
    url_.fragment = "";
    state_ = State::Fragment;
  }
  // Go on in another state from the same code point.
  void reconsumeIn(State state) {
    state_ = state;
    // run() adds one after the step, so the next state sees the same position again, kEof
    // included.
    --pointer_;
  }

  void shortenPath() {
    // A file path that is nothing but a drive keeps it, so ".." cannot climb above "C:".
    if (url_.scheme == "file" && url_.path.size() == 1 && isWindowsDriveLetter(url_.path[0], true)) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }

  bool step(int c) {
    switch (state_) {
      case State::SchemeStart:
        return schemeStart(c);
      case State::Scheme:
        return scheme(c);
      case State::NoScheme:
        return noScheme(c);
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && nextIs('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          reconsumeIn(State::Relative);
        }
        return true;
      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          reconsumeIn(State::Path);
        }
        return true;
      case State::Relative:
        return relative(c);
      case State::RelativeSlash:
        return relativeSlash(c);
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && nextIs('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        return true;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') reconsumeIn(State::Authority);
        return true;
      case State::Authority:
        return authority(c);
      case State::Host:
        return host(c);
      case State::Port:
        return port(c);
      case State::File:
        return file(c);
      case State::FileSlash:
        return fileSlash(c);
      case State::FileHost:
        return fileHost(c);
      case State::PathStart:
        return pathStart(c);
      case State::Path:
        return path(c);
      case State::OpaquePath:
        if (c == '?') {
          startQuery();
        } else if (c == '#') {
          startFragment();
        } else if (c != kEof) {
          appendEncoded(*url_.opaquePath, static_cast<char>(c), EncodeSet::C0Control);
        }
        return true;
      case State::Query:
        if (c == '#') {
          startFragment();
        } else if (c != kEof) {
          appendEncoded(*url_.query, static_cast<char>(c), url_.special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        return true;
      case State::Fragment:
        if (c != kEof) appendEncoded(*url_.fragment, static_cast<char>(c), EncodeSet::Fragment);
        return true;
    }
    return false;
  }

  bool schemeStart(int c) {
    if (isAsciiAlpha(c)) {
      buffer_ += asciiLower(c);
      state_ = State::Scheme;
    } else {
      reconsumeIn(State::NoScheme);
    }
    return true;
  }

  bool scheme(int c) {
    if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += asciiLower(c);
      return true;
    }
    if (c != ':') {
      // Not a scheme after all: read the whole input again as relative.
      buffer_.clear();
      state_ = State::NoScheme;
      // run() makes this 0. For "a/b" the 'a' is buffered as a scheme, the '/' rules that out, and
      // reading starts over at the 'a'.
      pointer_ = -1;
      return true;
    }
    url_.scheme = std::exchange(buffer_, {});
    // "file" is itself a special scheme, so it has to be tested before the branches that ask
    // special().
    if (url_.scheme == "file") {
      state_ = State::File;
    } else if (url_.special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (url_.special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (nextIs('/')) {
      state_ = State::PathOrAuthority;
      // Skips the first slash, so PathOrAuthority sees the byte after it: another '/' starts an
      // authority, while "x:/a" goes on to Path at the 'a'.
      ++pointer_;
    } else {
      url_.opaquePath = "";
      state_ = State::OpaquePath;
    }
    return true;
  }

  bool noScheme(int c) {
    // Without a scheme there must be a base to resolve against, and a base with an opaque path
    // takes only a fragment: against "mailto:a", "#f" is accepted and "b" refused.
    if (base_ == nullptr || (base_->opaquePath && c != '#')) return false;
    if (base_->opaquePath) {
      url_.scheme = base_->scheme;
      url_.opaquePath = base_->opaquePath;
      url_.query = base_->query;
      startFragment();
    } else {
      reconsumeIn(baseIsFile() ? State::File : State::Relative);
    }
    return true;
  }

  void copyBaseAuthority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  bool relative(int c) {
    // Copied before isSlash() is asked, because a backslash counts as a slash only in a special
    // scheme.
    url_.scheme = base_->scheme;
    if (isSlash(c)) {
      state_ = State::RelativeSlash;
      return true;
    }
    copyBaseAuthority();
    continueFromBasePath(c);
    return true;
  }

  // A reference with no slash at the start keeps the base's path and query until it replaces them.
  void continueFromBasePath(int c) {
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      url_.query.reset();
      // In a file URL a drive letter starts a path of its own rather than one relative to the base.
      if (url_.scheme == "file" && startsWithWindowsDriveLetter(rest())) {
        url_.path.clear();
      } else {
        // The base's last segment gives way to the reference: "c" against /a/b keeps ["a"] and
        // ends as /a/c.
        shortenPath();
      }
      reconsumeIn(State::Path);
    }
  }

  bool relativeSlash(int c) {
    if (url_.special() && (c == '/' || c == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::Authority;
    } else {
      // One slash keeps the base's authority but not its path; url_.path is still empty here, so
      // "/x" starts from the root.
      copyBaseAuthority();
      reconsumeIn(State::Path);
    }
    return true;
  }

  // The bytes are buffered until it is known what they are: an '@' makes them credentials, the end
  // of the authority makes them the host. In the second case pointer_ goes back by the buffer's
  // size and one more for run()'s increment, onto the first byte after the last '@'.
  bool authority(int c) {
    if (c == '@') {
      // Only the last '@' ends the credentials; earlier ones are part of them.
      if (atSignSeen_) buffer_.insert(0, "%40");
      // In "a@b@h" the first '@' stores "a" as the username. The second finds "b" in the buffer,
      // puts "%40" before it, and the username becomes "a%40b".
      atSignSeen_ = true;
      for (const char byte : buffer_) {
        // Only the first ':' divides name from password. The flag outlives this loop, so text
        // before a later '@' joins the password, and a further ':' is escaped.
        if (byte == ':' && !passwordTokenSeen_) {
          passwordTokenSeen_ = true;
          continue;
        }
        appendEncoded(passwordTokenSeen_ ? url_.password : url_.username, byte, EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (endsAuthority(c)) {
      if (atSignSeen_ && buffer_.empty()) return false;
      // Read what followed the credentials again, as the host.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return true;
  }

  bool setHost(State next) {
    auto parsed = parseHost(buffer_, url_.special());
    if (!parsed) return false;
    url_.host = std::move(parsed);
    buffer_.clear();
    state_ = next;
    return true;
  }

  bool host(int c) {
    // Colons between brackets belong to the address: in "[::1]:80" only the one after ']' starts
    // the port. An empty host before a port is refused for any scheme.
    if (c == ':' && !insideBrackets_) {
      return !buffer_.empty() && setHost(State::Port);
    }
    if (endsAuthority(c)) {
      --pointer_;
      if (url_.special() && buffer_.empty()) return false;
      return setHost(State::PathStart);
    }
    if (c == '[') insideBrackets_ = true;
    if (c == ']') insideBrackets_ = false;
    buffer_ += static_cast<char>(c);
    return true;
  }

  bool port(int c) {
    if (isAsciiDigit(c)) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    if (!endsAuthority(c)) return false;
    // A colon with no digits after it, as in "h:/", leaves the port unset.
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (const char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        // Checked at each digit, so value never passes 655359 and cannot overflow. The digit count
        // is not limited: "00080" is 80.
        if (value > 0xFFFF) return false;
      }
      const auto* special = specialScheme(url_.scheme);
      if (special != nullptr && special->defaultPort == value) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(value);
      }
      buffer_.clear();
    }
    reconsumeIn(State::PathStart);
    return true;
  }

  bool file(int c) {
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
    } else if (baseIsFile()) {
      url_.host = base_->host;
      continueFromBasePath(c);
    } else {
      reconsumeIn(State::Path);
    }
    return true;
  }

  bool fileSlash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return true;
    }
    if (baseIsFile()) {
      url_.host = base_->host;
      // "/path" against a base on drive C: stays on drive C:.
      if (!startsWithWindowsDriveLetter(rest()) && !base_->path.empty() && isWindowsDriveLetter(base_->path[0], true)) {
        url_.path.push_back(base_->path[0]);
      }
    }
    reconsumeIn(State::Path);
    return true;
  }

  bool fileHost(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return true;
    }
    --pointer_;
    if (isWindowsDriveLetter(buffer_)) {
      // "file://C:/" names a drive, not a host: the buffer becomes the first path segment.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::PathStart;
    } else {
      if (!setHost(State::PathStart)) return false;
      if (url_.host == "localhost") url_.host = "";
    }
    return true;
  }

  bool pathStart(int c) {
    if (url_.special()) {
      state_ = State::Path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') --pointer_;
    }
    return true;
  }

  bool path(int c) {
    const bool slash = isSlash(c);
    if (c != kEof && !slash && c != '?' && c != '#') {
      appendEncoded(buffer_, static_cast<char>(c), EncodeSet::Path);
      return true;
    }
    if (isDoubleDotSegment(buffer_)) {
      shortenPath();
      // A dot segment that ends the path leaves an empty one in its place, so "/a/b/.." becomes
      // "/a/". After a slash the next segment fills that place.
      if (!slash) url_.path.emplace_back();
    } else if (isSingleDotSegment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      // The path set escapes neither ':' nor '|', so a drive letter is still two characters here,
      // and "C|" is stored as "C:".
      if (url_.scheme == "file" && url_.path.empty() && isWindowsDriveLetter(buffer_)) buffer_[1] = ':';
      url_.path.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') startQuery();
    if (c == '#') startFragment();
    return true;
  }

  std::string input_;
  const Record* base_;
  Record url_;
  State state_ = State::SchemeStart;
  // Shared by the states that gather text. A state hands it on empty, except that fileHost()
  // leaves a drive letter in it for path().
  std::string buffer_;
  // Signed, because stepping back from the first byte makes it -1 until run() adds one.
  std::ptrdiff_t pointer_ = 0;
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
};

}  // namespace

std::optional<Record> parseRecord(std::string input, const Record* base) {
  return Parser(std::move(input), base).run();
}

}  // namespace palumeno::url_internal
