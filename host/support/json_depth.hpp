#pragma once
// How deep a JSON text nests, found without building anything: what walks a parsed value (copies, comparisons,
// output) recurses once per level, so outside text is measured before it is parsed.
#include <cstddef>
#include <string_view>

namespace palumeno {

// Deeper than any message of the host's own; outside text nested deeper is refused.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether no array or object in the text lies more than `limit` levels deep. Brackets inside strings do not
// count; the text need not be valid JSON (the parser judges that).
bool jsonDepthWithin(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace palumeno
