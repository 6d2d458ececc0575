#pragma once
// What every window makes of the engine's protocol for the documents it shows, whichever channel carries it:
// the execution contexts the engine reports, the texts pages post, and scripts run in a frame's page world.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/document_registry.hpp"
#include "platform/web_view_window.hpp"
#include "support/result.hpp"

namespace palumeno::platform::engine {

// Runtime.executionContextCreated: a page's main world or the host's own world came to be in a frame.
void noteContextCreated(DocumentRegistry& documents, const Json& params, const std::string& sessionId);

// Runtime.bindingCalled for the pages' binding: the text with the document that posted it; none for another
// binding or a sender that cannot be placed.
std::optional<PageMessage> postedMessage(const DocumentRegistry& documents, const Json& params,
                                         const std::string& sessionId);

// Runs a script in a frame's page world (the top document's when frameId is empty, on `pageSession`) and hands
// back its value as JSON text, or the exception's description.
void evaluateInFrame(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& pageSession,
                     const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done);

}  // namespace palumeno::platform::engine
