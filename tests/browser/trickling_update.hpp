#pragma once
// An update service that keeps the program's transfers waiting: the loopback update server's /trickle sends
// one byte a second. Shared by the closing tests and the closing benchmark.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "minisign_tool.hpp"
#include "services/updater/http_get.hpp"
#include "update_server.hpp"
#include "temp_folder.hpp"

namespace palumeno::testing {

// What the page starts and leaves waiting; the outcome lands in window.transferOutcome.
inline constexpr const char* kPendingCheck = R"(
  window.__BRIDGE__.updater.check({timeout: 600000})
      .then(() => 'ended', (e) => String(e)).then((text) => { window.transferOutcome = text; });
  true)";
inline constexpr const char* kPendingDownload = R"((async () => {
  const update = await window.__BRIDGE__.updater.check({timeout: 600000});
  update.download(() => {}, {timeout: 600000})
      .then(() => 'ended', (e) => String(e)).then((text) => { window.transferOutcome = text; });
  return true;
})())";

class TricklingUpdate {
 public:
  // The manifest at /files/manifest.json offers 1.0.1, whose download trickles.
  TricklingUpdate() {
    std::filesystem::create_directories(files_);
    nlohmann::json manifest = {
        {"version", "1.0.1"},
        {"platforms", {{"linux-" PALUMENO_PROCESSOR, {{"url", server_.url("/trickle")}, {"signature", "c2ln"}}}}}};
    writeFile(files_ / "manifest.json", manifest.dump());
  }
  ~TricklingUpdate() { std::filesystem::remove_all(folder_); }

  // The updater's plugin settings with one endpoint: "/trickle" (the check waits) or "/files/manifest.json" (the
  // check answers and the download waits).
  std::string pluginSettings(const std::string& endpointPath) const {
    return nlohmann::json({{"updater",
                            {{"endpoints", {server_.url(endpointPath)}},
                             {"pubkey", "eA=="},
                             {"dangerousAcceptInvalidCerts", true}}}})
        .dump();
  }
  // How many trickling answers the server is still sending; -1 when it cannot be asked.
  int underWay() const {
    updater::HttpClientSettings client;
    client.extraCaFile = server_.caFile();
    std::string body;
    auto got = updater::httpGet(server_.url("/__trickling"), {}, client,
                                [&](const updater::HttpAnswer&, std::string_view chunk) {
                                  body.append(chunk);
                                  return true;
                                });
    return got && !got->bodyError ? std::atoi(body.c_str()) : -1;
  }

 private:
  TempFolder temp_;
  std::filesystem::path folder_ = temp_.path();
  std::filesystem::path files_ = folder_ / "files";
  UpdateServer server_{files_.string()};
};

}  // namespace palumeno::testing
