// The window stays a till whatever a page tries: no other window opens, and a page's own alert, confirm, prompt
// and beforeunload are answered at once instead of waiting for a person (or stalling the page for ever).
#include <gtest/gtest.h>

#include <thread>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;
const std::string& kStartAddress = kServiceStartAddress;

class PageEscapes : public FramedServiceTest {
 protected:
  int pageTargets() {
    auto targets = host_->command("Target.getTargets");
    if (!targets) return -1;
    int pages = 0;
    for (const auto& target : (*targets)["targetInfos"]) pages += target["type"] == "page";
    return pages;
  }
};

TEST_F(PageEscapes, NoOtherWindowOpens) {
  ASSERT_EQ(pageTargets(), 1);
  // As a person would: with a user gesture, which lets the engine's popup blocker through. The link's target is
  // written in capitals, which the engine reads as a new window and the link-opening service leaves alone.
  for (const char* attempt :
       {"window.open('https://example.test/'); true",
        "const a = document.createElement('a'); a.href = 'https://example.test/x'; a.target = '_BLANK';"
        "document.body.append(a); a.click(); true"}) {
    auto tried = host_->command("Runtime.evaluate", {{"expression", attempt}, {"userGesture", true}});
    ASSERT_TRUE(tried) << tried.error();
  }
  bool alone = false;
  for (int i = 0; i < 50 && !alone; ++i) {
    std::this_thread::sleep_for(100ms);
    alone = pageTargets() == 1;
  }
  EXPECT_TRUE(alone) << "another window stayed open";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(pageTargets(), 1);
}

TEST_F(PageEscapes, APagesOwnDialogsNeverWait) {
  // alert and confirm are the host's own (confirm answers with a promise, refused to the framed service);
  // prompt is the engine's, answered at once.
  auto answered = host_->eval(
      "(() => { const asked = confirm('sure?'); asked.catch(() => {}); return [alert('till'), asked instanceof "
      "Promise, "
      "prompt('name?', 'x'), 'after']; })()",
      framed_);
  ASSERT_TRUE(answered) << answered.error();
  EXPECT_EQ(*answered, json({nullptr, true, nullptr, "after"}));
  // A frame that asks before it is left does not hold the shell's restart of the frame.
  auto armed = host_->eval(
      "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'stay'; }); true", framed_);
  ASSERT_TRUE(armed) << armed.error();
  auto clicked = host_->command(
      "Runtime.evaluate",
      {{"expression", "document.getElementById('pm').src = document.getElementById('pm').src + '/other'; true"},
       {"userGesture", true}});
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(host_->frameWithUrl(kStartAddress + "/other", 10s));
}

}  // namespace
}  // namespace palumeno::testing
