#pragma once
// Turning what a page sent, over either transport, into an InvokeRequest; the failure texts are the
// ones the page gets back.
#include <cstdint>
#include <optional>
#include <string_view>

#include "bridge/invoke.hpp"
#include "support/result.hpp"

namespace palumeno::bridge {

// A POST to the ipc scheme; the URL arrives in the internal form ipc://localhost/<percent-encoded command>.
// Header values count as text when every byte is visible ASCII, space or tab. The body is raw bytes for
// application/octet-stream (also when Content-Type is absent) and JSON for application/json.
Result<InvokeRequest> parseProtocolRequest(const HttpRequest& request);

// A text posted over the native message channel by the document at `sourceUrl`. Failures read
// "invalid message: ..." (or the JSON parser's text) and are meant for the page's console.
Result<InvokeRequest> parsePostedMessage(std::string_view text, std::string_view sourceUrl);

// An identifier sent as text (callbacks, channel payloads): decimal digits only, no sign, no white space;
// leading zeros are harmless.
std::optional<std::uint32_t> parseU32(std::string_view text);

}  // namespace palumeno::bridge
