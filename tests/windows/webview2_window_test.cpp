// The WebView2 window against fakes of the runtime's COM surface: the environment it asks for, the controller
// in its window, the settings a till needs, the page's set-up over the DevTools channel before the shell page
// loads, the answers to what a page would ask of a person or the desktop, and the failures the runtime reports.
#include "platform/windows/webview2_window.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "fake_webview2/fake_web_view.hpp"
#include "menu_driver.hpp"
#include "platform/engine/close_requests.hpp"
#include "platform/engine/download_rules.hpp"
#include "platform/engine/session_setup.hpp"
#include "platform/windows/webview2_browser_arguments.hpp"
#include "platform/windows/webview2_runtime_version.hpp"
#include "platform/windows/webview2_settings.hpp"
#include "platform/windows/windows_event_loop.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::windowsos {
namespace {

using engine::Json;
using namespace palumeno::testing::fakes;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class FakeSettings final : public Counted<palumeno::testing::ICoreWebView2Settings6Stubs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = static_cast<ICoreWebView2Settings6*>(this);
    AddRef();
    const bool later = iid == __uuidof(ICoreWebView2Settings3) || iid == __uuidof(ICoreWebView2Settings4) ||
                       iid == __uuidof(ICoreWebView2Settings5) || iid == __uuidof(ICoreWebView2Settings6);
    return iid == __uuidof(IUnknown) || iid == __uuidof(ICoreWebView2Settings) || (later && recent)
               ? S_OK
               : (Release(), *out = nullptr, E_NOINTERFACE);
  }
#define PALUMENO_FAKE_SETTING(name)                           \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override { \
    values[#name] = value;                                    \
    return S_OK;                                              \
  }
  PALUMENO_FAKE_SETTING(IsStatusBarEnabled)
  PALUMENO_FAKE_SETTING(IsZoomControlEnabled)
  PALUMENO_FAKE_SETTING(AreDevToolsEnabled)
  PALUMENO_FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  PALUMENO_FAKE_SETTING(IsWebMessageEnabled)
  PALUMENO_FAKE_SETTING(AreHostObjectsAllowed)
  PALUMENO_FAKE_SETTING(IsBuiltInErrorPageEnabled)
  PALUMENO_FAKE_SETTING(AreBrowserAcceleratorKeysEnabled)
  PALUMENO_FAKE_SETTING(IsPasswordAutosaveEnabled)
  PALUMENO_FAKE_SETTING(IsGeneralAutofillEnabled)
  PALUMENO_FAKE_SETTING(IsPinchZoomEnabled)
  PALUMENO_FAKE_SETTING(IsSwipeNavigationEnabled)
#undef PALUMENO_FAKE_SETTING
  std::map<std::string, BOOL> values;
  bool recent = true;  // offers the later settings' interfaces
};

// The web view with the events the window registers for, each handler kept by the event's name.
class WindowWebView final : public FakeWebView {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    settings.AddRef();
    *out = &settings;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* out) override {
    *out = coTaskText(source);
    return S_OK;
  }
#define PALUMENO_FAKE_EVENT(name, Handler)                                                         \
  HRESULT STDMETHODCALLTYPE add_##name(Handler* handler, EventRegistrationToken* token) override { \
    handler->AddRef();                                                                             \
    handlers[#name] = handler;                                                                     \
    token->value = static_cast<INT64>(handlers.size());                                            \
    return S_OK;                                                                                   \
  }                                                                                                \
  HRESULT STDMETHODCALLTYPE remove_##name(EventRegistrationToken) override {                       \
    if (auto* handler = handlers[#name]) handler->Release();                                       \
    handlers[#name] = nullptr;                                                                     \
    return S_OK;                                                                                   \
  }
  PALUMENO_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  PALUMENO_FAKE_EVENT(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler)
  PALUMENO_FAKE_EVENT(DownloadStarting, ICoreWebView2DownloadStartingEventHandler)
  PALUMENO_FAKE_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler)
  PALUMENO_FAKE_EVENT(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler)
  PALUMENO_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
  PALUMENO_FAKE_EVENT(ContextMenuRequested, ICoreWebView2ContextMenuRequestedEventHandler)
  PALUMENO_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
#undef PALUMENO_FAKE_EVENT
  template <typename Handler, typename Args>
  void raise(const char* name, Args& args) {
    static_cast<Handler*>(handlers.at(name))->Invoke(this, &args);
  }

  FakeSettings settings;
  std::wstring source = L"http://app.localhost/";
  std::map<std::string, IUnknown*> handlers;
};

class FakeController final : public Counted<palumeno::testing::ICoreWebView2ControllerStubs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    view.AddRef();
    *out = &view;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    bounds = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    visible = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    closed = true;
    return S_OK;
  }
  WindowWebView view;
  RECT bounds{};
  BOOL visible = FALSE;
  bool closed = false;
};

class FakeEnvironment final : public Counted<palumeno::testing::ICoreWebView2EnvironmentStubs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND window, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    parent = window;
    return handler->Invoke(S_OK, &controller);
  }
  FakeController controller;
  HWND parent = nullptr;
};

// Answers of one kind of event args, each recording what the window set.
class NewWindowArgs final : public Counted<palumeno::testing::ICoreWebView2NewWindowRequestedEventArgsStubs> {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  BOOL handled = FALSE;
};

class PermissionArgs final : public Counted<palumeno::testing::ICoreWebView2PermissionRequestedEventArgsStubs> {
 public:
  PermissionArgs(std::wstring uri, COREWEBVIEW2_PERMISSION_KIND kind) : uri_(std::move(uri)), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = coTaskText(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* out) override {
    *out = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE value) override {
    state = value;
    return S_OK;
  }
  COREWEBVIEW2_PERMISSION_STATE state = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

 private:
  std::wstring uri_;
  COREWEBVIEW2_PERMISSION_KIND kind_;
};

class OutsideSchemeArgs final
    : public Counted<palumeno::testing::ICoreWebView2LaunchingExternalUriSchemeEventArgsStubs> {
 public:
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  BOOL cancel = FALSE;
};

class FakeDeferral final : public Counted<palumeno::testing::ICoreWebView2DeferralStubs> {
 public:
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completed;
    return S_OK;
  }
  int completed = 0;
};

// A download as the runtime runs it: its size so far, its state, and the two events the host may watch.
class DownloadOperation final : public Counted<palumeno::testing::ICoreWebView2DownloadOperationStubs> {
 public:
  DownloadOperation(std::wstring uri, INT64 size) : total(size), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    *out = coTaskText(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TotalBytesToReceive(INT64* out) override {
    *out = total;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* out) override {
    *out = received;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* out) override {
    *out = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override {
    cancelled = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return hold(bytesChanged, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BytesReceivedChanged(EventRegistrationToken) override { return drop(bytesChanged); }
  HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* handler,
                                             EventRegistrationToken* token) override {
    return hold(stateChanged, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_StateChanged(EventRegistrationToken) override { return drop(stateChanged); }
  void receive(INT64 bytes) {
    received = bytes;
    if (bytesChanged) bytesChanged->Invoke(this, nullptr);
  }
  void end(COREWEBVIEW2_DOWNLOAD_STATE ended) {
    state = ended;
    if (stateChanged) stateChanged->Invoke(this, nullptr);
  }

  INT64 total, received = 0;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  bool cancelled = false;
  ICoreWebView2BytesReceivedChangedEventHandler* bytesChanged = nullptr;
  ICoreWebView2StateChangedEventHandler* stateChanged = nullptr;

 private:
  template <typename Handler>
  static HRESULT hold(Handler*& slot, Handler* handler, EventRegistrationToken* token) {
    handler->AddRef();
    slot = handler;
    token->value = 1;
    return S_OK;
  }
  template <typename Handler>
  static HRESULT drop(Handler*& slot) {
    if (slot) std::exchange(slot, nullptr)->Release();
    return S_OK;
  }
  std::wstring uri_;
};

class DownloadArgs final : public Counted<palumeno::testing::ICoreWebView2DownloadStartingEventArgsStubs> {
 public:
  DownloadArgs(std::wstring uri, INT64 total = 1000) : operation(std::move(uri), total) {}
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** out) override {
    operation.AddRef();
    *out = &operation;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* out) override {
    *out = coTaskText(path);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** out) override {
    deferral.AddRef();
    *out = &deferral;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  // Decided: the runtime goes on with it, or not.
  bool decided() const { return deferral.completed == 1; }

  BOOL cancel = FALSE, handled = FALSE;
  std::wstring path = L"C:\\users\\till\\Downloads\\receipt.pdf";
  DownloadOperation operation;
  FakeDeferral deferral;
};

class DialogArgs final : public Counted<palumeno::testing::ICoreWebView2ScriptDialogOpeningEventArgsStubs> {
 public:
  explicit DialogArgs(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* out) override {
    *out = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    accepted = true;
    return S_OK;
  }
  bool accepted = false;

 private:
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
};

class ContextMenuArgs final : public Counted<palumeno::testing::ICoreWebView2ContextMenuRequestedEventArgsStubs> {
 public:
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_SelectedCommandId(INT32 value) override {
    selected = value;
    return S_OK;
  }
  BOOL handled = FALSE;
  std::optional<INT32> selected;  // none: no item of the engine's is run
};

class NavigationArgs final : public Counted<palumeno::testing::ICoreWebView2NavigationStartingEventArgsStubs> {
 public:
  // No address: the runtime cannot tell it.
  explicit NavigationArgs(std::optional<std::wstring> uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* out) override {
    if (!uri_) return E_OUTOFMEMORY;
    *out = coTaskText(*uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    cancel = value;
    return S_OK;
  }
  BOOL cancel = FALSE;

 private:
  std::optional<std::wstring> uri_;
};

class ProcessFailedArgs final : public Counted<palumeno::testing::ICoreWebView2ProcessFailedEventArgsStubs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* out) override {
    *out = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

WindowSpec smallWindow() {
  WindowSpec config{};
  config.title = "Palumeno";
  config.width = 400;
  config.height = 300;
  config.minWidth = 200;
  config.minHeight = 150;
  config.center = config.resizable = config.closable = config.visible = config.generalAutofillEnabled = true;
  return config;
}

class WebView2WindowTest : public ::testing::Test {
 protected:
  WebView2WindowTest() {
    webView.profileDir = profile.path() / "profile";
    webView.engineSwitches = {"--disable-features=msSmartScreenProtection", "--disable-pinch"};
    webView.schemes.push_back({"app", [](HttpRequest, const std::string&, Responder respond) {
                                 respond(HttpResponse{.status = 200, .headers = {}, .body = "<p>shell</p>"});
                               }});
    webView.startUrl = "http://app.localhost/";
    webView.documentScripts = {"window.pageScript = 1"};
    webView.permissionGrants.push_back({"http://app.localhost", "https://pos.example", {"camera", "clipboard-read"}});
    webView.patientOrigins = {"https://pos.example"};
    events.failed = [this](const std::string& reason) { failures.push_back(reason); };
    events.message = [this](const PageMessage& message) { messages.push_back(message); };
    events.closed = [this] { ++closes; };
  }

  // Opens the window on the fake runtime; `started` is what the loader's entry answers.
  std::unique_ptr<WebView2Window> open(HRESULT started = S_OK, engine::StuckPages::Limits limits = {}) {
    auto factory = [this, started](PCWSTR folder, ICoreWebView2EnvironmentOptions* options,
                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
      userDataFolder = folder;
      LPWSTR arguments = nullptr, target = nullptr;
      options->get_AdditionalBrowserArguments(&arguments);
      options->get_TargetCompatibleBrowserVersion(&target);
      browserArguments = toUtf8(arguments);
      targetVersion = toUtf8(target);
      CoTaskMemFree(arguments);
      CoTaskMemFree(target);
      if (FAILED(started)) return started;
      return done->Invoke(S_OK, &environment);
    };
    auto window = WebView2Window::open(loop, factory, smallWindow(), webView, events, limits);
    EXPECT_TRUE(window) << (window ? "" : window.error());
    return window ? std::move(*window) : nullptr;
  }
  WindowWebView& view() { return environment.controller.view; }
  // Completes every command sent so far, from `from` on, with an empty result.
  void answerAll(std::size_t from) {
    for (std::size_t i = from; i < view().calls.size(); ++i) view().complete(i, S_OK, L"{}");
  }
  void fire(const std::string& event, const Json& params, const std::wstring& session = L"") {
    FakeEventArgs args(toWide(params.dump()), session);
    view().fire(event, args);
  }
  // Takes the window as far as the shell page's navigation.
  void startPage() {
    ASSERT_FALSE(view().calls.empty());
    ASSERT_EQ(view().calls[0].method, "Target.getTargetInfo");
    view().complete(0, S_OK, LR"({"targetInfo":{"targetId":"TOP","type":"page"}})");
    answerAll(1);
  }
  // A framed document in a process of its own, set up and running.
  void attachFrame(const std::wstring& session, const std::string& frameId, const std::string& url) {
    const std::size_t before = view().calls.size();
    fire("Target.attachedToTarget", {{"sessionId", toUtf8(session)},
                                     {"targetInfo", {{"targetId", frameId}, {"type", "iframe"}}},
                                     {"waitingForDebugger", true}});
    answerAll(before);
    fire("Page.frameNavigated", {{"frame", {{"id", frameId}, {"parentId", "TOP"}, {"url", url}}}}, session);
  }
  // The index of the last call of `method` on `session` whose parameters hold `params`, if any.
  std::optional<std::size_t> lastCall(const std::string& method, const std::string& session,
                                      const Json& params = Json::object()) {
    for (std::size_t i = view().calls.size(); i-- > 0;) {
      const auto& call = view().calls[i];
      bool holds = call.method == method && call.sessionId == session;
      for (const auto& [key, value] : params.items()) holds = holds && call.params.value(key, Json()) == value;
      if (holds) return i;
    }
    return std::nullopt;
  }
  // The shell page, the hosted application framed in a process of its own and another origin's frame in another,
  // each with the host's own world: contexts 41, 42 and 43.
  void showTheTill() {
    startPage();
    // The top document first: a new one takes every frame of the old one with it.
    fire("Page.frameNavigated", {{"frame", {{"id", "TOP"}, {"url", "http://app.localhost/"}}}});
    attachFrame(L"FRAMED", "F1", "https://pos.example/till");
    attachFrame(L"OTHER", "F2", "https://ads.example/banner");
    int context = 40;
    for (const auto& [session, frameId] : {std::pair{L"", "TOP"}, {L"FRAMED", "F1"}, {L"OTHER", "F2"}})
      fire("Runtime.executionContextCreated",
           {{"context",
             {{"id", ++context},
              {"name", engine::kHostWorld},
              {"auxData", {{"type", "isolated"}, {"frameId", frameId}}}}}},
           session);
  }
  void runFor(std::chrono::milliseconds time) {
    loop.postDelayed(time, [this] { loop.quit(0); });
    loop.run();
  }
  std::vector<std::string> methods(std::size_t from = 0) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < view().calls.size(); ++i) names.push_back(view().calls[i].method);
    return names;
  }

  palumeno::testing::TempFolder profile;
  WindowsEventLoop loop;
  FakeEnvironment environment;
  WebViewSpec webView;
  WindowEvents events;
  std::wstring userDataFolder;
  std::string browserArguments, targetVersion;
  std::vector<std::string> failures;
  std::vector<PageMessage> messages;
  int closes = 0;
};

TEST_F(WebView2WindowTest, TheWebViewFillsTheWindowWithTheTillsSettings) {
  auto window = open();
  ASSERT_TRUE(window);
  EXPECT_EQ(std::filesystem::path(userDataFolder), webView.profileDir);
  EXPECT_TRUE(std::filesystem::is_directory(webView.profileDir));
  EXPECT_EQ(toWide(browserArguments), webView2BrowserArguments(webView.engineSwitches));
  EXPECT_THAT(browserArguments, StartsWith("--disable-features=msSmartScreenProtection --disable-pinch "));
  EXPECT_EQ(targetVersion, kMinimumWebView2Runtime);
  EXPECT_EQ(environment.parent, reinterpret_cast<HWND>(window->nativeHandle()));
  RECT client{};
  GetClientRect(environment.parent, &client);
  EXPECT_TRUE(EqualRect(&environment.controller.bounds, &client));
  EXPECT_TRUE(environment.controller.visible);
  const std::map<std::string, BOOL> expected = {
      {"IsStatusBarEnabled", FALSE},        {"IsZoomControlEnabled", FALSE},
      {"AreDevToolsEnabled", FALSE},        {"AreDefaultScriptDialogsEnabled", FALSE},
      {"IsWebMessageEnabled", FALSE},       {"AreHostObjectsAllowed", FALSE},
      {"IsBuiltInErrorPageEnabled", TRUE},  {"AreBrowserAcceleratorKeysEnabled", TRUE},
      {"IsPasswordAutosaveEnabled", FALSE}, {"IsGeneralAutofillEnabled", TRUE},
      {"IsPinchZoomEnabled", FALSE},        {"IsSwipeNavigationEnabled", FALSE}};
  EXPECT_EQ(view().settings.values, expected);

  // The window's size is the web view's.
  SetWindowPos(environment.parent, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(environment.parent, &client);
  EXPECT_TRUE(EqualRect(&environment.controller.bounds, &client));
  EXPECT_TRUE(failures.empty());
}

TEST(WebView2BrowserArguments, TheConfiguredSwitchesAndTheTillsComeWithEachFeatureListOnce) {
  const struct {
    std::vector<std::string> configured;
    std::wstring arguments;
  } cases[] = {
      {{"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection", "--disable-pinch"},
       L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --disable-pinch "
       L"--disable-blink-features=EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI"},
      // Lists given twice, in one text or in two, are one; a name given twice is there once.
      {{"--disable-features=msWebOOUI --disable-blink-features=WebUSB", "--disable-features=msPdfOOUI,msWebOOUI"},
       L"--disable-features=msWebOOUI,msPdfOOUI "
       L"--disable-blink-features=WebUSB,EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI"},
      {{"--disable-blink-features=PictureInPictureAPI --enable-features=A", "--enable-features=B"},
       L"--disable-blink-features=PictureInPictureAPI,EyeDropperAPI,DocumentPictureInPictureAPI "
       L"--enable-features=A,B"},
      // A text is split as the runtime splits its command line, and each switch comes out whole.
      {{"  --lang=it\t\"--user-agent=Till 1\"  "},
       L"--lang=it \"--user-agent=Till 1\" "
       L"--disable-blink-features=EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI"},
      {{}, L"--disable-blink-features=EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.configured));
    EXPECT_EQ(webView2BrowserArguments(c.configured), c.arguments);
  }
}

TEST(WebView2Settings, ZoomAndDeveloperToolsFollowTheConfiguration) {
  FakeSettings settings;
  ASSERT_EQ(applyViewSettings(&settings, {.devTools = true, .zoom = true}), S_OK);
  EXPECT_EQ(settings.values.at("AreDevToolsEnabled"), TRUE);
  EXPECT_EQ(settings.values.at("IsZoomControlEnabled"), TRUE);
  EXPECT_EQ(settings.values.at("IsPinchZoomEnabled"), TRUE);
  EXPECT_EQ(settings.values.at("IsStatusBarEnabled"), FALSE);
  EXPECT_EQ(settings.values.at("IsGeneralAutofillEnabled"), FALSE);
  EXPECT_EQ(settings.values.at("IsPasswordAutosaveEnabled"), FALSE);
  // A runtime too old for a setting the till needs is refused, the others still applied.
  settings.values.clear();
  settings.recent = false;
  EXPECT_EQ(applyViewSettings(&settings, {}), E_NOINTERFACE);
  EXPECT_EQ(settings.values.at("IsStatusBarEnabled"), FALSE);
  EXPECT_FALSE(settings.values.contains("AreBrowserAcceleratorKeysEnabled"));
}

TEST_F(WebView2WindowTest, TheShellPageLoadsOnlyOnceThePageIsSetUp) {
  auto window = open();
  ASSERT_TRUE(window);
  ASSERT_EQ(methods(), std::vector<std::string>{"Target.getTargetInfo"});
  view().complete(0, S_OK, LR"({"targetInfo":{"targetId":"TOP","type":"page"}})");
  const std::size_t setUp = view().calls.size();
  auto sent = methods(1);
  EXPECT_THAT(sent, ::testing::IsSupersetOf({"Runtime.enable", "Page.enable", "Page.addScriptToEvaluateOnNewDocument",
                                             "Runtime.addBinding", "Target.setAutoAttach", "Fetch.enable"}));
  EXPECT_THAT(sent, ::testing::Not(::testing::Contains("Page.navigate")));
  for (std::size_t i = 1; i < setUp; ++i) EXPECT_EQ(view().calls[i].sessionId, "") << view().calls[i].method;
  EXPECT_EQ(view().calls[2].params, Json::object());  // Page.enable
  bool pageScript = false;
  for (const auto& call : view().calls)
    pageScript |= call.method == "Page.addScriptToEvaluateOnNewDocument" &&
                  call.params.value("source", "") == "window.pageScript = 1" && !call.params.contains("worldName");
  EXPECT_TRUE(pageScript);

  answerAll(1);
  ASSERT_EQ(view().calls.back().method, "Page.navigate");
  EXPECT_EQ(view().calls.back().params["url"], "http://app.localhost/");

  // A framed process comes paused, gets the same set-up and its own interception on its session, then runs.
  const std::size_t before = view().calls.size();
  fire("Target.attachedToTarget", {{"sessionId", "FRAMED"},
                                   {"targetInfo", {{"targetId", "F1"}, {"type", "iframe"}}},
                                   {"waitingForDebugger", true}});
  EXPECT_THAT(methods(before), ::testing::Contains("Fetch.enable"));
  EXPECT_THAT(methods(before), ::testing::Not(::testing::Contains("Runtime.runIfWaitingForDebugger")));
  for (std::size_t i = before; i < view().calls.size(); ++i) EXPECT_EQ(view().calls[i].sessionId, "FRAMED");
  answerAll(before);
  EXPECT_EQ(view().calls.back().method, "Runtime.runIfWaitingForDebugger");
  EXPECT_EQ(view().calls.back().sessionId, "FRAMED");
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebView2WindowTest, APostedTextIsCreditedToTheDocumentThatSentIt) {
  auto window = open();
  startPage();
  fire("Page.frameNavigated", {{"frame", {{"id", "TOP"}, {"url", "http://app.localhost/"}}}});
  fire("Page.frameNavigated", {{"frame", {{"id", "F1"}, {"parentId", "TOP"}, {"url", "https://pos.example/till"}}}},
       L"FRAMED");
  fire("Runtime.executionContextCreated",
       {{"context",
         {{"id", 7}, {"origin", "https://pos.example"}, {"auxData", {{"isDefault", true}, {"frameId", "F1"}}}}}},
       L"FRAMED");
  fire("Runtime.bindingCalled", {{"name", "__palumenoHostPost"}, {"payload", "hello"}, {"executionContextId", 7}},
       L"FRAMED");
  // The same context id on another session, and a context nobody announced, are no one's.
  fire("Runtime.bindingCalled", {{"name", "__palumenoHostPost"}, {"payload", "forged"}, {"executionContextId", 7}});
  fire("Runtime.bindingCalled", {{"name", "__palumenoHostPost"}, {"payload", "forged"}, {"executionContextId", 9}},
       L"FRAMED");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "hello");
  EXPECT_EQ(messages[0].sourceUrl, "https://pos.example/till");
  EXPECT_EQ(messages[0].frameId, "F1");
  EXPECT_EQ(window->frames().size(), 2u);
}

TEST_F(WebView2WindowTest, AnEventOutOfShapeIsDroppedAndTheNextOneHeard) {
  auto window = open();
  startPage();
  const std::pair<const char*, Json> malformed[] = {
      {"Target.attachedToTarget", {{"sessionId", 7}, {"targetInfo", {{"type", "iframe"}}}}},
      {"Target.attachedToTarget", {{"sessionId", "S"}, {"targetInfo", "iframe"}}},
      {"Page.frameNavigated", {{"frame", {{"id", 3}, {"url", true}}}}},
      {"Page.downloadWillBegin", {{"url", 5}, {"frameId", "F1"}}},
      {"Runtime.bindingCalled", {{"name", "__palumenoHostPost"}, {"payload", {1, 2}}, {"executionContextId", "x"}}},
      {"Runtime.executionContextCreated", {{"context", {{"id", "one"}, {"auxData", {{"isDefault", "yes"}}}}}}},
  };
  for (const auto& [event, params] : malformed) fire(event, params, L"");
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(failures.empty());
  // The window still follows its documents.
  attachFrame(L"FRAMED", "F1", "https://pos.example/till");
  EXPECT_EQ(window->frames().size(), 1u);
  EXPECT_TRUE(lastCall("Runtime.runIfWaitingForDebugger", "FRAMED"));
}

TEST_F(WebView2WindowTest, WhatAPageWouldAskOfAPersonOrTheDesktopIsAnswered) {
  auto window = open();
  NewWindowArgs popup;
  view().raise<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", popup);
  EXPECT_TRUE(popup.handled);  // and no window given: none opens

  const struct {
    const wchar_t* uri;
    COREWEBVIEW2_PERMISSION_KIND kind;
    COREWEBVIEW2_PERMISSION_STATE state;
  } permissions[] = {
      {L"https://pos.example/till", COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {L"https://pos.example/", COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, COREWEBVIEW2_PERMISSION_STATE_ALLOW},
      {L"https://pos.example/", COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {L"https://pos.example.evil/", COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {L"http://app.localhost/", COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {L"not a url", COREWEBVIEW2_PERMISSION_KIND_CAMERA, COREWEBVIEW2_PERMISSION_STATE_DENY},
      {L"https://pos.example/", COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION, COREWEBVIEW2_PERMISSION_STATE_DENY},
  };
  for (const auto& c : permissions) {
    PermissionArgs args(c.uri, c.kind);
    view().raise<ICoreWebView2PermissionRequestedEventHandler>("PermissionRequested", args);
    EXPECT_EQ(args.state, c.state) << toUtf8(c.uri) << " " << c.kind;
  }
  // Under another top document the grant does not hold.
  view().source = L"https://elsewhere.example/";
  PermissionArgs elsewhere(L"https://pos.example/", COREWEBVIEW2_PERMISSION_KIND_CAMERA);
  view().raise<ICoreWebView2PermissionRequestedEventHandler>("PermissionRequested", elsewhere);
  EXPECT_EQ(elsewhere.state, COREWEBVIEW2_PERMISSION_STATE_DENY);

  OutsideSchemeArgs mail;
  view().raise<ICoreWebView2LaunchingExternalUriSchemeEventHandler>("LaunchingExternalUriScheme", mail);
  EXPECT_TRUE(mail.cancel);

  DialogArgs alert(COREWEBVIEW2_SCRIPT_DIALOG_KIND_ALERT), leaving(COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD);
  view().raise<ICoreWebView2ScriptDialogOpeningEventHandler>("ScriptDialogOpening", alert);
  view().raise<ICoreWebView2ScriptDialogOpeningEventHandler>("ScriptDialogOpening", leaving);
  EXPECT_FALSE(alert.accepted);
  EXPECT_TRUE(leaving.accepted);
}

TEST_F(WebView2WindowTest, NeitherTheEnginesMenuNorItsOwnPagesShow) {
  auto window = open();
  ContextMenuArgs menu;
  view().raise<ICoreWebView2ContextMenuRequestedEventHandler>("ContextMenuRequested", menu);
  EXPECT_TRUE(menu.handled);  // and nothing drawn in its place
  EXPECT_FALSE(menu.selected);

  const struct {
    std::optional<std::wstring> uri;
    BOOL cancel;
  } navigations[] = {
      {L"about:version", TRUE},
      {L"about:blank", TRUE},  // this window never sends its top document there itself
      {L"chrome://settings", TRUE},
      {L"EDGE://settings/passwords", TRUE},
      {L"devtools://devtools/bundled/inspector.html", TRUE},
      {L"view-source:https://pos.example/till", TRUE},
      {L"chrome-extension://abcdefghijklmnop/page.html", TRUE},
      {std::nullopt, TRUE},
      {L"http://app.localhost/", FALSE},
      {L"https://service/", FALSE},
      {L"https://pos.example/till?about:blank", FALSE},
  };
  for (const auto& c : navigations) {
    NavigationArgs args(c.uri);
    view().raise<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", args);
    EXPECT_EQ(args.cancel, c.cancel) << (c.uri ? toUtf8(*c.uri) : "(no address)");
  }
}

TEST_F(WebView2WindowTest, FailuresOfTheRuntimeReachTheHostOnce) {
  {
    auto window = open(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(window);
    EXPECT_TRUE(failures.empty());  // told from the loop, not from inside open()
    loop.post([this] { loop.quit(0); });
    loop.run();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], StartsWith("cannot start the WebView2 runtime: "));
  }
  failures.clear();
  {
    view().recent = false;
    auto window = open();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0], HasSubstr("too old"));
    EXPECT_THAT(failures[0], HasSubstr(kMinimumWebView2Runtime));
    view().recent = true;
  }
  failures.clear();
  {
    auto window = open();
    startPage();
    ProcessFailedArgs crashed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    view().raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", crashed);
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(view().calls.back().method, "Page.navigate");  // the shell page again
    EXPECT_EQ(view().calls.back().params["url"], "http://app.localhost/");
    const std::size_t reloads = view().calls.size();
    // The protocol's own report of the same crash does not load it a second time.
    fire("Inspector.targetCrashed", Json::object());
    EXPECT_EQ(view().calls.size(), reloads);
    ProcessFailedArgs gone(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    view().raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", gone);
    view().raise<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", gone);
    EXPECT_EQ(failures, std::vector<std::string>{"the web engine ended unexpectedly"});
  }
}

class WebView2DownloadsTest : public WebView2WindowTest {
 protected:
  void SetUp() override {
    window = open();
    showTheTill();
  }
  void starting(DownloadArgs& args) {
    view().raise<ICoreWebView2DownloadStartingEventHandler>("DownloadStarting", args);
  }
  void named(const std::string& frameId, const std::wstring& session, const std::string& url) {
    fire("Page.downloadWillBegin", {{"frameId", frameId}, {"guid", "0b6d"}, {"url", url}, {"suggestedFilename", "x"}},
         session);
  }
  // The frame's answer to the host's question, when it was asked one.
  bool answer(const std::string& session, const Json& value) {
    auto asked = lastCall("Runtime.evaluate", session, {{"expression", engine::kDownloadFrameQuestion}});
    if (!asked || answered_.contains(*asked)) return false;
    answered_.insert(*asked);
    view().complete(*asked, S_OK, toWide(Json{{"result", {{"type", "object"}, {"value", value}}}}.dump()).c_str());
    return true;
  }

  std::unique_ptr<WebView2Window> window;

 private:
  std::set<std::size_t> answered_;
};

TEST_F(WebView2DownloadsTest, OnlyTheCashiersOwnClickInTheTillsOwnDocumentsSavesAFile) {
  const struct {
    const char* what;
    const char* frameId;
    const wchar_t* session;
    const char* url;
    Json answer;
    BOOL cancel;
  } cases[] = {
      {"a click in the framed service",
       "F1",
       L"FRAMED",
       "https://pos.example/report.pdf",
       {true, "https://pos.example"},
       FALSE},
      {"a click in the shell page", "TOP", L"", "http://app.localhost/x.csv", {true, "http://app.localhost"}, FALSE},
      {"a blob the service made",
       "F1",
       L"FRAMED",
       "blob:https://pos.example/0b6d",
       {true, "https://pos.example"},
       FALSE},
      {"the service's script by itself",
       "F1",
       L"FRAMED",
       "https://pos.example/r.pdf",
       {false, "https://pos.example"},
       TRUE},
      // The address is the service's own, but another origin's frame asked for it.
      {"another origin's frame", "F2", L"OTHER", "https://pos.example/r.pdf", {true, "https://ads.example"}, TRUE},
      {"a frame that cannot answer", "F1", L"FRAMED", "https://pos.example/r.pdf", nullptr, TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DownloadArgs args(toWide(c.url));
    starting(args);
    EXPECT_TRUE(args.handled);     // the runtime's own download bubble never shows
    EXPECT_FALSE(args.decided());  // held until its frame has answered
    named(c.frameId, c.session, c.url);
    ASSERT_TRUE(answer(toUtf8(c.session), c.answer));
    EXPECT_TRUE(args.decided());
    EXPECT_EQ(args.cancel, c.cancel);
    args.operation.end(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    EXPECT_EQ(args.operation.references, 1u);  // let go of once it ended
    EXPECT_EQ(args.references, 1u);
  }
  // A frame the host knows nothing of is no frame of the till's: refused at once, and the others still wait.
  DownloadArgs unknown(L"https://pos.example/a.pdf"), waiting(L"https://pos.example/b.pdf");
  starting(waiting);
  starting(unknown);
  named("F9", L"FRAMED", "https://pos.example/a.pdf");
  EXPECT_TRUE(unknown.decided());
  EXPECT_TRUE(unknown.cancel);
  EXPECT_FALSE(waiting.decided());
  named("F1", L"FRAMED", "https://pos.example/b.pdf");
  ASSERT_TRUE(answer("FRAMED", {true, "https://pos.example"}));
  EXPECT_FALSE(waiting.cancel);
  waiting.operation.end(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
  // The protocol may name the frame before the runtime's own event comes.
  named("F1", L"FRAMED", "https://pos.example/early.pdf");
  DownloadArgs early(L"https://pos.example/early.pdf");
  starting(early);
  ASSERT_TRUE(answer("FRAMED", {true, "https://pos.example"}));
  EXPECT_TRUE(early.decided());
  EXPECT_FALSE(early.cancel);
  early.operation.end(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
}

TEST_F(WebView2DownloadsTest, ADownloadNoFrameIsNamedForIsRefusedAfterAWhile) {
  using namespace std::chrono_literals;
  DownloadArgs args(L"https://pos.example/report.pdf");
  starting(args);
  named("F1", L"FRAMED", "https://pos.example/another.pdf");  // another address's
  runFor(1s);
  EXPECT_FALSE(args.decided());
  runFor(2500ms);
  EXPECT_TRUE(args.decided());
  EXPECT_TRUE(args.cancel);
  EXPECT_EQ(args.operation.references, 1u);
  EXPECT_FALSE(answer("FRAMED", {true, "https://pos.example"}));  // no frame was asked
}

TEST_F(WebView2DownloadsTest, NoFileLargerThanAGibibyteIsSaved) {
  constexpr INT64 kGiB = INT64{1} << 30;
  // Said at once: refused before any frame is asked.
  DownloadArgs large(L"https://pos.example/backup.zip", 2 * kGiB);
  starting(large);
  EXPECT_TRUE(large.cancel);
  EXPECT_EQ(large.deferral.references, 1u);  // never held
  // Of unknown size, it is cancelled as it grows past the limit.
  DownloadArgs growing(L"https://pos.example/export.csv", -1);
  starting(growing);
  named("F1", L"FRAMED", "https://pos.example/export.csv");
  ASSERT_TRUE(answer("FRAMED", {true, "https://pos.example"}));
  EXPECT_FALSE(growing.cancel);
  growing.operation.receive(kGiB / 2);
  EXPECT_FALSE(growing.operation.cancelled);
  growing.operation.receive(kGiB + 1);
  EXPECT_TRUE(growing.operation.cancelled);
  growing.operation.end(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
  EXPECT_EQ(growing.operation.references, 1u);
  EXPECT_EQ(growing.operation.bytesChanged, nullptr);
}

TEST_F(WebView2DownloadsTest, ClosingLetsGoOfWhatWaits) {
  DownloadArgs waiting(L"https://pos.example/report.pdf");
  starting(waiting);
  window.reset();
  EXPECT_TRUE(waiting.decided());
  EXPECT_TRUE(waiting.cancel);
  EXPECT_EQ(waiting.references, 1u);
  EXPECT_EQ(waiting.operation.references, 1u);
  EXPECT_EQ(view().handlers.at("DownloadStarting"), nullptr);
}

// The top document answers the host once the pages' listeners have run, or never: the till closes either way.
class WebView2CloseTest : public WebView2WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WebView2CloseTest, TheCashiersCloseIsHeardThenTheWindowCloses) {
  using namespace std::chrono_literals;
  const bool answers = GetParam();
  std::vector<WindowChange::Kind> changes;
  std::unique_ptr<WebView2Window> window;
  events.windowChanged = [&](const WindowChange& change) {
    changes.push_back(change.kind);
    // As the host does: the pages are told of the close.
    if (change.kind == WindowChange::Kind::CloseRequested)
      window->evaluate("tellTheCloseListeners()", "", [](Result<std::string>) {});
  };
  window = open();
  startPage();
  changes.clear();
  HWND handle = reinterpret_cast<HWND>(window->nativeHandle());
  SendMessageW(handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(closes, 0);  // not from inside the window's own message
  auto told = lastCall("Runtime.evaluate", "", {{"expression", "tellTheCloseListeners()"}});
  auto asked = lastCall("Runtime.evaluate", "", {{"expression", "0"}});
  ASSERT_TRUE(told && asked);
  EXPECT_LT(*told, *asked);  // the question follows what the pages were told
  runFor(300ms);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(IsWindow(handle));
  if (answers) {
    view().complete(*asked, S_OK, LR"({"result":{"type":"number","value":0}})");
    runFor(100ms);
  } else {
    runFor(engine::kCloseListenersGrace);
  }
  EXPECT_EQ(changes, (std::vector{WindowChange::Kind::CloseRequested, WindowChange::Kind::Destroyed}));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(environment.controller.closed);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(window->nativeHandle(), 0u);
}

INSTANTIATE_TEST_SUITE_P(PageAnswers, WebView2CloseTest, ::testing::Bool());

TEST_F(WebView2WindowTest, AStuckFramedPageIsGivenTimeOnlyWhenItIsTheHostedApplication) {
  using namespace std::chrono_literals;
  std::vector<std::string> busy, answering;
  events.frameBusy = [&](const std::string& frameId) { busy.push_back(frameId); };
  events.frameAnswering = [&](const std::string& frameId) { answering.push_back(frameId); };
  auto window = open(S_OK, {.browser = 0ms, .renderer = 100ms, .busyGrace = 60s});
  startPage();
  attachFrame(L"HOSTED", "F1", "https://pos.example/till");
  attachFrame(L"OTHER", "F2", "https://ads.example/banner");
  // Asked on one tick of the watch, judged on the next.
  runFor(2500ms);
  EXPECT_EQ(busy, std::vector<std::string>{"F1"});
  EXPECT_TRUE(lastCall("Page.crash", "OTHER"));  // any other page is ended and loads again
  EXPECT_FALSE(lastCall("Page.crash", "HOSTED"));
  // The top page is the runtime's to watch (ProcessFailed); the browser too.
  EXPECT_FALSE(lastCall("Runtime.evaluate", "", {{"expression", "0"}}));
  EXPECT_FALSE(lastCall("Browser.getVersion", ""));

  // Its answer, however late, takes the notice away, with everything the application held.
  auto probe = lastCall("Runtime.evaluate", "HOSTED", {{"expression", "0"}});
  ASSERT_TRUE(probe);
  view().complete(*probe, S_OK, L"{}");
  EXPECT_EQ(answering, std::vector<std::string>{"F1"});
  EXPECT_FALSE(lastCall("Page.crash", "HOSTED"));

  // Stuck again, the cashier chooses to load it again.
  runFor(2500ms);
  EXPECT_EQ(busy, (std::vector<std::string>{"F1", "F1"}));
  window->answerBusyFrames(BusyFrameChoice::Reload);
  EXPECT_TRUE(lastCall("Page.crash", "HOSTED"));
  EXPECT_EQ(answering, (std::vector<std::string>{"F1", "F1"}));
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebView2WindowTest, WindowActionsReachTheWindow) {
  auto window = open();
  HWND handle = reinterpret_cast<HWND>(window->nativeHandle());
  std::vector<std::string> errors;
  auto perform = [&](WindowAction action) {
    window->perform(action, [&](Result<Unit> done) { errors.push_back(done ? "" : done.error()); });
  };
  perform(WindowAction::Minimize);
  EXPECT_TRUE(IsIconic(handle));
  perform(WindowAction::BringToFront);
  EXPECT_FALSE(IsIconic(handle));
  perform(WindowAction::Hide);
  EXPECT_FALSE(IsWindowVisible(handle));
  perform(WindowAction::Show);
  EXPECT_TRUE(IsWindowVisible(handle));
  perform(WindowAction::ToggleDevTools);  // a release configuration: none
  EXPECT_EQ(errors, (std::vector<std::string>{"", "", "", "", "developer tools are not available in this build"}));
}

TEST_F(WebView2WindowTest, ClosingLetsGoOfTheWebViewAndTheRuntime) {
  auto window = open();
  startPage();
  window.reset();
  EXPECT_TRUE(environment.controller.closed);
  for (const char* event : {"ProcessFailed", "ContextMenuRequested", "NavigationStarting"})
    EXPECT_EQ(view().handlers.at(event), nullptr) << event;
  EXPECT_EQ(view().references, 1u);
  EXPECT_EQ(environment.controller.references, 1u);
  EXPECT_EQ(environment.references, 1u);
  EXPECT_EQ(closes, 0);  // the host closed it: nothing to tell
}

// The till's own menu in a field, asked for by the host's world of any document: drawn by the system on the loop's
// next turn, answered here as the cashier would with the keyboard.
class WebView2FieldMenuTest : public WebView2WindowTest {
 protected:
  void SetUp() override {
    window = open();
    showTheTill();
  }
  void TearDown() override { palumeno::testing::setClipboardText(false); }
  // A text posted through the host's world binding of a document.
  void post(const Json& payload, const std::wstring& session = L"", int context = 41) {
    fire("Runtime.bindingCalled",
         {{"name", engine::kHostWorldBinding}, {"payload", payload}, {"executionContextId", context}}, session);
  }
  // Runs every task posted so far, and with them the menus they show, until each has been answered.
  void settle() {
    loop.post([this] { loop.quit(0); });
    loop.run();
  }
  // The edits sent to the engine since call `from`, as method, session, type and commands.
  std::vector<std::string> edits(std::size_t from) {
    std::vector<std::string> sent;
    for (std::size_t i = from; i < view().calls.size(); ++i)
      if (view().calls[i].method == "Input.dispatchKeyEvent")
        sent.push_back("[" + view().calls[i].sessionId + "] " + view().calls[i].params.dump());
    return sent;
  }

  std::unique_ptr<WebView2Window> window;
  palumeno::testing::MenuDriver driver{loop};
};

Json fieldReport(bool secret) {
  return {{"fieldMenu",
           {{"writable", true},
            {"selection", true},
            {"secret", secret},
            {"empty", false},
            {"pointer", false},
            {"x", 40},
            {"y", 30}}}};
}

TEST_F(WebView2FieldMenuTest, AFieldsMenuFromAnyDocumentEditsTheFocusedFieldWithTheItemTaken) {
  palumeno::testing::setClipboardText(true);
  const struct {
    std::size_t line;
    const wchar_t* session;
    int context;
    const char* command;
  } cases[] = {
      {0, L"", 41, "cut"},
      {1, L"FRAMED", 42, "copy"},
      {2, L"OTHER", 43, "paste"},
      {3, L"FRAMED", 42, "selectAll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const std::size_t before = view().calls.size(), shown = driver.shown().size();
    driver.then(palumeno::testing::MenuDriver::pick(c.line));
    post(fieldReport(false).dump(), c.session, c.context);
    EXPECT_TRUE(edits(before).empty());  // not from inside the runtime's event
    settle();
    ASSERT_EQ(driver.shown().size(), shown + 1);
    const auto& menu = driver.shown().back();
    EXPECT_EQ(menu.at.x, 40);
    EXPECT_EQ(menu.at.y, 30);
    ASSERT_EQ(menu.lines.size(), 4u);
    for (const auto& line : menu.lines) EXPECT_FALSE(line.grayed) << toUtf8(line.label);
    // To the top page, whose engine hands the keys to the focused frame.
    EXPECT_EQ(edits(before),
              (std::vector<std::string>{
                  "[] " + Json::parse(R"({"type":"rawKeyDown","commands":[")" + std::string(c.command) + "\"]}").dump(),
                  "[] " + Json::parse(R"({"type":"keyUp"})").dump()}));
  }
}

TEST_F(WebView2FieldMenuTest, AGreyLineOrAClosedMenuEditsNothingAndTheNextReportIsHeard) {
  palumeno::testing::setClipboardText(false);
  const std::size_t before = view().calls.size();
  driver.then(palumeno::testing::MenuDriver::pick(1));  // Copia, grey in a password field
  post(fieldReport(true).dump());
  settle();
  ASSERT_EQ(driver.shown().size(), 1u);
  std::vector<bool> grayed;
  for (const auto& line : driver.shown()[0].lines) grayed.push_back(line.grayed);
  EXPECT_EQ(grayed, (std::vector<bool>{true, true, true, false}));  // nothing to paste either
  // The menu closed with Escape; the next report gets a menu of its own.
  post(fieldReport(false).dump());
  settle();
  EXPECT_EQ(driver.shown().size(), 2u);
  EXPECT_TRUE(edits(before).empty());
}

TEST_F(WebView2FieldMenuTest, NothingButAFieldMenusReportFromTheHostsWorldOpensAMenu) {
  const std::size_t before = view().calls.size();
  const Json field = fieldReport(false);
  const Json payloads[] = {
      "not json",
      "[1,2]",
      "\"fieldMenu\"",
      Json{{"fieldMenu", 1}}.dump(),
      Json{{"fieldMenu", {true}}}.dump(),
      Json{{"drag", {{"x", 1}}}}.dump(),
      Json{{"window", {{"width", 10}}}}.dump(),
      // Nested deeper than any report of the host's.
      "{\"fieldMenu\":{},\"rest\":" + std::string(200, '[') + std::string(200, ']') + "}",
      field,  // a report, but not as the text the binding carries
      5,
  };
  for (const auto& payload : payloads) post(payload);
  // The report itself, from where no host world is: another document's context, or the page's own binding.
  post(field.dump(), L"FRAMED", 41);
  post(field.dump(), L"", 99);
  fire("Runtime.bindingCalled",
       {{"name", engine::kBindingName}, {"payload", field.dump()}, {"executionContextId", 41}});
  settle();
  EXPECT_TRUE(driver.shown().empty());
  // A flood of reports gets one menu.
  for (int i = 0; i < 50; ++i) post(field.dump());
  settle();
  EXPECT_EQ(driver.shown().size(), 1u);
  EXPECT_TRUE(edits(before).empty());
  EXPECT_TRUE(failures.empty());
}

TEST_F(WebView2FieldMenuTest, ClosingTheWindowWhileItsMenuIsOpenClosesTheMenu) {
  palumeno::testing::setClipboardText(true);
  const std::size_t before = view().calls.size();
  HWND shownMenu = nullptr;
  driver.then([&](HWND menu) {
    shownMenu = menu;
    window.reset();
    // Had the menu stayed, this would be taken.
    palumeno::testing::MenuDriver::pick(0)(menu);
  });
  post(fieldReport(false).dump());
  settle();
  ASSERT_EQ(driver.shown().size(), 1u);
  EXPECT_FALSE(IsWindow(shownMenu) && IsWindowVisible(shownMenu));
  EXPECT_TRUE(edits(before).empty());
  EXPECT_TRUE(environment.controller.closed);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
