#pragma once
// Glob patterns matched against a whole text, case-sensitively. Used for window and web view labels and
// for the URL patterns of remote permission entries.
#include <string_view>

namespace palumeno {

// `*` matches any run of characters (the empty one and '/' included), `?` exactly one character,
// `[...]` one character of a class (ranges such as `a-z`, negation by a leading `!` or `^`, a `]` first in
// the class is literal), and `\` makes the next character literal, inside a class too. A character is one
// UTF-8 code point; a byte that starts no valid sequence counts as one character on its own.
// A `[` without its closing `]` and a final lone `\` stand for themselves.
bool globMatch(std::string_view pattern, std::string_view text);

}  // namespace palumeno
