// Update transfers end as soon as the program closes, whatever they are waiting for: a server that sends one
// byte a second, or one that accepted the connection and says nothing. The limits below only catch a transfer
// that does not end; how fast it ends is measured by bench/close_bench.
#include <gtest/gtest.h>

#include <future>
#include <stop_token>
#include <thread>

#include "services/updater/http_get.hpp"
#include "services/updater/update_check.hpp"
#include "services/updater/update_download.hpp"
#include "update_server.hpp"

namespace palumeno::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using namespace updater;

// Far below what a transfer against these servers would take on its own (1,000 s), far above any cancel.
constexpr auto kHang = 30s;

class TransferCancel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new UpdateServer(); }
  static void TearDownTestSuite() { delete server_; }

  HttpClientSettings client() const {
    HttpClientSettings settings;
    settings.userAgent = "palumeno-updater/1.0.0";
    settings.extraCaFile = server_->caFile();
    settings.stop = closing_.get_token();
    return settings;
  }
  std::string cancelled(const std::string& url) const {
    return "request cancelled for url (" + url + "): the program is closing";
  }
  // Runs `transfer` on a thread of its own, trips the stop once `begun` says the transfer is under way (or at
  // once when it says nothing), and returns what the transfer answered.
  template <typename T>
  std::optional<T> cancelWhile(std::function<T()> transfer, std::function<bool()> begun) {
    auto running = std::async(std::launch::async, std::move(transfer));
    for (auto waited = 0ms; begun && !begun() && waited < kHang; waited += 20ms) std::this_thread::sleep_for(20ms);
    closing_.request_stop();
    if (running.wait_for(kHang) != std::future_status::ready) {
      ADD_FAILURE() << "the transfer did not end after the stop";
      return std::nullopt;  // the future's destructor still waits; the suite's time limit ends the hang
    }
    return running.get();
  }

  std::stop_source closing_;
  static UpdateServer* server_;
};
UpdateServer* TransferCancel::server_ = nullptr;

TEST_F(TransferCancel, AGetEndsWithTheCancelledErrorWhateverItWaitsFor) {
  struct Case {
    std::string path;
    bool waitForFirstByte;  // the body has begun: the wait is for its next byte, not for the head
  };
  const Case cases[] = {{"/trickle", true}, {"/silent", false}};
  for (const auto& c : cases) {
    closing_ = std::stop_source();
    const std::string url = server_->url(c.path);
    std::atomic<std::size_t> received = 0;
    auto settings = client();
    auto outcome = cancelWhile<Result<HttpOutcome>>(
        [&] {
          return httpGet(url, {}, settings, [&](const HttpAnswer&, std::string_view chunk) {
            received += chunk.size();
            return true;
          });
        },
        [&] {
          if (c.waitForFirstByte) return received > 0;
          std::this_thread::sleep_for(500ms);  // connected and asked by now, most likely: nothing to observe
          return true;
        });
    ASSERT_TRUE(outcome) << c.path;
    ASSERT_FALSE(*outcome) << c.path << ": the transfer ran to its end";
    EXPECT_EQ(outcome->error(), cancelled(url));
    EXPECT_EQ(outcome->errorKind(), ErrorKind::Network);
    if (c.waitForFirstByte) {
      EXPECT_GT(received.load(), 0u) << "the transfer was cancelled before its body began";
    }
  }
}

TEST_F(TransferCancel, AGetAfterTheStopSendsNothing) {
  closing_.request_stop();
  bool read = false;
  auto outcome = httpGet(server_->url("/record"), {{"x-marker", "after-the-stop"}}, client(),
                         [&](const HttpAnswer&, std::string_view) { return read = true; });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), cancelled(server_->url("/record")));
  EXPECT_FALSE(read);
  closing_ = std::stop_source();
  std::string recorded;
  ASSERT_TRUE(httpGet(server_->url("/__recorded"), {}, client(), [&](const HttpAnswer&, std::string_view chunk) {
    recorded.append(chunk);
    return true;
  }));
  EXPECT_EQ(recorded.find("after-the-stop"), std::string::npos) << "the request reached the server: " << recorded;
}

TEST_F(TransferCancel, ADownloadEndsWithoutFinishingOrHandingBackBytes) {
  FoundUpdate update;
  update.download = {server_->url("/trickle"), "c2ln"};
  UpdaterSettings settings;
  settings.pubkey = "eA==";
  std::mutex mutex;
  std::vector<json> messages;
  auto installer = cancelWhile<Result<std::vector<std::uint8_t>>>(
      [&] {
        return downloadUpdate(update, settings, {}, client(), [&](const json& message) {
          std::lock_guard lock(mutex);
          messages.push_back(message);
        });
      },
      [&] {
        std::lock_guard lock(mutex);
        return messages.size() >= 2;  // Started and a first Progress
      });
  ASSERT_TRUE(installer);
  ASSERT_FALSE(*installer);
  EXPECT_EQ(installer->error(), cancelled(server_->url("/trickle")));
  std::lock_guard lock(mutex);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front()["event"], "Started");
  EXPECT_NE(messages.back()["event"], "Finished") << "a cancelled download said it had finished";
}

TEST_F(TransferCancel, ACheckEndsWithTheCancelledErrorAndTriesNoOtherEndpoint) {
  UpdaterSettings settings;
  settings.pubkey = "eA==";
  // The second endpoint would answer at once with nothing new; a cancelled check must not go on to it.
  settings.endpoints = {*parseAbsoluteUrl(server_->url("/trickle")), *parseAbsoluteUrl(server_->url("/status/204"))};
  BuildValues build{"linux", "x86_64", "1.0.0", "unknown", std::nullopt, "/opt/palumeno"};
  auto found = cancelWhile<Result<std::optional<FoundUpdate>>>(
      [&] { return checkForUpdate(settings, build, {}, client()); },
      [] {
        std::this_thread::sleep_for(1500ms);  // the manifest's head has come and its body trickles
        return true;
      });
  ASSERT_TRUE(found);
  ASSERT_FALSE(*found) << "the cancelled check answered as if nothing were new";
  EXPECT_EQ(found->error(), cancelled(server_->url("/trickle")));
}

}  // namespace
}  // namespace palumeno::testing
