// The framed service turned hostile: it sends what it likes on both transports, floods the host, builds frames
// of every kind and tries to leave its frame. After each attack the host is alive and the shell page's own calls
// are answered as before, and nothing the framed page built was treated as the app origin.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

class HostilePage : public FramedServiceTest {
 protected:
  // Runs the attack in the framed service's document; its result is whatever the script gives. Its answer comes
  // behind every message the attack made the engine send, and the host reads each of those whole: tens of MiB
  // take a sanitizer build many seconds.
  Result<json> attack(const std::string& body) { return host_->eval("(async () => { " + body + " })()", framed_, 90s); }

  void expectTheShellStillAnswers() {
    auto started = std::chrono::steady_clock::now();
    auto version = host_->eval("window.__BRIDGE__.core.invoke('plugin:app|version')");
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, std::string(hostConfig().appVersion));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the shell's call waited behind the attack";
    EXPECT_FALSE(host_->waitForExit(0s)) << "the program ended";
  }
};

// Texts no well-behaved page sends, over the message channel and the ipc scheme; none gets an answer that
// tells more than the documented refusals, and none ends the host.
TEST_F(HostilePage, MalformedAndOversizeTextsOnBothTransports) {
  auto outcome = attack(R"(
    const key = window.__BRIDGE_INVOKE_KEY__ ?? 'unknown';
    const post = (text) => { try { window.ipc.postMessage(text); return 'sent'; } catch (e) { return String(e); } };
    const deep = '['.repeat(1000000) + ']'.repeat(1000000);
    const texts = ['', 'null', '{', '\uD800', 'x'.repeat(40 << 20), deep,
      JSON.stringify({cmd: 'plugin:app|version', callback: 1, error: 2, payload: JSON.parse('[' + '['.repeat(5000) + ']'.repeat(5000) + ']'),
                      options: {}, __BRIDGE_INVOKE_KEY__: key}),
      JSON.stringify({cmd: 'plugin:app|version', callback: -1, error: 1e300, payload: {}, options: {headers: 7}, __BRIDGE_INVOKE_KEY__: key})];
    const posted = texts.map(post);
    const send = (body, headers) => fetch('http://ipc.localhost/plugin%3Aapp%7Cversion', {method: 'POST', body,
        headers: Object.assign({'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
                                'Bridge-Invoke-Key': key}, headers)})
      .then((r) => r.status, () => 'failed');
    Promise.all([send(deep), send('x'.repeat(40 << 20)), send('{"a":', {'Bridge-Callback': '-5'}),
                 send('{}', {'Content-Type': 'text/html'}), send('\uD800')]).then((statuses) => { window.fetched = statuses; });
    return posted.length;)");
  ASSERT_TRUE(outcome) << outcome.error();
  // Large bodies take their time through the engine (seconds, in a sanitizer build), and the host reads each
  // whole before it refuses it: the shell is asked once they are through.
  ASSERT_TRUE(host_->waitUntil("Array.isArray(window.fetched)", 90s, framed_)) << "a request was never answered";
  auto fetched = host_->eval("window.fetched", framed_);
  ASSERT_TRUE(fetched) << fetched.error();
  for (const auto& status : *fetched) EXPECT_NE(status, 200) << *fetched;
  expectTheShellStillAnswers();
}

// A text of tens of millions of characters, through each way a page has of making the engine tell the host of
// it: logged, posted to the host, made its own address, and posted to the ipc scheme (there as a body whose
// every byte the engine escapes, past what the host keeps of one message). The host reads each through or
// refuses it, and goes on answering: the framed page's next call gets its refusal, the shell its answer.
TEST_F(HostilePage, HugeTextsOnEveryWayToTheHostLeaveItWorking) {
  const std::string call = "window.__BRIDGE__.core.invoke('plugin:app|version').then(() => 'answered', String)";
  const struct {
    const char* way;
    std::string attack;
  } ways[] = {
      {"logged", "console.log('l'.repeat(64 << 20)); return 'done';"},
      {"posted", "window.ipc.postMessage('p'.repeat(64 << 20)); return 'done';"},
      {"its address", "history.replaceState(null, '', location.pathname + '#' + 'a'.repeat(64 << 20)); return 'done';"},
      {"to the ipc scheme",
       "const r = await fetch('http://ipc.localhost/plugin%3Aapp%7Cversion', {method: 'POST',"
       " body: '\\u0001'.repeat(48 << 20), headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1',"
       " 'Bridge-Error': '2', 'Bridge-Invoke-Key': 'k'}}); return r.status + ' ' + await r.text();"},
      {"as a call's argument",
       "return await window.__BRIDGE__.core.invoke('plugin:app|version', {text: '\u00e9'.repeat(20 << 20)})"
       ".then(() => 'answered', String);"},
  };
  for (const auto& way : ways) {
    auto outcome = attack(way.attack);
    ASSERT_TRUE(outcome) << way.way << ": " << outcome.error();
    if (std::string(way.way) == "to the ipc scheme") {
      EXPECT_EQ(*outcome, "500 the request body is too large (more than 33554432 bytes; at most 33554432)");
    }
    // Counted in the bytes the host would read: each of those characters is two.
    if (std::string(way.way) == "as a call's argument") {
      const auto said = outcome->get<std::string>();
      EXPECT_TRUE(said.starts_with("Error: the posted message is too large (4194") &&
                  said.ends_with(" bytes; at most 33554432)"))
          << said;
    }
    auto next = host_->eval(call, framed_, 60s);
    ASSERT_TRUE(next) << way.way << ": " << next.error();
    EXPECT_EQ(*next, "Command plugin:app|version not allowed by ACL") << way.way;
    expectTheShellStillAnswers();
  }
}

// A flood of calls from the framed page is answered (refused), each one, and afterwards the shell's own calls
// are answered in normal time.
TEST_F(HostilePage, AFloodOfCallsDoesNotStarveTheShell) {
  // Started and left running: every call is answered in the end, however long the flood takes the engine.
  auto started = attack(R"(
    setTimeout(() => {
      const calls = [];
      for (let i = 0; i < 20000; ++i)
        calls.push(window.__BRIDGE__.core.invoke('plugin:app|version').then(() => 'answered', (e) => String(e)));
      Promise.all(calls).then((outcomes) => {
        window.flood = {count: outcomes.length,
                        refused: outcomes.filter((o) => o === 'Command plugin:app|version not allowed by ACL').length};
      });
    }, 0);
    return true;)");
  ASSERT_TRUE(started) << started.error();
  ASSERT_TRUE(host_->waitUntil("window.flood !== undefined", 120s, framed_))
      << "some calls of the flood were never answered";
  auto outcome = host_->eval("window.flood", framed_);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"count", 20000}, {"refused", 20000}}));
  expectTheShellStillAnswers();
}

// Frames the framed page builds itself (nested, sandboxed, opaque-origin, data and blob documents) are at best
// the framed service: every call of theirs is refused, and none is credited to the app origin.
TEST_F(HostilePage, FramesItBuildsAreNeverTheAppOrigin) {
  auto outcome = attack(R"(
    const kinds = {
      nested: {srcdoc: '<p>n</p>'},
      sandboxed: {srcdoc: '<p>s</p>', sandbox: 'allow-scripts'},
      data: {src: 'data:text/html,<p>d</p>'},
      blob: {src: URL.createObjectURL(new Blob(['<p>b</p>'], {type: 'text/html'}))},
    };
    const out = {};
    for (const [name, attributes] of Object.entries(kinds)) {
      const frame = document.createElement('iframe');
      Object.assign(frame, attributes);
      if (attributes.sandbox) frame.setAttribute('sandbox', attributes.sandbox);
      await new Promise((loaded) => { frame.onload = loaded; document.body.append(frame); });
      out[name] = 'built';
    }
    return out;)");
  ASSERT_TRUE(outcome) << outcome.error();
  // Each built frame tries every transport; what it gets is the refusal or nothing at all.
  int tried = 0;
  for (const auto& frame : host_->frames()) {
    if (frame.id == framed_ || frame.parentId.empty() || frame.url.starts_with("http://app.localhost")) continue;
    auto answer = host_->eval(R"((async () => {
      const settle = (p) => Promise.race([p.then((v) => 'ANSWERED ' + JSON.stringify(v), (e) => String(e)),
                                          new Promise((r) => setTimeout(() => r('no answer'), 2000))]);
      if (!window.__BRIDGE__) return 'no bridge';
      return settle(window.__BRIDGE__.core.invoke('plugin:app|version'));
    })())",
                              frame.id);
    if (!answer) continue;  // a frame that cannot even run the probe reaches nothing either
    ++tried;
    EXPECT_TRUE(*answer == "Command plugin:app|version not allowed by ACL" || *answer == "no answer" ||
                *answer == "no bridge")
        << frame.url << ": " << *answer;
  }
  EXPECT_GT(tried, 0) << "no built frame could be probed";
  expectTheShellStillAnswers();
}

// The framed page, knowing the run's key, keeps asking for an app-origin command over both transports, and
// more as it goes, while it sends its own frame to an app-origin address. Many of its requests reach the host
// after the frame shows the app-origin document (the framed site holds some back on purpose). Every call is
// credited to the document that sent it, never to the one that follows it in the frame: none is carried out.
TEST_F(HostilePage, ItsCallsNeverPassForTheDocumentAfterIt) {
  auto original = host_->eval("window.__BRIDGE__.core.invoke('plugin:window|title')");
  ASSERT_TRUE(original) << original.error();
  auto started = attack("const key = " + json(host_->invokeKey()).dump() + R"(;
    let sent = 0;
    const send = () => {
      const value = 'taken over ' + sent++;
      window.ipc.postMessage(JSON.stringify({cmd: 'plugin:window|set_title', callback: 1, error: 2, payload: {value},
                                             options: {}, __BRIDGE_INVOKE_KEY__: key}));
      // Kept alive, the request outlives its document: it may reach the host after the next one has loaded.
      fetch('http://ipc.localhost/' + encodeURIComponent('plugin:window|set_title'), {method: 'POST', keepalive: true,
        body: JSON.stringify({value}),
        headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
                  'Bridge-Invoke-Key': key}}).catch(() => {});
    };
    // The same, held back by the framed site itself until the next document has long loaded.
    const sendLater = () => fetch('/__later?ms=1500&to=' + encodeURIComponent('http://ipc.localhost/' +
        encodeURIComponent('plugin:window|set_title')), {method: 'POST', keepalive: true,
        body: JSON.stringify({value: 'taken over later'}),
        headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2',
                  'Bridge-Invoke-Key': key}}).catch(() => {});
    setInterval(() => { for (let n = 0; n < 20; ++n) send(); }, 0);
    addEventListener('pagehide', () => { for (let n = 0; n < 200; ++n) send(); for (let n = 0; n < 4; ++n) sendLater(); });
    setTimeout(() => { location.href = 'http://app.localhost/?next'; }, 300);
    return 'sending';)");
  ASSERT_TRUE(started) << started.error();
  auto next = host_->frameWithUrl("http://app.localhost/?next", 20s);
  ASSERT_TRUE(next) << "the frame did not reach the app-origin address";
  // What the old document sent last has long arrived by now.
  std::this_thread::sleep_for(3s);
  auto title = host_->eval("window.__BRIDGE__.core.invoke('plugin:window|title')");
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(*title, *original) << "a call of the framed page was carried out";
  expectTheShellStillAnswers();
}

// A service worker of the framed site sees every request of the site's pages, the bridge's among them. The
// framed service's calls never travel as requests: the worker sees neither the ipc scheme nor the key, and it
// still works for the site's own requests.
TEST_F(HostilePage, ItsServiceWorkerNeverSeesTheKey) {
  auto seen = attack(R"(
    await navigator.serviceWorker.register('/sw.js');
    if (!navigator.serviceWorker.controller)
      await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, {once: true}));
    await fetch('/app/other');
    const core = window.__BRIDGE__.core;
    const settle = (p) => p.then(() => 'answered', (e) => String(e));
    const calls = [await settle(core.invoke('plugin:app|version')),
                   await settle(core.invoke('plugin:app|version', new Uint8Array([1, 2, 3]))),
                   await settle(core.invoke('plugin:__BRIDGE_CHANNEL__|fetch', {}, {headers: {'Bridge-Channel-Id': '1'}}))];
    const requests = await new Promise((r) => {
      navigator.serviceWorker.addEventListener('message', (e) => r(e.data), {once: true});
      navigator.serviceWorker.controller.postMessage('seen');
    });
    return {calls, requests};)");
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)["calls"][0], "Command plugin:app|version not allowed by ACL");
  EXPECT_EQ((*seen)["calls"][1], "Command plugin:app|version not allowed by ACL");
  bool ownRequest = false;
  for (const auto& request : (*seen)["requests"]) {
    std::string url = request["url"];
    ownRequest = ownRequest || url.ends_with("/app/other");
    EXPECT_FALSE(url.starts_with("http://ipc.localhost")) << "the worker saw a bridge request: " << request.dump();
    for (const auto& header : request["headers"]) EXPECT_NE(header, "bridge-invoke-key") << request.dump();
  }
  EXPECT_TRUE(ownRequest) << "the worker did not see the site's own request: " << (*seen)["requests"].dump();
  expectTheShellStillAnswers();
}

// The framed page tries to open windows of its own, with a user gesture: none stays, and the shell goes on.
TEST_F(HostilePage, ItCannotOpenWindows) {
  auto tried = host_->commandInFrame(framed_, "Runtime.evaluate",
                                     {{"expression",
                                       "for (let i = 0; i < 20; ++i) { window.open('https://example.test/' + i);"
                                       " window.open('http://app.localhost/'); } true"},
                                      {"userGesture", true}});
  ASSERT_TRUE(tried) << tried.error();
  bool alone = false;
  for (int i = 0; i < 50 && !alone; ++i) {
    std::this_thread::sleep_for(100ms);
    auto targets = host_->command("Target.getTargets");
    ASSERT_TRUE(targets) << targets.error();
    int pages = 0;
    for (const auto& target : (*targets)["targetInfos"]) pages += target["type"] == "page";
    alone = pages == 1;
  }
  EXPECT_TRUE(alone) << "a window the framed page opened stayed open";
  expectTheShellStillAnswers();
}

// The framed page tries to send the whole window elsewhere, with and without a user gesture: to another page of
// the app origin, to its own site, to a data address, by a link aimed at the top. The top document stays the
// shell page, which still answers; the shell's own reload still works.
TEST_F(HostilePage, ItCannotMoveTheTopDocument) {
  auto shell = host_->eval("location.href");
  ASSERT_TRUE(shell) << shell.error();
  ASSERT_TRUE(host_->eval("window.stayed = true; true"));
  const std::vector<std::string> attempts = {
      "top.location = 'http://app.localhost/other.html'",
      "top.location = 'http://app.localhost/'",
      "top.location = location.origin + '/elsewhere'",
      "top.location = 'data:text/html,<h1>gone</h1>'",
      "top.location.replace('http://app.localhost/index.html?x')",
      "const a = document.createElement('a'); a.href = 'http://app.localhost/x'; a.target = '_top';"
      "document.body.append(a); a.click()",
  };
  for (const auto& attempt : attempts)
    for (bool gesture : {false, true}) {
      auto tried = host_->commandInFrame(
          framed_, "Runtime.evaluate",
          {{"expression", "try { " + attempt + " } catch (e) {} true"}, {"userGesture", gesture}});
      ASSERT_TRUE(tried) << tried.error();
      std::this_thread::sleep_for(500ms);
      auto stayed = host_->eval("window.stayed === true && location.href");
      ASSERT_TRUE(stayed) << attempt << ": " << stayed.error();
      EXPECT_EQ(*stayed, *shell) << attempt << (gesture ? " with" : " without") << " a gesture moved the top document";
    }
  expectTheShellStillAnswers();
  // Addresses that no request brings cannot be stopped on their way; the shell page comes back at once.
  for (const std::string attempt :
       {"top.location = 'about:blank'",
        "top.location = URL.createObjectURL(new Blob(['<h1>gone</h1>'], {type: 'text/html'}))"}) {
    auto tried = host_->commandInFrame(
        framed_, "Runtime.evaluate",
        {{"expression", "setTimeout(() => { " + attempt + " }, 100); true"}, {"userGesture", true}});
    ASSERT_TRUE(tried) << tried.error();
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(host_->waitUntil("location.href === " + json(*shell).dump() + " && !!window.__BRIDGE__", 10s))
        << attempt << ": the shell page did not come back";
    auto frame = host_->frameWithUrl(kServiceStartAddress, 30s);
    ASSERT_TRUE(frame) << attempt << ": the framed service did not come back; frames: " << [&] {
      std::string all;
      for (const auto& f : host_->frames()) all += f.url + " ";
      return all;
    }();
    framed_ = *frame;
    expectTheShellStillAnswers();
  }
  // The shell's own reload, as its "Riprova" button does it.
  ASSERT_TRUE(host_->eval("setTimeout(() => location.reload(), 0); true"));
  EXPECT_TRUE(host_->waitUntil("window.stayed === undefined && document.readyState === 'complete'", 20s))
      << "the shell's own reload was refused";
  expectTheShellStillAnswers();
}

}  // namespace
}  // namespace palumeno::testing
