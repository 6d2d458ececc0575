// Fakes of the WebView2 COM surface the Windows layer uses, for its tests under Wine: each derives from the stubs
// written from the SDK's header and plays only what the code under test calls.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/devtools_channel.hpp"
#include "platform/windows/webview2_uuids.hpp"
#include "platform/windows/wide_text.hpp"
#include "webview2_stubs.hpp"

namespace palumeno::testing::fakes {

using platform::windowsos::toUtf8;

inline LPWSTR coTaskText(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wcscpy(copy, text.c_str());
  return copy;
}

// Counts its references; lives on the test's stack, so nothing is deleted at zero.
template <typename Stubs>
class Counted : public Stubs {
 public:
  // Offers no other interface unless a fake says otherwise.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;
};

class FakeReceiver final : public Counted<palumeno::testing::ICoreWebView2DevToolsProtocolEventReceiverStubs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE add_DevToolsProtocolEventReceived(
      ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler, EventRegistrationToken* token) override {
    handler->AddRef();
    handlers[++lastToken] = handler;
    token->value = lastToken;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_DevToolsProtocolEventReceived(EventRegistrationToken token) override {
    auto found = handlers.find(token.value);
    if (found == handlers.end()) return E_INVALIDARG;
    found->second->Release();
    handlers.erase(found);
    return S_OK;
  }
  std::map<INT64, ICoreWebView2DevToolsProtocolEventReceivedEventHandler*> handlers;
  INT64 lastToken = 0;
};

class FakeEventArgs final
    : public Counted<palumeno::testing::ICoreWebView2DevToolsProtocolEventReceivedEventArgs2Stubs> {
 public:
  FakeEventArgs(std::wstring params, std::optional<std::wstring> session) : params_(params), session_(session) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (session_ && iid == __uuidof(ICoreWebView2DevToolsProtocolEventReceivedEventArgs2)) {
      *out = static_cast<ICoreWebView2DevToolsProtocolEventReceivedEventArgs2*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* value) override {
    *value = coTaskText(params_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SessionId(LPWSTR* value) override {
    *value = coTaskText(*session_);
    return S_OK;
  }

 private:
  std::wstring params_;
  std::optional<std::wstring> session_;  // none: a runtime too old to say
};

struct Call {
  std::string sessionId, method;
  platform::engine::Json params;
  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler;
};

class FakeWebView : public Counted<palumeno::testing::ICoreWebView2_18Stubs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if ((iid == __uuidof(ICoreWebView2_11) && sessions) || (iid == __uuidof(ICoreWebView2_18) && recent) ||
        iid == __uuidof(ICoreWebView2)) {
      *out = static_cast<ICoreWebView2_18*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR method, LPCWSTR params, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return record({}, method, params, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CallDevToolsProtocolMethodForSession(LPCWSTR session, LPCWSTR method, LPCWSTR params,
                                       ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    return record(toUtf8(session), method, params, handler);
  }
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR name, ICoreWebView2DevToolsProtocolEventReceiver** out) override {
    const std::string event = toUtf8(name);
    if (event == "Refused.event") return E_INVALIDARG;
    receivers[event].AddRef();
    *out = &receivers[event];
    return S_OK;
  }
  // Plays the runtime's completion of call `index`, then lets it go as the runtime would.
  void complete(std::size_t index, HRESULT status, const wchar_t* json) {
    calls.at(index).handler->Invoke(status, json);
    calls.at(index).handler->Release();
  }
  // Plays the runtime's event; the host's handler answers it as handled, whatever the event holds.
  void fire(const std::string& event, FakeEventArgs& args) {
    for (auto& [token, handler] : receivers.at(event).handlers) EXPECT_EQ(handler->Invoke(this, &args), S_OK) << event;
  }

  bool sessions = true;
  bool recent = true;  // a runtime new enough for every interface the program asks for
  HRESULT refuseWith = S_OK;
  std::vector<Call> calls;
  std::map<std::string, FakeReceiver> receivers;

 private:
  HRESULT record(std::string session, LPCWSTR method, LPCWSTR params,
                 ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
    if (FAILED(refuseWith)) return refuseWith;
    handler->AddRef();
    calls.push_back({std::move(session), toUtf8(method), platform::engine::Json::parse(toUtf8(params)), handler});
    return S_OK;
  }
};

}  // namespace palumeno::testing::fakes
