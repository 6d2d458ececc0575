#include "platform/windows/webview2_devtools_channel.hpp"

#include <iostream>

#include "platform/engine/devtools_messages.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/os_error.hpp"
#include "platform/windows/webview2_uuids.hpp"
#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

using engine::DevToolsReply;
using engine::Json;
using Microsoft::WRL::ComPtr;

using CompletedHandler = ComCallback<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>;
using EventReceivedHandler = ComCallback<ICoreWebView2DevToolsProtocolEventReceivedEventHandler, ICoreWebView2*,
                                         ICoreWebView2DevToolsProtocolEventReceivedEventArgs*>;

// A text the runtime allocated, taken over and freed.
std::string takeText(LPWSTR text) {
  std::string taken = text ? toUtf8(text) : std::string();
  CoTaskMemFree(text);
  return taken;
}

// The runtime answers with the result's JSON, or with a failure and, for a protocol error, the error's JSON.
DevToolsReply readCompletion(HRESULT status, LPCWSTR json) {
  Json said = json ? engine::parseEngineJson(toUtf8(json)) : Json(Json::value_t::discarded);
  if (SUCCEEDED(status)) return engine::readReply(Json{{"result", said.is_discarded() ? Json() : said}});
  if (said.is_object() && said.contains("message")) return engine::readReply(Json{{"error", said}});
  return DevToolsReply{false, Json::object(), "the web view refused the command: " + osError(status).message};
}

}  // namespace

WebView2DevToolsChannel::WebView2DevToolsChannel(ICoreWebView2* webView, std::span<const std::string_view> events,
                                                 EventHandler onEvent)
    : webView_(webView), state_(std::make_shared<State>()) {
  state_->onEvent = std::move(onEvent);
  std::weak_ptr<State> state = state_;
  for (std::string_view event : events) {
    ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
    const std::wstring name = toWide(event);
    HRESULT found = webView_->GetDevToolsProtocolEventReceiver(name.c_str(), &receiver);
    if (FAILED(found) || !receiver) {
      std::cerr << "the web view offers no event " << event << ": " << osError(found).message << std::endl;
      continue;
    }
    auto handler =
        EventReceivedHandler::make([state, method = std::string(event)](
                                       ICoreWebView2*, ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
          auto alive = state.lock();
          if (!alive || alive->closed || !args || !alive->onEvent) return S_OK;
          LPWSTR parameters = nullptr;
          Json params = FAILED(args->get_ParameterObjectAsJson(&parameters))
                            ? Json::object()
                            : engine::parseEngineJson(takeText(parameters));
          if (!params.is_object()) params = Json::object();
          std::string sessionId;
          if (ComPtr<ICoreWebView2DevToolsProtocolEventReceivedEventArgs2> withSession;
              SUCCEEDED(args->QueryInterface(IID_PPV_ARGS(&withSession)))) {
            LPWSTR session = nullptr;
            if (SUCCEEDED(withSession->get_SessionId(&session))) sessionId = takeText(session);
          }
          engine::deliver([&] { alive->onEvent(method, params, sessionId); });
          return S_OK;
        });
    EventRegistrationToken token{};
    if (SUCCEEDED(receiver->add_DevToolsProtocolEventReceived(handler.Get(), &token)))
      listening_.push_back({std::move(receiver), token});
  }
}

WebView2DevToolsChannel::~WebView2DevToolsChannel() {
  stopListening();
  state_->pending.clear();  // nobody is left to hear the answers
  state_->closed = true;
}

void WebView2DevToolsChannel::stopListening() {
  for (auto& listened : listening_) {
    listened.receiver->remove_DevToolsProtocolEventReceived(listened.token);
    listened.receiver.Reset();
  }
  listening_.clear();
}

void WebView2DevToolsChannel::send(const std::string& method, engine::Json params, const std::string& sessionId,
                                   ReplyHandler onReply) {
  auto answerNow = [&onReply](std::string why) {
    if (onReply) onReply(DevToolsReply{false, Json::object(), std::move(why)});
  };
  if (state_->closed) return answerNow(state_->closedWhy);
  ComPtr<ICoreWebView2_11> withSessions;
  if (!sessionId.empty() && FAILED(webView_.As(&withSessions))) {
    return answerNow("this WebView2 runtime cannot address a session: update it");
  }
  const std::uint64_t id = nextId_++;
  state_->pending.emplace(id, Pending{sessionId, std::move(onReply)});
  std::weak_ptr<State> state = state_;
  auto handler = CompletedHandler::make([state, id](HRESULT status, LPCWSTR json) {
    auto alive = state.lock();
    if (!alive) return S_OK;
    auto found = alive->pending.find(id);
    if (found == alive->pending.end()) return S_OK;  // abandoned: it was answered already
    Pending pending = std::move(found->second);
    alive->pending.erase(found);
    if (pending.handler) engine::deliver([&] { pending.handler(readCompletion(status, json)); });
    return S_OK;
  });
  const std::wstring name = toWide(method);
  const std::wstring text = toWide(params.dump(-1, ' ', false, Json::error_handler_t::replace));
  const HRESULT sent = withSessions ? withSessions->CallDevToolsProtocolMethodForSession(
                                          toWide(sessionId).c_str(), name.c_str(), text.c_str(), handler.Get())
                                    : webView_->CallDevToolsProtocolMethod(name.c_str(), text.c_str(), handler.Get());
  if (FAILED(sent)) {
    // Refused outright: no completion will come.
    auto found = state_->pending.find(id);
    if (found == state_->pending.end()) return;
    Pending pending = std::move(found->second);
    state_->pending.erase(found);
    if (pending.handler)
      pending.handler(
          DevToolsReply{false, Json::object(), "the web view refused the command: " + osError(sent).message});
  }
}

void WebView2DevToolsChannel::abandon(const std::string& sessionId) {
  std::vector<ReplyHandler> waiting;
  for (auto it = state_->pending.begin(); it != state_->pending.end();) {
    if (it->second.sessionId != sessionId) {
      ++it;
      continue;
    }
    waiting.push_back(std::move(it->second.handler));
    it = state_->pending.erase(it);
  }
  for (auto& handler : waiting)
    if (handler) handler(DevToolsReply{false, Json::object(), "the session's target is gone"});
}

void WebView2DevToolsChannel::close(const std::string& why) {
  if (state_->closed) return;
  state_->closed = true;
  state_->closedWhy = why;
  stopListening();
  auto waiting = std::move(state_->pending);
  state_->pending.clear();
  for (auto& [id, pending] : waiting)
    if (pending.handler) pending.handler(DevToolsReply{false, Json::object(), why});
  webView_.Reset();
}

}  // namespace palumeno::platform::windowsos
