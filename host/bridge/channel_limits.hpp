#pragma once
// How big a channel message may be and still be pasted into the page as script text; anything
// larger is kept in the host and fetched by the page, so big data never becomes script source.
#include <cstddef>

namespace palumeno::bridge {

inline constexpr std::size_t kInlineJsonLimit = 8192;
inline constexpr std::size_t kInlineRawLimit = 1024;

// A JSON message of `size` bytes of text goes inline.
constexpr bool inlineJson(std::size_t size) { return size < kInlineJsonLimit; }
// A raw message of `size` bytes goes inline (written out as an array of numbers, about four times longer).
constexpr bool inlineRaw(std::size_t size) { return size < kInlineRawLimit; }

}  // namespace palumeno::bridge
