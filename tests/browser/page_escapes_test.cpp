// The window stays a till whatever a page tries: no other window opens, a page's own alert, confirm, prompt and
// beforeunload are answered at once instead of waiting for a person (or stalling the page for ever), and a
// right-click never opens the engine's menu.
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

// A right-click, as the mouse makes it, on the shell page and in the framed service: the engine's menu is held back
// everywhere, fields included, and the page's own handler still gets every click.
TEST_F(PageEscapes, ARightClickNeverOpensTheEnginesMenu) {
  // Targets of each kind, the page's own listener recording whether the engine's menu was left to open, and each
  // target's centre in the document's viewport.
  const std::string fixture = R"((() => {
    const box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;background:#fff';
    box.innerHTML = '<p id="t-text" style="margin:0;height:30px">total</p><input id="t-input"><textarea id="t-area">' +
      '</textarea><div id="t-editable" contenteditable style="height:30px">note</div><input id="t-check" type="checkbox">' +
      '<button id="t-button">pay</button>';
    document.body.append(box);
    window.menuBox = box;
    window.menus = {};
    addEventListener('contextmenu', (e) => { window.menus[e.target.id] = !e.defaultPrevented; });
    const centres = {};
    for (const el of box.children) {
      const r = el.getBoundingClientRect();
      centres[el.id] = [r.left + r.width / 2, r.top + r.height / 2];
    }
    return centres;
  })())";
  // Fields too: there the host draws its own menu in place of the engine's (desktop.engine_ui shows it).
  const json expected = {{"t-text", false},     {"t-input", false}, {"t-area", false},
                         {"t-editable", false}, {"t-check", false}, {"t-button", false}};
  // The shell's splash lies over the framed service for its first moments and would take the clicks meant for it.
  ASSERT_TRUE(host_->waitUntil("!document.getElementById('splash')", 10s));
  for (const bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed service" : "shell page");
    const std::string frame = framed ? framed_ : std::string();
    auto centres = host_->eval(fixture, frame);
    ASSERT_TRUE(centres) << centres.error();
    double dx = 0, dy = 0;
    if (framed) {
      auto offset = host_->eval(
          "(() => { const pm = document.getElementById('pm'), r = pm.getBoundingClientRect(); "
          "return [r.left + pm.clientLeft, r.top + pm.clientTop]; })()");
      ASSERT_TRUE(offset) << offset.error();
      dx = (*offset)[0].get<double>();
      dy = (*offset)[1].get<double>();
    }
    // The engine routes a click by the last picture the document drew: until the new targets are drawn, a click
    // may reach what lay there before. Each click is sent again until its target has heard it.
    for (const auto& [id, centre] : centres->items()) {
      bool heard = false;
      for (int attempt = 0; attempt < 5 && !heard; ++attempt) {
        for (const char* type : {"mousePressed", "mouseReleased"}) {
          auto sent = host_->command("Input.dispatchMouseEvent", {{"type", type},
                                                                  {"x", centre[0].get<double>() + dx},
                                                                  {"y", centre[1].get<double>() + dy},
                                                                  {"button", "right"},
                                                                  {"buttons", 2},
                                                                  {"clickCount", 1}});
          ASSERT_TRUE(sent) << id << ": " << sent.error();
        }
        heard = host_->waitUntil("'" + id + "' in window.menus", 2s, frame);
      }
      EXPECT_TRUE(heard) << id << " never heard its right-click";
    }
    // A click that reached what lay there before the targets is no part of the check.
    auto menus =
        host_->eval("Object.fromEntries(Object.entries(window.menus).filter(([id]) => id.startsWith('t-')))", frame);
    ASSERT_TRUE(menus) << menus.error();
    EXPECT_EQ(*menus, expected);
    // Out of the way of the next document's targets.
    ASSERT_TRUE(host_->eval("window.menuBox.remove(); true", frame));
  }
}

}  // namespace
}  // namespace palumeno::testing
