// What the framed service may use of the machine: the features the shell page delegates to it (camera,
// microphone, clipboard, payment, fullscreen) work at once, with no prompt; everything else is refused at once,
// to the service and to any frame it builds. No browser prompt ever shows over the till.
//
// Real requests from the framed page in the engine shown on an X display, with the engine's stand-in camera and
// microphone: the desktop registration runs these under Xvfb (PALUMENO_TEST_HEADFUL); elsewhere they are skipped,
// since a headless engine answers prompts by itself.
#include <gtest/gtest.h>

#include <sstream>

#include "framed_service_test_base.hpp"
#include "x_display.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

// Page-side: a request settled within a few seconds, as "granted", the error's name, or "asked" when it is still
// waiting, as it does while a prompt is up.
const std::string kSettle = R"(
  const settle = (p) => Promise.race([p.then(() => 'granted', (e) => e.name || String(e)),
                                      new Promise((r) => setTimeout(() => r('asked'), 4000))]);)";

class FramedPermissions : public FramedServiceTest {
 protected:
  void SetUp() override {
    if (!engineOnDisplay()) GTEST_SKIP() << "needs an X display and PALUMENO_TEST_HEADFUL";
    // The engine's own stand-ins for a camera and a microphone; nothing else of the standard switches matters here.
    restartWithWindow([](WindowSpec& window) { window.additionalBrowserArgs = "--use-fake-device-for-media-stream"; });
    if (HasFatalFailure()) return;
    // The clipboard serves a focused document only.
    std::istringstream found(xdotoolOutput({"search", "--onlyvisible", "--pid", std::to_string(host_->enginePid())}));
    found >> till_;
    ASSERT_FALSE(till_.empty()) << "the engine's window is not shown";
    ASSERT_EQ(xdotool({"windowfocus", "--sync", till_}), 0);
    ASSERT_TRUE(host_->eval("document.getElementById('pm').focus(); true"));
    ASSERT_TRUE(host_->waitUntil("document.hasFocus()", 10s, framed_));
  }
  int engineWindows() {
    std::istringstream found(xdotoolOutput({"search", "--onlyvisible", "--pid", std::to_string(host_->enginePid())}));
    int count = 0;
    for (std::string id; found >> id;) ++count;
    return count;
  }
  Result<json> inFrame(const std::string& body) {
    return host_->eval("(async () => { " + kSettle + body + " })()", framed_);
  }
  std::string till_;
};

TEST_F(FramedPermissions, TheDelegatedFeaturesWorkWithoutAsking) {
  auto used = inFrame(R"(
    const out = {};
    out.camera = await settle(navigator.mediaDevices.getUserMedia({video: true}).then((s) => s.getTracks().forEach((t) => t.stop())));
    out.microphone = await settle(navigator.mediaDevices.getUserMedia({audio: true}).then((s) => s.getTracks().forEach((t) => t.stop())));
    out.clipboardWrite = await settle(navigator.clipboard.writeText('till 7'));
    out.clipboardRead = await navigator.clipboard.readText().catch((e) => e.name);
    out.payment = await settle(new PaymentRequest([{supportedMethods: 'https://pay.example/'}],
                                                  {total: {label: 'Sale', amount: {currency: 'EUR', value: '1.00'}}}).canMakePayment());
    return out;)");
  ASSERT_TRUE(used) << used.error();
  EXPECT_EQ(*used, json({{"camera", "granted"},
                         {"microphone", "granted"},
                         {"clipboardWrite", "granted"},
                         {"clipboardRead", "till 7"},
                         {"payment", "granted"}}));
  // Fullscreen asks nobody, on a user's gesture.
  auto full = host_->commandInFrame(
      framed_, "Runtime.evaluate",
      {{"expression", "document.body.requestFullscreen().then(() => !!document.fullscreenElement, (e) => e.name)"},
       {"userGesture", true},
       {"awaitPromise", true},
       {"returnByValue", true}});
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ((*full)["result"]["value"], true) << full->dump();
  ASSERT_TRUE(host_->eval("document.exitFullscreen().then(() => true)", framed_));
  EXPECT_EQ(engineWindows(), 1) << "a prompt or another window showed";
}

TEST_F(FramedPermissions, EverythingElseIsRefusedWithoutAsking) {
  auto refused = inFrame(R"(
    const out = {};
    out.geolocation = await settle(new Promise((ok, failed) => navigator.geolocation.getCurrentPosition(ok,
        (e) => failed({name: e.code === e.PERMISSION_DENIED ? 'denied' : 'error ' + e.code}))));
    out.notifications = await Promise.race([Notification.requestPermission(),
                                            new Promise((r) => setTimeout(() => r('asked'), 4000))]);
    out.midi = await settle(navigator.requestMIDIAccess({sysex: true}));
    // A frame the service builds of another origin, handed the camera by the service itself.
    out.builtFrameCamera = await new Promise((r) => {
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.allow = 'camera *';
      frame.srcdoc = '<script>Promise.race([navigator.mediaDevices.getUserMedia({video: true}).then(() => "granted",' +
                     ' (e) => e.name), new Promise((r) => setTimeout(() => r("asked"), 4000))])' +
                     '.then((v) => parent.postMessage(v, "*"))</scr' + 'ipt>';
      addEventListener('message', (e) => r(e.data), {once: true});
      document.body.append(frame);
    });
    return out;)");
  ASSERT_TRUE(refused) << refused.error();
  // Refused at once: the features the shell does not delegate, and the camera in a frame of another origin, by
  // the frames' own policy; the rest by the host.
  EXPECT_EQ(*refused, json({{"geolocation", "denied"},
                            {"notifications", "denied"},
                            {"midi", "SecurityError"},
                            {"builtFrameCamera", "SecurityError"}}));
  EXPECT_EQ(engineWindows(), 1) << "a prompt or another window showed";
}

}  // namespace
}  // namespace palumeno::testing
