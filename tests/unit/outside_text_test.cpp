// Text from outside that is not UTF-8 never ends the host: where it is quoted back to a page, the bad bytes
// become U+FFFD.
#include <gtest/gtest.h>

#include <mutex>

#include "bridge/bridge.hpp"
#include "bridge/ipc_scheme.hpp"
#include "bridge/size_limits.hpp"

namespace palumeno::bridge {

class TextRecordingPage final : public PageLink {
 public:
  void runScript(const std::string& frameId, const std::string& script) override {
    std::lock_guard lock(mutex);
    scripts.push_back({frameId, script});
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> scripts;
};

namespace {

TEST(OutsideText, APostedTextThatIsNotUtf8IsReportedToItsFrameWithReplacements) {
  static const PermissionTable table{{}, {}, {}, {}, false};
  TextRecordingPage page;
  Bridge bridge(BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table}, page);
  const std::string texts[] = {"\xff\xfe", "{\"cmd\": \"\xc3\x28\"}", "[\xed\xa0\x80]", std::string("tru\xf0\x9f", 5)};
  for (const auto& text : texts) EXPECT_NO_THROW(bridge.onPageMessage(text, "https://service.test/app", "frame-7"));
  ASSERT_EQ(page.scripts.size(), std::size(texts));
  for (const auto& [frame, script] : page.scripts) {
    EXPECT_EQ(frame, "frame-7");
    EXPECT_EQ(script.rfind("console.error(\"", 0), 0u) << script;
  }
  EXPECT_NE(page.scripts[0].second.find("\xEF\xBF\xBD"), std::string::npos) << page.scripts[0].second;
}

TEST(OutsideText, AnswersAndErrorsQuotingBadBytesStayJson) {
  auto error = Answer::error("unknown event \xff name");
  EXPECT_EQ(error.payload, "\"unknown event \xEF\xBF\xBD name\"");
  auto answer = Answer::json(Json{{"path", "/tmp/caf\xe9.txt"}});
  EXPECT_EQ(answer.payload, "{\"path\":\"/tmp/caf\xEF\xBF\xBD.txt\"}");
}

}  // namespace
}  // namespace palumeno::bridge

namespace palumeno::bridge {
namespace {

// What a page sends and what goes back stay far below what one message to the engine can carry.
TEST(SizeLimits, OversizeInputIsRefusedAndOversizeAnswersBecomeErrors) {
  static const PermissionTable table{{}, {}, {}, {}, false};
  TextRecordingPage page;
  Bridge bridge(BridgeSettings{"k", *parseUrl("http://app.localhost/"), {"app", "ipc"}, &table}, page);
  const std::string huge(kMaxIncoming + 1, ' ');
  bridge.onPageMessage(huge, "http://app.localhost/", "top");
  ASSERT_EQ(page.scripts.size(), 1u);
  EXPECT_EQ(page.scripts[0].second,
            "console.error(\"the posted message is too large (33554433 bytes; at most 33554432)\")");

  std::optional<HttpResponse> answered;
  bridge.onProtocolRequest({"POST", "http://ipc.localhost/plugin%3Aapp%7Cversion", {}, huge}, "top",
                           [&](HttpResponse response) { answered = std::move(response); });
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, 500);
  EXPECT_EQ(answered->body, "the request body is too large (33554433 bytes; at most 33554432)");

  auto response = answerResponse(Answer::raw(std::string(kMaxAnswer + 1, 'x')));
  EXPECT_EQ(response.body, "\"the answer is too large for the page (50331649 bytes; at most 50331648)\"");
  EXPECT_EQ(answerResponse(Answer::raw(std::string(kMaxAnswer, 'x'))).body.size(), kMaxAnswer);
}

}  // namespace
}  // namespace palumeno::bridge
