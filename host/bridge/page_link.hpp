#pragma once
#include <string>

namespace palumeno::bridge {

// The way back into the pages: runs a script in one frame's document. Safe from any thread.
class PageLink {
 public:
  virtual ~PageLink() = default;
  virtual void runScript(const std::string& frameId, const std::string& script) = 0;
};

}  // namespace palumeno::bridge
