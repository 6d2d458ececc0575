#pragma once
// A JSON string's content decoded as its bytes arrive, in pieces of any size: its escapes to UTF-8, and, for a
// request body the engine sends in base64, that too. Only the decoded bytes are kept, up to a limit; beyond it
// they are only counted. A text in which the engine broke the rules of JSON or base64 is marked so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace palumeno::platform::engine {

class StreamedText {
 public:
  enum class Encoding { Text, Base64 };

  StreamedText(Encoding encoding, std::size_t limit) : encoding_(encoding), limit_(limit) {}

  // The next bytes of the string's content, up to (not including) its closing quote: returns how many were
  // taken, fewer than given when the closing quote came, which is then consumed too.
  std::size_t add(std::string_view bytes);
  bool ended() const { return ended_; }
  // Begins the next string of the same text (the next part of a request body): what follows is appended.
  void nextString() {
    ended_ = padded_ = false;
    bits_ = 0;
    bitCount_ = 0;
  }

  // The decoded size, whether or not it was kept.
  std::size_t size() const { return size_; }
  bool tooLarge() const { return size_ > limit_; }
  bool malformed() const { return malformed_; }
  // The decoded bytes, once the string has ended: empty when too large or malformed.
  std::string take();
  // What it holds: its room beyond that, never written, costs no memory.
  std::size_t heldBytes() const { return kept_.size(); }

 private:
  // Gives up what is kept, and keeps nothing more.
  void drop();
  void put(std::string_view decoded);
  void putCodeUnit(std::uint32_t unit);
  void flushSurrogate();
  void putCharacter(char32_t character);
  void emit(char byte);
  void flushPending();
  void putBase64(std::string_view symbols);
  void makeRoom(std::size_t more);

  Encoding encoding_;
  std::size_t limit_;
  std::string kept_;
  // Decoded bytes of escapes, handed on together.
  std::array<char, 4096> pending_{};
  std::size_t pendingSize_ = 0;
  std::size_t size_ = 0;
  bool ended_ = false;
  bool malformed_ = false;
  bool dropped_ = false;
  // Within an escape: 0 none, 1 after the backslash, 2-5 reading the \u's four hex digits.
  int escape_ = 0;
  std::uint32_t unit_ = 0;
  std::uint32_t highSurrogate_ = 0;
  // Base64: the bits not yet written out, and whether padding has begun.
  std::uint32_t bits_ = 0;
  int bitCount_ = 0;
  bool padded_ = false;
};

}  // namespace palumeno::platform::engine
