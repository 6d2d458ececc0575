#pragma once
// The engine's page that is the window, and the session on which the host drives it; both empty until the host
// has found and attached it.
#include <string>

namespace palumeno::platform::engine {

struct PageTarget {
  std::string targetId;  // also the id of the top frame
  std::string sessionId;
};

}  // namespace palumeno::platform::engine
