#pragma once
// Files a page downloads. A till saves one only when the cashier's own click started it, in the shell page or
// in the framed service's own documents; anything else a page starts writes nothing. The engine writes each
// download under a private name in the profile; the host decides, and moves a finished, allowed file into the
// user's download folder under a name that replaces nothing, or removes it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/engine_protocol.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::linuxos {

class Downloads {
 public:
  // Evaluates a script in the host's own world of a frame; the reply is the script's value, or none.
  using AskFrame =
      std::function<void(const std::string& frameId, const std::string& script, std::function<void(const Json*)>)>;
  Downloads(DevToolsChannel& connection, std::filesystem::path staging, std::vector<std::string> allowedOrigins,
            AskFrame askFrame);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Sends the engine's downloads to the staging folder, with events; before any page can start one.
  void start();
  void onWillBegin(const Json& params);
  void onProgress(const Json& params);

 private:
  enum class Decision { Pending, Allowed, Refused };
  struct Download {
    std::string name;
    Decision decision = Decision::Pending;
    bool completed = false;
  };
  void decided(const std::string& guid, bool allowed, const std::string& why);
  void refuse(const std::string& guid, const std::string& why);
  void save(const std::string& guid);
  std::filesystem::path stagedFile(const std::string& guid) const { return staging_ / guid; }

  DevToolsChannel& connection_;
  std::filesystem::path staging_;
  std::vector<std::string> allowedOrigins_;
  AskFrame askFrame_;
  std::map<std::string, Download> downloads_;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::linuxos
