#pragma once
// The engine's own pages (its settings, its version, its developer tools, a page's source, its extensions) are a
// browser's, not a till's: no document of the till is ever taken to one. Both systems' engines know the same
// addresses, under their own names for them.
#include <string_view>

namespace palumeno::platform::engine {

// Whether the address is one of the engine's own, by its scheme (any case); an address without a scheme is not.
bool internalAddress(std::string_view url);

}  // namespace palumeno::platform::engine
