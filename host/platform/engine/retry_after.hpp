#pragma once
// A server's Retry-After header: how long it asks to be left alone before the next try.
#include <chrono>
#include <optional>
#include <string_view>

namespace palumeno::platform::engine {

// The wait the header asks for, from `now`: delta-seconds, or an HTTP date (IMF-fixdate), read against the
// response's own Date header when it has one so that the server's clock and ours need not agree. None for a
// header that is neither; a date already past is no wait.
std::optional<std::chrono::seconds> readRetryAfter(std::string_view value, std::string_view dateHeader,
                                                   std::chrono::system_clock::time_point now);

}  // namespace palumeno::platform::engine
