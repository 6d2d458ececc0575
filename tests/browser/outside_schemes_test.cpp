// No page hands an address to the desktop: mailto:, tel:, a program's own scheme and file: go nowhere from the
// framed service or a frame of another site inside it, whether a frame is sent there, the document itself or a
// popup; the desktop's opener (a recording stand-in on PATH) never runs, and no dialog of the engine's own
// stays over the till, which would stop the cashier's next click from reaching the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "corner_click.hpp"
#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// How a page tries to reach the address.
const char* const kWays[] = {
    "const f = document.createElement('iframe'); f.src = address; document.body.append(f);",
    "location.href = address;",
    "window.open(address);",
};
const char* const kAddresses[] = {"mailto:till@example.test?subject=sale", "tel:+15550100", "palumeno-test-pay:sale/1",
                                  "file:///etc/hostname"};

class OutsideSchemes : public FramedServiceTest {
 protected:
  void SetUp() override {
    // The desktop's openers, first on PATH: each notes that it ran.
    for (const char* opener : {"xdg-open", "xdg-email", "gio", "kde-open", "gnome-open"}) {
      std::ofstream(openers_.path() / opener)
          << "#!/bin/sh\necho \"$0 $*\" >> '" << (openers_.path() / "ran").string() << "'\n";
      fs::permissions(openers_.path() / opener, fs::perms::owner_all);
    }
    const char* path = getenv("PATH");
    path_ = path ? path : "";
    setenv("PATH", (openers_.path().string() + ":" + path_).c_str(), 1);
    FramedServiceTest::SetUp();
  }
  void TearDown() override {
    host_.reset();
    setenv("PATH", path_.c_str(), 1);
  }

  // A button over the top-left corner of a document that counts its clicks and then tries the address.
  static std::string button(const std::string& way, const std::string& address) {
    return "<button id='try' style='position:fixed;left:0;top:0;width:200px;height:120px;z-index:9' "
           "onclick='window.tries = (window.tries || 0) + 1; const address = " +
           json(address).dump() + "; " + way + "'>try</button>";
  }

  // Puts the button in the service's document, or in a frame of another site over its corner; returns the frame.
  std::string place(bool foreign, const std::string& way, const std::string& address) {
    EXPECT_TRUE(host_->eval(
        "window.tries = 0; document.querySelectorAll('#try, iframe').forEach((e) => e.remove()); true", framed_));
    if (!foreign) {
      auto placed = host_->eval(
          "document.body.insertAdjacentHTML('beforeend', " + json(button(way, address)).dump() + "); true", framed_);
      EXPECT_TRUE(placed) << placed.error();
      return framed_;
    }
    std::string inner = "<body style='margin:0'>" + button(way, address) + "</body>";
    auto made = host_->eval(
        "(() => { const f = document.createElement('iframe'); f.src = 'data:text/html,' + "
        "encodeURIComponent(" +
            json(inner).dump() +
            "); f.style.cssText = 'position:fixed;left:0;top:0;width:220px;height:140px;"
            "border:0;z-index:9'; document.body.append(f); return true; })()",
        framed_);
    EXPECT_TRUE(made) << made.error();
    auto frame = host_->frameWithUrl("data:text/html");
    EXPECT_TRUE(frame);
    return frame.value_or("");
  }

  std::string ran() {
    std::ifstream in(openers_.path() / "ran");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempFolder openers_;
  std::string path_;
};

TEST_F(OutsideSchemes, NoAddressReachesTheDesktopFromAnyFrame) {
  for (bool foreign : {false, true})
    for (const char* way : kWays)
      for (const char* address : kAddresses) {
        SCOPED_TRACE(std::string(foreign ? "a frame of another site: " : "the service: ") + way + " " + address);
        std::string frame = place(foreign, way, address);
        ASSERT_FALSE(frame.empty());
        // Each try is the cashier's click: the engine hands an address on only after a person's input.
        clickCorner(*host_, true);
        // The click reached the page, so no dialog of the engine's was over it from the try before. A try that
        // makes a frame is judged by the openers' record and the next try's click alone.
        if (way != kWays[0]) {
          EXPECT_TRUE(host_->waitUntil("window.tries === 1", 5s, frame));
        }
      }
  // The last try had its chance too.
  std::this_thread::sleep_for(2s);
  std::string frame = place(false, "", "");
  clickCorner(*host_, true);
  EXPECT_TRUE(host_->waitUntil("window.tries === 1", 5s, frame));
  EXPECT_EQ(ran(), "");
  // The till is still the till: the service in its frame.
  EXPECT_TRUE(host_->frameWithUrl(kServiceStartAddress));
}

}  // namespace
}  // namespace palumeno::testing
