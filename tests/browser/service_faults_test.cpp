// The hosted application's server answers the till's start page, but badly: with an error of its own, with
// nothing, or not at all. The shell page covers the frame with its notice within seconds, asks again by
// itself, and shows the service again within seconds of its recovery.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;
const std::string kServiceHost(hostConfig().serviceHost);
constexpr const char* kNoticeShown = "getComputedStyle(document.getElementById('service-down')).display === 'flex'";
constexpr const char* kNoticeGone = "getComputedStyle(document.getElementById('service-down')).display === 'none'";

std::size_t startPageAsks(const HostedSite& site) {
  std::size_t asks = 0;
  for (const auto& request : site.requests()) asks += request["method"] == "GET" && request["path"] == "/app";
  return asks;
}

class ServiceFaults : public ::testing::Test {
 protected:
  void fault(const std::string& what) { std::ofstream(faultFile_) << what; }
  void recover() { std::filesystem::remove(faultFile_); }
  // The shell page's load waits for its frame: with a service that does not answer, it never comes.
  void start(bool waitForLoad = true) {
    auto options = testEngineOptions(&site_);
    options.hangTimeout = 3s;  // a stopped engine is judged hung sooner than a till's would be
    host_ = std::make_unique<HostUnderTest>(&site_, data_.path(), permissionTable(), std::vector<Plugin>{},
                                            hostConfig(), nullptr, options);
    if (waitForLoad) {
      ASSERT_TRUE(host_->waitForLoads(1)) << "the shell page never loaded";
    }
  }
  // The service's own start page, in the frame, with nothing over it.
  void expectServiceShown() {
    EXPECT_TRUE(host_->waitUntil(kNoticeGone, 30s)) << "the notice stayed";
    auto frame = host_->frameWithUrl(kServiceStartAddress, 15s);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 15s, *frame));
  }

  TempFolder data_;
  std::filesystem::path faultFile_ = data_.path() / "service-fault";
  HostedSite site_{kServiceHost, {}, faultFile_.string()};
  std::unique_ptr<HostUnderTest> host_;
};

// From the start: each fault brings the notice, in the till's words, and the service comes back by itself.
TEST_F(ServiceFaults, EachFaultAtStartShowsTheNoticeUntilTheServiceRecovers) {
  for (const char* what : {"500", "empty", "hang"}) {
    SCOPED_TRACE(what);
    const auto before = startPageAsks(site_);
    fault(what);
    start(std::string(what) != "hang");
    // Not answering at all is judged only after the host's patience with a slow service.
    ASSERT_TRUE(host_->waitUntil(kNoticeShown, 60s)) << "no notice";
    auto shown = host_->eval(R"(({
      heading: document.querySelector('#service-down h1').textContent,
      button: document.querySelector('[data-testid=service-retry-btn]').textContent,
      offline: getComputedStyle(document.getElementById('offline')).display,
    }))");
    ASSERT_TRUE(shown) << shown.error();
    EXPECT_EQ(*shown, json({{"heading", "Il servizio non risponde"}, {"button", "Riprova"}, {"offline", "none"}}));
    recover();
    expectServiceShown();
    // The notice goes only with a start page asked for after the fault.
    EXPECT_GE(startPageAsks(site_), before + 2) << "the till never asked again";
    host_.reset();
  }
}

// A slow service at opening time: the engine killed or stopped once it shows the shell page is started again
// as at any later time, and the till shows the service once it answers.
TEST_F(ServiceFaults, AnEngineKilledOrStoppedWhileTheServiceIsSlowIsStartedAgain) {
  for (int signal : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(signal == SIGKILL ? "killed" : "stopped");
    fault("hang");
    start(false);
    ASSERT_TRUE(host_->waitUntil("document.getElementById('splash') !== null", 30s)) << "no shell page";
    const pid_t first = host_->enginePid();
    ASSERT_GT(first, 0);
    kill(first, signal);
    bool again = false;
    for (int wait = 0; wait < 600 && !again && !host_->waitForExit(0s); ++wait) {
      std::this_thread::sleep_for(100ms);
      again = host_->enginePid() > 0 && host_->enginePid() != first;
    }
    kill(first, SIGKILL);  // a stopped engine the host left behind ends with the test
    ASSERT_TRUE(again) << "no new engine";
    recover();
    expectServiceShown();
    host_.reset();
  }
}

// A reload of a running till meets a service that is down for maintenance and asks for a while: the till waits
// that long, not less, and then shows the service.
TEST_F(ServiceFaults, AReloadThatMeetsRetryAfterWaitsForItThenShowsTheService) {
  start();
  expectServiceShown();
  fault("503 8");
  ASSERT_TRUE(host_->eval("document.getElementById('pm').src = document.getElementById('pm').getAttribute('src')"));
  ASSERT_TRUE(host_->waitUntil(kNoticeShown, 15s)) << "no notice";
  const auto asked = startPageAsks(site_);
  recover();
  // Asked for eight seconds: no new request for the start page comes in the first three.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(startPageAsks(site_), asked) << site_.requests().dump();
  expectServiceShown();
}

// The service's own pages are its business: an error page it shows after the start is left as it is.
TEST_F(ServiceFaults, AnErrorOfTheServicesOwnPagesIsLeftToIt) {
  start();
  expectServiceShown();
  auto frame = host_->frameWithUrl(kServiceStartAddress, 15s);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(host_->eval("location.href = '/missing'", *frame));
  ASSERT_TRUE(host_->frameWithUrl("https://" + kServiceHost + "/missing", 15s));
  std::this_thread::sleep_for(2s);
  auto notice = host_->eval(kNoticeGone);
  ASSERT_TRUE(notice) << notice.error();
  EXPECT_EQ(*notice, json(true));
}

}  // namespace
}  // namespace palumeno::testing
