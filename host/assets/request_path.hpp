#pragma once
// From an asset request's URL to the path it asks for, and from a path to the table key it names.
#include <string>
#include <string_view>

namespace palumeno {

// The asset path of a URL in the internal form "app://localhost/<path>": query and fragment cut
// off, one trailing slash and one leading slash removed, percent-decoded and read as UTF-8
// (invalid bytes become U+FFFD). The root, and any URL of another form, ask for "index.html".
std::string requestPath(std::string_view url);

// The key a path names: "/" followed by its segments (split at "/" and "\") joined with "/",
// leaving out empty and "." segments. ".." stays as it is and a drive prefix such as "C:" stays
// in front, so neither can reach an asset it would not otherwise name.
std::string assetKey(std::string_view path);

}  // namespace palumeno
