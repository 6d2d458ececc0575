#pragma once
// How much the bridge takes from a page and sends back in one piece. One DevTools message of about 100 MiB
// breaks the link to the engine for good, and an answer travels base64-encoded (a third larger) inside one, so
// both stay well below that; a page that needs more sends it in parts.
#include <cstddef>

namespace palumeno::bridge {

// A posted text or a request body.
inline constexpr std::size_t kMaxIncoming = 32u << 20;
// One answer or channel message as it goes back to the page.
inline constexpr std::size_t kMaxAnswer = 48u << 20;
// An event's payload, which is pasted into every listening frame's script.
inline constexpr std::size_t kMaxEventPayload = 4u << 20;

}  // namespace palumeno::bridge
