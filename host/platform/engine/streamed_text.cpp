#include "platform/engine/streamed_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace palumeno::platform::engine {
namespace {

constexpr std::uint8_t kNotASymbol = 0xFF;
constexpr std::array<std::uint8_t, 256> kSymbolValue = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotASymbol);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
  return table;
}();

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char unescaped(char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '/':
      return '/';
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

}  // namespace

std::size_t StreamedText::add(std::string_view bytes) {
  std::size_t at = 0;
  const std::size_t size = bytes.size();
  while (at < size && !ended_) {
    if (escape_ == 0) {
      // A run of plain bytes goes on in one piece.
      std::size_t run = at;
      while (run < size && bytes[run] != '"' && bytes[run] != '\\' && static_cast<unsigned char>(bytes[run]) >= 0x20)
        ++run;
      if (run > at) {
        flushSurrogate();
        flushPending();
        put(bytes.substr(at, run - at));
        at = run;
        continue;
      }
      const char c = bytes[at];
      if (c == '"') {
        ++at;
        flushSurrogate();
        ended_ = true;
        break;
      }
      if (c != '\\') {
        ++at;
        malformed_ = true;  // a control character the engine should have escaped
        continue;
      }
      // An escape read whole where the piece holds it all, which is nearly always.
      if (size - at >= 6 && bytes[at + 1] == 'u') {
        std::uint32_t unit = 0;
        bool hex = true;
        for (std::size_t i = at + 2; i < at + 6 && hex; ++i) {
          const int digit = hexValue(bytes[i]);
          hex = digit >= 0;
          unit = unit << 4 | static_cast<std::uint32_t>(digit);
        }
        if (hex) {
          at += 6;
          putCodeUnit(unit);
          continue;
        }
      }
      ++at;
      escape_ = 1;
      continue;
    }
    const char c = bytes[at++];
    if (escape_ == 1) {
      if (c == 'u') {
        escape_ = 2;
        unit_ = 0;
        continue;
      }
      escape_ = 0;
      const char plain = unescaped(c);
      if (plain == 0) {
        malformed_ = true;
        continue;
      }
      flushSurrogate();
      emit(plain);
      continue;
    }
    const int digit = hexValue(c);
    if (digit < 0) {
      // Read again as it stands: a quote there still ends the string.
      malformed_ = true;
      escape_ = 0;
      --at;
      continue;
    }
    unit_ = unit_ << 4 | static_cast<std::uint32_t>(digit);
    if (++escape_ == 6) {
      escape_ = 0;
      putCodeUnit(unit_);
    }
  }
  if (ended_ && escape_ != 0) malformed_ = true;
  flushPending();
  return at;
}

void StreamedText::emit(char byte) {
  if (pendingSize_ == pending_.size()) flushPending();
  pending_[pendingSize_++] = byte;
}

void StreamedText::flushPending() {
  if (pendingSize_ == 0) return;
  put(std::string_view(pending_.data(), pendingSize_));
  pendingSize_ = 0;
}

void StreamedText::putCodeUnit(std::uint32_t unit) {
  const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
  char32_t character = static_cast<char32_t>(unit);
  if (low && highSurrogate_) {
    character = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
    highSurrogate_ = 0;
  } else {
    flushSurrogate();
    if (high) {
      highSurrogate_ = unit;
      return;
    }
    // A lone surrogate is not a character: it becomes U+FFFD, as the host replaces bad UTF-8 everywhere.
    if (low) character = 0xFFFD;
  }
  putCharacter(character);
}

void StreamedText::flushSurrogate() {
  if (std::exchange(highSurrogate_, 0)) putCharacter(0xFFFD);
}

void StreamedText::putCharacter(char32_t character) {
  if (character < 0x80) {
    emit(static_cast<char>(character));
  } else if (character < 0x800) {
    emit(static_cast<char>(0xC0 | (character >> 6)));
    emit(static_cast<char>(0x80 | (character & 0x3F)));
  } else if (character < 0x10000) {
    emit(static_cast<char>(0xE0 | (character >> 12)));
    emit(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    emit(static_cast<char>(0x80 | (character & 0x3F)));
  } else {
    emit(static_cast<char>(0xF0 | (character >> 18)));
    emit(static_cast<char>(0x80 | ((character >> 12) & 0x3F)));
    emit(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
    emit(static_cast<char>(0x80 | (character & 0x3F)));
  }
}

void StreamedText::put(std::string_view decoded) {
  if (encoding_ == Encoding::Base64) return putBase64(decoded);
  size_ += decoded.size();
  if (dropped_ || malformed_) return;
  if (tooLarge()) return drop();
  makeRoom(decoded.size());
  kept_.append(decoded);
}

void StreamedText::makeRoom(std::size_t more) {
  // A long text gets all the room it may take at once: room not yet written costs no memory, and a buffer that
  // doubled as it grew would hold the text twice while it was copied.
  constexpr std::size_t kLong = std::size_t{1} << 20;
  if (kept_.size() + more > kept_.capacity() && kept_.size() + more >= kLong)
    kept_.reserve(std::max(limit_ + 4, kept_.size() + more));
}

void StreamedText::putBase64(std::string_view symbols) {
  if (malformed_) return;
  // Written straight into the kept bytes, never past the limit: a body of megabytes is decoded in one pass, and
  // one over the limit never makes its buffer grow beyond it.
  const std::size_t before = kept_.size();
  std::size_t room = 0;
  if (!dropped_) {
    room = std::min(symbols.size() / 4 * 3 + 3, limit_ + 1 - std::min(before, limit_ + 1));
    makeRoom(room);
    kept_.resize(before + room);
  }
  char* out = dropped_ ? nullptr : kept_.data() + before;
  std::size_t written = 0, at = 0;
  // Whole groups of four symbols while nothing is left over from before.
  while (bitCount_ == 0 && !padded_ && symbols.size() - at >= 4) {
    const std::uint32_t a = kSymbolValue[static_cast<unsigned char>(symbols[at])],
                        b = kSymbolValue[static_cast<unsigned char>(symbols[at + 1])],
                        c = kSymbolValue[static_cast<unsigned char>(symbols[at + 2])],
                        d = kSymbolValue[static_cast<unsigned char>(symbols[at + 3])];
    if ((a | b | c | d) > 63) break;  // a padding or not a symbol: read one by one below
    const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
    if (written + 3 <= room) {
      out[written] = static_cast<char>(group >> 16);
      out[written + 1] = static_cast<char>(group >> 8);
      out[written + 2] = static_cast<char>(group);
    }
    written += 3;
    at += 4;
  }
  for (; at < symbols.size(); ++at) {
    const char c = symbols[at];
    if (c == '=') {
      padded_ = true;
      continue;
    }
    const std::uint8_t value = kSymbolValue[static_cast<unsigned char>(c)];
    if (value == kNotASymbol || padded_) {
      malformed_ = true;
      break;
    }
    bits_ = (bits_ << 6 | value) & 0xFFFFFF;
    bitCount_ += 6;
    if (bitCount_ < 8) continue;
    bitCount_ -= 8;
    if (written < room) out[written] = static_cast<char>(bits_ >> bitCount_);
    ++written;
  }
  size_ += written;
  if (dropped_) return;
  kept_.resize(before + std::min(written, room));
  if (malformed_ || tooLarge()) drop();
}

std::string StreamedText::take() {
  if (malformed_ || tooLarge() || dropped_) return {};
  return std::exchange(kept_, std::string());
}

void StreamedText::drop() {
  dropped_ = true;
  std::string().swap(kept_);
}

}  // namespace palumeno::platform::engine
