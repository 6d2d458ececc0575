#pragma once
// The HTTP side of the ipc scheme: the answers it gives at once, and answers as responses.
#include <optional>

#include "bridge/invoke.hpp"

namespace palumeno::bridge {

// OPTIONS (200) and methods other than POST (405) are answered without the dispatcher; POST gives nullopt.
std::optional<HttpResponse> immediateIpcResponse(const HttpRequest& request);
// A request that could not be parsed: 500 with the parse text.
HttpResponse parseFailureResponse(const std::string& text);
// An answer as the custom-protocol transport sends it.
HttpResponse answerResponse(const Answer& answer);

}  // namespace palumeno::bridge
