#pragma once
// The engine logic of this layer speaks the protocol through a channel, never through the pipe that carries it.
#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::linuxos {

using engine::DevToolsChannel;
using engine::DevToolsReply;
using engine::Json;

}  // namespace palumeno::platform::linuxos
