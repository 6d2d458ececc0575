// Text from outside that is not UTF-8 never ends the host: where it is quoted back to a page, the bad bytes
// become U+FFFD.
#include <gtest/gtest.h>

#include <mutex>

#include "bridge/bridge.hpp"

namespace palumeno::bridge {
namespace {

class RecordingPage final : public PageLink {
 public:
  void runScript(const std::string& frameId, const std::string& script) override {
    std::lock_guard lock(mutex);
    scripts.push_back({frameId, script});
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> scripts;
};

TEST(OutsideText, APostedTextThatIsNotUtf8IsReportedToItsFrameWithReplacements) {
  static const PermissionTable table{{}, {}, {}, {}, false};
  RecordingPage page;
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
