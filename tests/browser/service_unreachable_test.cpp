// The hosted application's server gives no answer although the machine has a network: the shell page shows
// its notice, tries again by itself with one light request after each pause, and starts the frame again at its
// start address once the service answers anything.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "engine_harness.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;
const std::string kServiceHost(hostConfig().serviceHost);
const std::string kStartAddress = "https://" + kServiceHost + "/app";
constexpr const char* kNoticeVisible = "document.getElementById('offline').classList.contains('visible')";

// A loopback port that nothing listens on.
int closedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

platform::linuxos::EngineOptions mapServiceTo(const std::string& target, std::vector<std::string> switches = {}) {
  auto options = testEngineOptions(nullptr);
  options.hostResolverRules.push_back("MAP " + kServiceHost + " " + target);
  options.extraSwitches = std::move(switches);
  return options;
}

std::size_t probesSeen(const HostedSite& site) {
  std::size_t probes = 0;
  for (const auto& request : site.requests()) probes += request["method"] == "HEAD";
  return probes;
}

class UnreachableService : public ::testing::Test {
 protected:
  void start(const HostedSite* site, std::optional<platform::linuxos::EngineOptions> engine = std::nullopt) {
    host_ = std::make_unique<HostUnderTest>(site, data_.path(), permissionTable(), std::vector<Plugin>{}, hostConfig(),
                                            nullptr, std::move(engine));
    ASSERT_TRUE(host_->waitForLoads(1)) << "the shell page never loaded";
  }
  TempFolder data_;
  std::unique_ptr<HostUnderTest> host_;
};

// Each cause shows the offline notice, texts and all, while the machine still reports a network.
TEST_F(UnreachableService, EachCauseShowsTheNotice) {
  HostedSite untrusted(kServiceHost);  // its certificate is trusted by nobody here
  const std::pair<const char*, platform::linuxos::EngineOptions> causes[] = {
      {"name not resolved", mapServiceTo("~NOTFOUND")},
      {"connection refused", mapServiceTo("127.0.0.1:" + std::to_string(closedPort()))},
      {"certificate not trusted",
       mapServiceTo("127.0.0.1:" + std::to_string(untrusted.port()),
                    {"--ip-address-space-overrides=127.0.0.1:" + std::to_string(untrusted.port()) + "=public"})},
  };
  for (const auto& [cause, options] : causes) {
    SCOPED_TRACE(cause);
    start(nullptr, options);
    EXPECT_TRUE(host_->waitUntil(kNoticeVisible, 15s));
    auto shown = host_->eval(R"(({
      online: navigator.onLine,
      display: getComputedStyle(document.getElementById('offline')).display,
      heading: document.querySelector('#offline h1').textContent,
      button: document.querySelector('[data-testid=retry-btn]').textContent,
    }))");
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(*shown, json({{"online", true},
                            {"display", "flex"},
                            {"heading", "Connessione non disponibile"},
                            {"button", "Riprova"}}));
    host_.reset();
  }
  EXPECT_TRUE(untrusted.requests().empty()) << "a request that was never trusted reached the site";
}

// A service that is down (it resets every connection) and comes back: the frame starts again by itself, after
// one light request per pause, and nothing more is asked of the service once it answers.
TEST_F(UnreachableService, AServiceThatComesBackIsFramedAgainByItself) {
  const auto down = data_.path() / "service-down";
  std::ofstream(down) << "down";
  HostedSite site(kServiceHost, down.string());
  start(&site);
  ASSERT_TRUE(host_->waitUntil(kNoticeVisible, 15s));
  std::filesystem::remove(down);

  EXPECT_TRUE(host_->waitUntil(std::string("!") + kNoticeVisible, 20s)) << "the notice stayed";
  auto frame = host_->frameWithUrl(kStartAddress, 15s);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 10s, *frame));
  const auto probes = probesSeen(site);
  EXPECT_GE(probes, 1u);
  EXPECT_LE(probes, 2u) << site.requests().dump();
  for (const auto& request : site.requests()) {
    if (request["method"] == "HEAD") {
      EXPECT_EQ(request["path"], "/app");
    }
  }
  // Reachable now: no more light requests.
  std::this_thread::sleep_for(5s);
  EXPECT_EQ(probesSeen(site), probes);
}

}  // namespace
}  // namespace palumeno::testing
