// The bridge in the real engine: from the shell page and from the framed hosted application, over both
// transports.
#include <gtest/gtest.h>

#include "bridge/channels.hpp"
#include "engine_harness.hpp"

namespace palumeno::testing {
namespace {

using nlohmann::json;

const std::string kHosted = "https://" + std::string(hostConfig().serviceHost) + "/app";

// A plugin of the tests' own that streams numbered messages over a channel, and one command that throws.
Plugin probePlugin() {
  bridge::CommandSet commands;
  commands.insert_or_assign("stream", [](const bridge::Call& call) {
    auto count = call.arg<int>("count");
    auto size = call.arg<std::size_t>("size");
    auto channel = bridge::channelReference(call.args().value("onEvent", json()));
    if (!count || !size || !channel) return call.fail("bad probe arguments");
    auto out = call.bridge().channel(call, *channel);
    for (int i = 0; i < *count; ++i) out->send(bridge::Answer::json({{"n", i}, {"fill", std::string(*size, 'x')}}));
    out->end();
    call.ok(*count);
  });
  commands.insert_or_assign("break", [](const bridge::Call&) { throw std::runtime_error("the probe broke"); });
  // Which way a call came: only a request to the ipc scheme carries the callback ids as headers.
  commands.insert_or_assign("transport", [](const bridge::Call& call) {
    bool request = findHeader(call.request().headers, "Bridge-Callback").has_value();
    call.ok({{"over", request ? "protocol" : "messages"},
             {"raw", std::holds_alternative<bridge::RawBytes>(call.request().body)}});
  });
  return Plugin{.name = "probe", .commands = std::move(commands)};
}

// The program's table, and the probe's command for the program's own pages.
const PermissionTable& tableWithProbe() {
  static const std::string_view windows[] = {"main"};
  static const PermissionEntry entry{ExecutionContext::localPages(), windows, {}, std::nullopt};
  static const std::vector<CommandEntries> allowed = [] {
    std::vector<CommandEntries> all(permissionTable().allowed.begin(), permissionTable().allowed.end());
    for (const char* command : {"plugin:probe|stream", "plugin:probe|break", "plugin:probe|transport"})
      all.push_back({command, std::span(&entry, 1)});
    return all;
  }();
  static const PermissionTable table{allowed, permissionTable().denied, {}, {}, false};
  return table;
}

json allowedCommands() {
  json names = json::array();
  for (const auto& entry : permissionTable().allowed) names.push_back(std::string(entry.command));
  return names;
}

// Page-side helpers: a call over each transport with the run's key, the page's own invoke (which picks the
// transport itself), and settling with a deadline.
std::string helpers(const std::string& key) {
  return "const key = " + json(key).dump() + R"(;
    const viaMessages = (cmd, payload = {}, k = key) => new Promise((resolve, reject) => {
      const I = window.__BRIDGE_INTERNALS__;
      const ok = I.transformCallback(resolve, true), err = I.transformCallback(reject, true);
      window.ipc.postMessage(JSON.stringify({cmd, callback: ok, error: err, payload, options: {}, __BRIDGE_INVOKE_KEY__: k}));
    });
    const viaProtocol = async (cmd, payload = {}) => {
      const response = await fetch('http://ipc.localhost/' + encodeURIComponent(cmd), {method: 'POST', body: JSON.stringify(payload),
        headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2', 'Bridge-Invoke-Key': key}});
      const body = await response.json();
      if (response.headers.get('Bridge-Response') === 'ok') return body;
      throw body;
    };
    const viaInvoke = (cmd, payload = {}) => window.__BRIDGE__.core.invoke(cmd, payload);
    const settle = (p, ms = 1500) => Promise.race([
      p.then((v) => ({ok: v}), (e) => ({error: e})),
      new Promise((r) => setTimeout(() => r('pending'), ms))]);
  )";
}

class Bridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new HostedSite(std::string(hostConfig().serviceHost)); }
  static void TearDownTestSuite() { delete site_; }
  void SetUp() override {
    host_ = std::make_unique<HostUnderTest>(site_, data_.path(), tableWithProbe(), std::vector<Plugin>{probePlugin()});
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kHosted);
    ASSERT_TRUE(frame);
    remote_ = *frame;
  }
  Result<json> run(const std::string& body, const std::string& frame = {}) {
    return host_->eval("(async () => { " + helpers(host_->invokeKey()) + body + " })()", frame);
  }

  static HostedSite* site_;
  TempFolder data_;
  std::unique_ptr<HostUnderTest> host_;
  std::string remote_;
};
HostedSite* Bridge::site_ = nullptr;

TEST_F(Bridge, AllowedCallsAnswerTheShellPageOverBothTransports) {
  auto answers = run(R"(
    const out = {};
    for (const [name, send] of [['protocol', viaProtocol], ['messages', viaMessages], ['invoke', viaInvoke]]) {
      out[name] = {
        version: await send('plugin:app|version'),
        identifier: await send('plugin:app|identifier'),
        title: await send('plugin:window|title'),
        joined: await send('plugin:path|join', {paths: ['a', 'b', '..', 'c']}),
        size: await send('plugin:window|inner_size'),
        missing: await settle(send('close_splash')),
        badArgs: await settle(send('plugin:path|join', {})),
      };
    }
    return out;)");
  ASSERT_TRUE(answers) << answers.error();
  for (const char* transport : {"protocol", "messages", "invoke"}) {
    const json& a = (*answers)[transport];
    EXPECT_EQ(a["version"], "1.0.0") << transport;
    EXPECT_EQ(a["identifier"], "com.palumeno.pos") << transport;
    EXPECT_EQ(a["title"], "Palumeno - Vazer ORO") << transport;
    EXPECT_EQ(a["joined"], "a/c") << transport;
    EXPECT_TRUE(a["size"]["width"].get<int>() > 0) << transport;
    EXPECT_EQ(a["missing"], json({{"error", "Command close_splash not found"}})) << transport;
    EXPECT_EQ(a["badArgs"],
              json({{"error", "invalid args `paths` for command `join`: command join missing required key paths"}}))
        << transport;
  }
}

// A path built with the page's separator is one the path commands take apart again.
TEST_F(Bridge, PathConstantsAreTheSystemsOwn) {
  auto answers = run(R"(
    const path = window.__BRIDGE__.path;
    const sep = path.sep();
    return {sep, delimiter: path.delimiter(), parent: await path.dirname(['', 'tmp', 'till', 'receipt.pdf'].join(sep))};)");
  ASSERT_TRUE(answers) << answers.error();
  EXPECT_EQ(*answers, json({{"sep", "/"}, {"delimiter", ":"}, {"parent", "/tmp/till"}}));
}

// JSON arguments take the faster message channel; raw bytes (and the fetch of a large payload) go as a request,
// so that they are never written into script text.
TEST_F(Bridge, InvokeSendsJsonOverMessagesAndBytesAsRequests) {
  auto outcome = run(R"(
    return {
      json: await viaInvoke('plugin:probe|transport', {a: 1}),
      none: await viaInvoke('plugin:probe|transport'),
      bytes: await viaInvoke('plugin:probe|transport', new Uint8Array([1, 2, 3])),
      buffer: await viaInvoke('plugin:probe|transport', new ArrayBuffer(4)),
      array: await viaInvoke('plugin:probe|transport', [1, 2]),
    };)");
  ASSERT_TRUE(outcome) << outcome.error();
  const json messages = {{"over", "messages"}, {"raw", false}}, request = {{"over", "protocol"}, {"raw", true}};
  EXPECT_EQ(
      *outcome,
      json({{"json", messages}, {"none", messages}, {"bytes", request}, {"buffer", request}, {"array", request}}));
}

TEST_F(Bridge, TheHostedApplicationIsRefusedEveryCommandOnBothTransports) {
  auto refusals = run("const names = " + allowedCommands().dump() + R"(;
    const out = [];
    for (const name of names.concat(['plugin:shell|execute', 'plugin:dialog|confirm', 'close_splash']))
      for (const send of [viaProtocol, viaMessages, viaInvoke]) out.push([name, await settle(send(name, {}))]);
    return out;)",
                      remote_);
  ASSERT_TRUE(refusals) << refusals.error();
  ASSERT_EQ(refusals->size(), 3u * 114);
  for (const auto& [name, outcome] : refusals->get<std::vector<std::pair<std::string, json>>>())
    EXPECT_EQ(outcome, json({{"error", "Command " + name + " not allowed by ACL"}})) << name;
}

TEST_F(Bridge, CommandsOutsideTheTableAreRefusedToTheShellPageToo) {
  auto refusals = run(R"(
    const out = {};
    for (const name of ['plugin:shell|execute', 'plugin:dialog|confirm', 'plugin:window|set_size'])
      out[name] = [await settle(viaProtocol(name)), await settle(viaMessages(name))];
    return out;)");
  ASSERT_TRUE(refusals) << refusals.error();
  for (const auto& [name, outcomes] : refusals->items())
    for (const auto& outcome : outcomes)
      EXPECT_EQ(outcome, json({{"error", "Command " + name + " not allowed by ACL"}}));
}

TEST_F(Bridge, AWrongKeyIsNeverAnswered) {
  ::testing::internal::CaptureStderr();
  auto outcome = run(R"(
    const wrong = 'x'.repeat(20);
    const fetched = fetch('http://ipc.localhost/plugin%3Aapp%7Cversion', {method: 'POST',
      headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2', 'Bridge-Invoke-Key': wrong},
      body: '{}'});
    return [await settle(fetched.then((r) => r.status)), await settle(viaMessages('plugin:app|version', {}, wrong))];)");
  std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({"pending", "pending"}));
  EXPECT_NE(said.find("wrong invoke key"), std::string::npos) << said;
  EXPECT_EQ(said.find(host_->invokeKey()), std::string::npos) << "the key must not be written out";
}

// The engine keeps every request the host leaves unanswered; a page that sends wrong keys without end must not
// make it keep them without end. Beyond a cap the oldest are let go, as a failed request, which tells nothing.
TEST_F(Bridge, UnansweredRequestsAreLetGoBeyondACap) {
  ::testing::internal::CaptureStderr();
  auto outcome = run(R"(
    const wrong = 'x'.repeat(20);
    const calls = [];
    for (let i = 0; i < 80; ++i)
      calls.push(fetch('http://ipc.localhost/plugin%3Aapp%7Cversion', {method: 'POST',
        headers: {'Content-Type': 'application/json', 'Bridge-Callback': '1', 'Bridge-Error': '2', 'Bridge-Invoke-Key': wrong},
        body: '{}'}).then(() => 'answered', () => 'let go'));
    const outcomes = await Promise.all(calls.map((c) => settle(c, 5000)));
    const count = (what) => outcomes.filter((o) => JSON.stringify(o) === JSON.stringify(what)).length;
    return {letGo: count({ok: 'let go'}), answered: count({ok: 'answered'}), pending: count('pending')};)");
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"letGo", 16}, {"answered", 0}, {"pending", 64}}));
}

// A POST with headers of its own is sent only after the engine's preflight (OPTIONS) has been answered with
// leave for those headers; a request it refuses to parse is answered with the parse text, readable by any page.
// PUT would need its own leave in the preflight answer, which names no methods, so the engine stops it.
TEST_F(Bridge, TheIpcSchemeAnswersPreflightsAndPostsOnly) {
  auto outcome = run(R"(
    const url = 'http://ipc.localhost/plugin%3Aapp%7Cversion';
    const read = async (request) => { const r = await request; return [r.status, await r.text()]; };
    return {
      get: await read(fetch(url)),
      preflighted: await read(fetch(url, {method: 'POST', headers: {'Bridge-Invoke-Key': 'k', 'X-Till': '7'}})),
      put: await fetch(url, {method: 'PUT'}).then((r) => r.status, (e) => String(e)),
    };)");
  ASSERT_TRUE(outcome) << outcome.error() << " (an answer without Access-Control-Allow-Origin could not be read)";
  EXPECT_EQ(*outcome, json({{"get", {405, "only POST and OPTIONS are allowed"}},
                            {"preflighted", {500, "missing Bridge-Callback header"}},
                            {"put", "TypeError: Failed to fetch"}}));
}

// The page-facing wrappers: each namespace is there, a wrapper sends its command with the arguments under the
// right names (and the window's label), and the pixel classes convert by the scale factor.
TEST_F(Bridge, TheGlobalApiWrapsTheCommands) {
  auto outcome = run(R"(
    const B = window.__BRIDGE__;
    const win = B.window.getCurrentWindow();
    const physical = new B.dpi.LogicalSize(100, 50).toPhysical(1.5);
    const back = new B.dpi.PhysicalPosition(30, 12).toLogical(3);
    return {
      namespaces: Object.keys(B).sort(),
      version: await B.app.getVersion(),
      joined: await B.path.join('till', 'receipts', '..', 'log'),
      base: await B.path.basename('/var/till/receipt.pdf', '.pdf'),
      label: win.label,
      title: await win.title(),
      sameSize: JSON.stringify(await win.innerSize()) === JSON.stringify(await B.core.invoke('plugin:window|inner_size', {label: 'main'})),
      physical: [physical.constructor.name, physical.type, physical.width, physical.height],
      back: [back.constructor.name, back.type, back.x, back.y],
      tray: await B.tray.getById('x').then(() => 'ok', (e) => e),
      services: [Object.isFrozen(B.dialog), Object.getOwnPropertyDescriptor(B, 'updater').writable,
                 await B.process.exit(2147483648).then(() => 'ended', (e) => e)],
    };)");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ((*outcome)["namespaces"],
            json({"app", "core", "dialog", "dpi", "event", "image", "menu", "mocks", "path", "process", "shell", "tray",
                  "updater", "webview", "webviewWindow", "window"}));
  EXPECT_EQ((*outcome)["version"], "1.0.0");
  EXPECT_EQ((*outcome)["joined"], "till/log");
  EXPECT_EQ((*outcome)["base"], "receipt");
  EXPECT_EQ((*outcome)["label"], "main");
  EXPECT_EQ((*outcome)["title"], "Palumeno - Vazer ORO");
  EXPECT_EQ((*outcome)["sameSize"], true);
  EXPECT_EQ((*outcome)["physical"], json({"PhysicalSize", "Physical", 150, 75}));
  EXPECT_EQ((*outcome)["back"], json({"LogicalPosition", "Logical", 10, 4}));
  EXPECT_EQ((*outcome)["tray"], "Command plugin:tray|get_by_id is not supported on this platform");
  // The service namespaces are fixed in place and reach their plugins (which answer no commands yet).
  EXPECT_EQ((*outcome)["services"],
            json({true, false,
                  "invalid args `code` for command `exit`: expected an integer from -2147483648 to 2147483647"}));
}

TEST_F(Bridge, AChannelDeliversEveryMessageInOrderLargeOnesIncluded) {
  auto outcome = run(R"(
    const seen = [];
    const channel = new window.__BRIDGE__.core.Channel();
    const done = new Promise((resolve) => { channel.onmessage = (m) => { seen.push(m); if (seen.length === 100) resolve(); }; });
    const small = await viaInvoke('plugin:probe|stream', {onEvent: channel, count: 100, size: 10});
    await done;
    const big = new window.__BRIDGE__.core.Channel();
    const bigSeen = [];
    const bigDone = new Promise((resolve) => { big.onmessage = (m) => { bigSeen.push(m); if (bigSeen.length === 20) resolve(); }; });
    await viaInvoke('plugin:probe|stream', {onEvent: big, count: 20, size: 9000});
    await bigDone;
    return {small, order: seen.map((m) => m.n), bigOrder: bigSeen.map((m) => m.n), bigSize: bigSeen[0].fill.length};)");
  ASSERT_TRUE(outcome) << outcome.error();
  json upTo100 = json::array(), upTo20 = json::array();
  for (int i = 0; i < 100; ++i) upTo100.push_back(i);
  for (int i = 0; i < 20; ++i) upTo20.push_back(i);
  EXPECT_EQ((*outcome)["small"], 100);
  EXPECT_EQ((*outcome)["order"], upTo100);
  EXPECT_EQ((*outcome)["bigOrder"], upTo20) << "messages past the inline limit come through the fetch command";
  EXPECT_EQ((*outcome)["bigSize"], 9000);
}

TEST_F(Bridge, ListenersGetEmittedPayloads) {
  // A listener for any target hears everything; one for a label hears only what is emitted to that label.
  auto outcome = run(R"(
    const got = [];
    await window.__BRIDGE__.event.listen('probe-event', (e) => got.push(['any', e.payload.n]));
    const handler = window.__BRIDGE_INTERNALS__.transformCallback((e) => got.push(['till-2', e.payload.n]));
    await viaInvoke('plugin:event|listen', {event: 'probe-event', target: {kind: 'AnyLabel', label: 'till-2'}, handler});
    await viaInvoke('plugin:event|emit', {event: 'probe-event', payload: {n: 1}});
    await viaInvoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'main'}, event: 'probe-event', payload: {n: 2}});
    await viaInvoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'till-2'}, event: 'probe-event', payload: {n: 3}});
    const bad = await settle(viaInvoke('plugin:event|listen', {event: 'a b', handler: 1}));
    const badTargets = [];
    for (const target of ['main', 5, {kind: 'AnyLabel'}, {kind: 'Nobody'}])
      badTargets.push(await settle(viaInvoke('plugin:event|listen', {event: 'probe-event', target, handler: 1})));
    await viaInvoke('plugin:event|emit_to', {target: {kind: 'AnyLabel', label: 'main'}, event: 'probe-event', payload: {n: 4}});
    await new Promise((r) => setTimeout(r, 300));
    return {got: got.sort(), bad, badTargets};)");
  ASSERT_TRUE(outcome) << outcome.error();
  json expected = json::array();
  for (auto [who, n] : {std::pair{"any", 1}, {"any", 2}, {"any", 3}, {"any", 4}, {"till-2", 1}, {"till-2", 3}})
    expected.push_back(json::array({who, n}));
  EXPECT_EQ((*outcome)["got"], expected);
  EXPECT_EQ((*outcome)["bad"],
            json({{"error", "only alphanumeric, '-', '/', ':', '_' permitted for event names: a b"}}));
  // A listener must say whom it listens to; a malformed target is refused, not kept to trip later emits.
  const json badTarget = {{"error",
                           "invalid args `target` for command `listen`: expected {kind: \"Any\"} or "
                           "{kind: \"AnyLabel\", label: <string>}"}};
  EXPECT_EQ((*outcome)["badTargets"], json({badTarget, badTarget, badTarget, badTarget}));
}

// Dropping a listener through the command alone (not the global API) forgets it in the page too, and a frame
// cannot drop another's listener.
TEST_F(Bridge, UnlistenForgetsTheListenerInThePage) {
  auto outcome = run(R"(
    const I = window.__BRIDGE_INTERNALS__;
    const registry = () => Object.keys((window['__internal_unstable_listeners_object_id__'] || {}).till || {}).length;
    const got = [];
    const handler = I.transformCallback((e) => got.push(e.payload));
    const eventId = await viaInvoke('plugin:event|listen', {event: 'till', target: {kind: 'Any'}, handler});
    const before = [registry(), I.callbacks.has(handler)];
    await viaInvoke('plugin:event|unlisten', {event: 'till', eventId});
    await new Promise((r) => setTimeout(r, 200));
    await viaInvoke('plugin:event|emit', {event: 'till', payload: 1});
    await new Promise((r) => setTimeout(r, 200));
    return {before, after: [registry(), I.callbacks.has(handler)], got};)");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, json({{"before", {1, true}}, {"after", {0, false}}, {"got", json::array()}}));
}

TEST_F(Bridge, ACommandThatThrowsFailsOnlyItsOwnCall) {
  auto outcome = run(R"(
    const out = {};
    for (const [name, send] of [['protocol', viaProtocol], ['messages', viaMessages], ['invoke', viaInvoke]])
      out[name] = [await settle(send('plugin:probe|break')), await send('plugin:app|version')];
    return out;)");
  ASSERT_TRUE(outcome) << outcome.error();
  const json expected = {{{"error", "the probe broke"}}, "1.0.0"};
  EXPECT_EQ(*outcome, json({{"protocol", expected}, {"messages", expected}, {"invoke", expected}}));
}

// The page's update API reaches the update service, which asks the build's own endpoint (through a proxy that
// refuses, so that no test ever leaves the machine) and checks the page's arguments first.
TEST_F(Bridge, TheUpdateCheckReachesTheUpdateService) {
  auto outcome = run(R"(
    const U = window.__BRIDGE__.updater;
    const refusing = {proxy: 'http://127.0.0.1:9', timeout: 5000};
    return {
      sent: await settle(U.check(refusing), 10000),
      // The page's Headers object refuses such pairs itself; the host checks what reaches it anyway.
      badName: await settle(viaInvoke('plugin:updater|check', {...refusing, headers: [['bad name', 'x']]})),
      badValue: await settle(viaInvoke('plugin:updater|check', {...refusing, headers: [['x-till', 'a\u0001b']]})),
      badProxy: await settle(U.check({proxy: 'till'})),
      badTimeout: await settle(U.check({timeout: -1})),
      noUpdate: await settle(viaInvoke('plugin:updater|download', {rid: 999, onEvent: new window.__BRIDGE__.core.Channel()})),
      noChannel: await settle(viaInvoke('plugin:updater|download', {rid: 999})),
      installNothing: await settle(viaInvoke('plugin:updater|install', {updateRid: 999, bytesRid: 998})),
      installUnnamed: await settle(viaInvoke('plugin:updater|install', {bytesRid: 998})),
      downloadAndInstallNothing: await settle(viaInvoke('plugin:updater|download_and_install',
                                                        {rid: 999, onEvent: new window.__BRIDGE__.core.Channel()})),
    };)");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ((*outcome)["sent"],
            json({{"error", "error sending request for url (https://" + std::string(hostConfig().serviceHost) +
                                "/desktop/updates/linux/" PALUMENO_PROCESSOR "/1.0.0)"}}));
  EXPECT_EQ((*outcome)["badName"], json({{"error", "invalid HTTP header name"}}));
  EXPECT_EQ((*outcome)["badValue"], json({{"error", "failed to parse header value"}}));
  EXPECT_EQ((*outcome)["badProxy"], json({{"error", "relative URL without a base"}}));
  EXPECT_EQ(
      (*outcome)["badTimeout"],
      json({{"error", "invalid args `timeout` for command `check`: expected an unsigned number of milliseconds"}}));
  EXPECT_EQ((*outcome)["noUpdate"], json({{"error", "The resource id 999 is invalid."}}));
  EXPECT_EQ((*outcome)["noChannel"],
            json({{"error", "invalid args `onEvent` for command `download`: expected a channel"}}));
  EXPECT_EQ((*outcome)["installNothing"], json({{"error", "The resource id 999 is invalid."}}));
  EXPECT_EQ((*outcome)["installUnnamed"],
            json({{"error",
                   "invalid args `updateRid` for command `install`: command install missing required key updateRid"}}));
  EXPECT_EQ((*outcome)["downloadAndInstallNothing"], json({{"error", "The resource id 999 is invalid."}}));
}

TEST_F(Bridge, TheSplashPageIsRefusedItsCommandAndHidesItself) {
  ASSERT_TRUE(host_->command("Page.navigate", {{"url", "http://app.localhost/splash.html"}}));
  ASSERT_TRUE(host_->waitForLoads(2));
  auto early = host_->eval("getComputedStyle(document.body).display");
  ASSERT_TRUE(early);
  EXPECT_NE(*early, "none") << "the card shows for its minimum time";
  EXPECT_TRUE(host_->waitUntil("getComputedStyle(document.body).display === 'none'", 5s));
  auto refused = host_->eval("window.__BRIDGE__.core.invoke('close_splash').then(() => 'ok', (e) => e)");
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "Command close_splash not found");
}

}  // namespace
}  // namespace palumeno::testing
