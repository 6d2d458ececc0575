#pragma once
// Turning what a page sent, over either transport, into an InvokeRequest; the failure texts are the
// ones the page gets back.
#include <string_view>

#include "bridge/invoke.hpp"
#include "support/result.hpp"

namespace palumeno::bridge {

// A POST to the ipc scheme; the URL arrives in the internal form ipc://localhost/<percent-encoded command>.
Result<InvokeRequest> parseProtocolRequest(const HttpRequest& request);

// A text posted over the native message channel by the document at `sourceUrl`.
Result<InvokeRequest> parsePostedMessage(std::string_view text, std::string_view sourceUrl);

}  // namespace palumeno::bridge
