// The framed service keeps its session as a service written for a cross-site frame keeps it: a plain
// `SameSite=None; Secure` cookie, from a response and from a script, comes back on its next requests, after a
// navigation inside the frame, after the shell's reload and after the program starts again on the same profile,
// together with its web storage, IndexedDB and Cache API. Nobody else reads the cookie.
//
// The engine's own default refuses such cookies; these tests fail if the host's setting stops lifting that.
#include <gtest/gtest.h>

#include <thread>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

class FramedSession : public FramedServiceTest {
 protected:
  // What the framed site's server sees of the session on a request from the framed service now.
  std::string cookieTheServiceSees() {
    auto who = host_->eval("fetch('/app/whoami').then((r) => r.text(), (e) => e.message)", framed_);
    return who ? who->get<std::string>() : "eval failed: " + who.error();
  }
  void findFramedService() {
    auto frame = host_->frameWithUrl(kServiceStartAddress, 20s);
    ASSERT_TRUE(frame) << "the framed service did not load again";
    framed_ = *frame;
  }
};

constexpr const char* kSignedIn = "session=till-7; kept=yes";

TEST_F(FramedSession, ItStaysSignedInThroughNavigationReloadAndRestart) {
  auto signedIn = host_->eval(R"((async () => {
    await fetch('/app/login');
    document.cookie = 'kept=yes; SameSite=None; Secure; Path=/; Max-Age=86400';
    localStorage.setItem('till', '7');
    await new Promise((done, failed) => {
      const opened = indexedDB.open('till', 1);
      opened.onupgradeneeded = () => opened.result.createObjectStore('sales');
      opened.onsuccess = () => {
        const tx = opened.result.transaction('sales', 'readwrite');
        tx.objectStore('sales').put(42, 'last');
        tx.oncomplete = () => { opened.result.close(); done(); };
        tx.onerror = failed;
      };
      opened.onerror = failed;
    });
    await (await caches.open('till')).put('/app/cached', new Response('kept'));
    return document.cookie;
  })())",
                              framed_);
  ASSERT_TRUE(signedIn) << signedIn.error();
  EXPECT_EQ(*signedIn, kSignedIn) << "the framed service's cookies were refused";
  EXPECT_EQ(cookieTheServiceSees(), kSignedIn);

  // A navigation inside the frame.
  ASSERT_TRUE(host_->eval("location.href = '/app/other'; true", framed_));
  auto other = host_->frameWithUrl("https://" + std::string(hostConfig().serviceHost) + "/app/other", 20s);
  ASSERT_TRUE(other);
  framed_ = *other;
  EXPECT_EQ(cookieTheServiceSees(), kSignedIn) << "after a navigation inside the frame";

  // The shell's own reload, as its "Riprova" button does it.
  ASSERT_TRUE(host_->eval("setTimeout(() => location.reload(), 0); true"));
  ASSERT_TRUE(host_->waitForLoads(2));
  findFramedService();
  EXPECT_EQ(cookieTheServiceSees(), kSignedIn) << "after the shell's reload";

  // The program ends and starts again on the same profile.
  host_.reset();
  host_ = std::make_unique<HostUnderTest>(site_, data_.path());
  ASSERT_TRUE(host_->waitForLoads(1));
  findFramedService();
  EXPECT_EQ(cookieTheServiceSees(), kSignedIn) << "after the program started again";
  auto stored = host_->eval(R"((async () => {
    const sale = await new Promise((done) => {
      const opened = indexedDB.open('till', 1);
      opened.onsuccess = () => {
        const read = opened.result.transaction('sales').objectStore('sales').get('last');
        read.onsuccess = () => done(read.result);
        read.onerror = () => done('unreadable');
      };
      opened.onerror = () => done('unopened');
    });
    const cached = await caches.match('/app/cached');
    return {local: localStorage.getItem('till'), sale, cached: cached ? await cached.text() : null};
  })())",
                            framed_);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, json({{"local", "7"}, {"sale", 42}, {"cached", "kept"}}));
}

// The service's own service worker is still there after a restart, and answers in the frame while the service
// is unreachable.
TEST_F(FramedSession, ItsServiceWorkerLastsAndWorksOffline) {
  auto site = std::make_unique<HostedSite>(std::string(hostConfig().serviceHost));
  auto startOn = [&] {
    host_.reset();
    host_ = std::make_unique<HostUnderTest>(site.get(), data_.path());
    ASSERT_TRUE(host_->waitForLoads(1));
    findFramedService();
  };
  startOn();
  auto registered = host_->eval(R"((async () => {
    await navigator.serviceWorker.register('/offline-sw.js');
    await navigator.serviceWorker.ready;
    return true;
  })())",
                                framed_);
  ASSERT_TRUE(registered) << registered.error();

  startOn();
  EXPECT_TRUE(host_->waitUntil("navigator.serviceWorker.controller !== null", 10s, framed_))
      << "the service worker did not last through the restart";
  // The service goes away, its open connections with it.
  site.reset();
  ASSERT_TRUE(host_->eval("setTimeout(() => location.reload(), 0); true", framed_));
  std::this_thread::sleep_for(1s);
  findFramedService();
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 10s, framed_))
      << "the service worker did not answer for the unreachable service";
  EXPECT_EQ(cookieTheServiceSees(), "Failed to fetch") << "the service was reachable after all";
  host_.reset();
}

TEST_F(FramedSession, NobodyElseReadsItsCookie) {
  ASSERT_TRUE(host_->eval("fetch('/app/login').then(() => true)", framed_));
  ASSERT_EQ(cookieTheServiceSees(), "session=till-7");
  // The shell page sees its own cookies only, and the service's answers are not its to read.
  auto fromShell =
      host_->eval("fetch('https://" + std::string(hostConfig().serviceHost) +
                  "/app/whoami', {credentials: 'include'}).then((r) => r.text(), (e) => 'refused: ' + e.name)"
                  ".then((text) => [document.cookie, text])");
  ASSERT_TRUE(fromShell) << fromShell.error();
  EXPECT_EQ(*fromShell, json({"", "refused: TypeError"}));
  // Nor is any frame of another origin that the service builds.
  auto fromBuilt = host_->eval(R"((async () => {
    const frame = document.createElement('iframe');
    frame.sandbox = 'allow-scripts';
    frame.srcdoc = '<script>let seen; try { seen = document.cookie; } catch (e) { seen = e.name; }' +
                   ' parent.postMessage("cookie:" + seen, "*")</scr' + 'ipt>';
    const said = new Promise((r) => addEventListener('message', (e) => r(e.data), {once: true}));
    document.body.append(frame);
    return said;
  })())",
                               framed_);
  ASSERT_TRUE(fromBuilt) << fromBuilt.error();
  EXPECT_EQ(*fromBuilt, "cookie:SecurityError");
}

}  // namespace
}  // namespace palumeno::testing
