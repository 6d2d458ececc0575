#include "platform/windows/webview2_downloads.hpp"
#include "platform/windows/webview2_uuids.hpp"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

#include "platform/engine/download_rules.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

using Microsoft::WRL::ComPtr;
using namespace std::chrono_literals;
// The protocol names a download's frame as the download starts; one it has not named by then never will be.
constexpr auto kNamingWait = 3s;
// How long a named frame waits for its download, and how many are remembered: a page that starts downloads the
// runtime never holds cannot grow the list.
constexpr auto kNamedLasts = 10s;
constexpr std::size_t kMaxNamed = 32;

// A COM text as UTF-8, let go of.
std::string taken(LPWSTR text) {
  std::string value = text ? toUtf8(text) : std::string();
  CoTaskMemFree(text);
  return value;
}

std::uint64_t bytes(INT64 value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

std::optional<std::uint64_t> freeSpace(const std::filesystem::path& folder) {
  ULARGE_INTEGER available{};
  if (folder.empty() || !GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

void refused(const std::string& name, const std::string& why) {
  std::cerr << "a download (" << name << ") was refused: " << why << std::endl;
}

}  // namespace

WebView2Downloads::WebView2Downloads(EventLoop& loop, ICoreWebView2_18* webView, std::vector<std::string> ownOrigins,
                                     AskFrame askFrame)
    : loop_(loop), webView_(webView), ownOrigins_(std::move(ownOrigins)), askFrame_(std::move(askFrame)) {
  auto starting =
      ComCallback<ICoreWebView2DownloadStartingEventHandler, ICoreWebView2*,
                  ICoreWebView2DownloadStartingEventArgs*>::make([this](ICoreWebView2*,
                                                                        ICoreWebView2DownloadStartingEventArgs* args) {
        return onStarting(args);
      });
  status_ = webView_->add_DownloadStarting(starting.Get(), &starting_);
}

WebView2Downloads::~WebView2Downloads() {
  webView_->remove_DownloadStarting(starting_);
  // The window closes: what waits on the host is let go of unsaved, what is under way goes on unwatched.
  for (Held& held : std::exchange(held_, {})) {
    held.args->put_Cancel(TRUE);
    held.deferral->Complete();
  }
  while (!underWay_.empty()) stopWatching(underWay_.begin()->first);
}

HRESULT WebView2Downloads::onStarting(ICoreWebView2DownloadStartingEventArgs* args) {
  args->put_Handled(TRUE);
  Held held;
  LPWSTR path = nullptr, address = nullptr;
  INT64 total = 0;
  if (FAILED(args->get_DownloadOperation(&held.operation)) || !held.operation ||
      FAILED(held.operation->get_Uri(&address)) || FAILED(args->get_ResultFilePath(&path))) {
    CoTaskMemFree(address);
    CoTaskMemFree(path);
    held.operation.Reset();
    refused("", "the web view does not describe it");
    return args->put_Cancel(TRUE);
  }
  held.url = taken(address);
  const std::filesystem::path file(toWide(taken(path)));
  held.name = toUtf8(file.filename().wstring());
  held.folder = file.parent_path();
  held.operation->get_TotalBytesToReceive(&total);

  std::string refusal;
  if (held_.size() + underWay_.size() >= engine::kDownloadsAtOnce)
    refusal = "too many downloads at once";
  else if (auto tooLarge = engine::sizeRefusal(bytes(total), 0, freeSpace(held.folder)))
    refusal = *tooLarge;
  else if (FAILED(args->GetDeferral(&held.deferral)) || !held.deferral)
    refusal = "the web view cannot wait for the host";
  if (!refusal.empty()) {
    held.operation.Reset();
    refused(held.name, refusal);
    return args->put_Cancel(TRUE);
  }
  held.args = args;
  held.number = ++numbers_;
  loop_.postDelayed(kNamingWait, whileAlive_([this, number = held.number] {
                      decide(number, "the web view did not say which frame started it");
                    }));
  held_.push_back(std::move(held));
  pair();
  return S_OK;
}

void WebView2Downloads::onWillBegin(const engine::Json& params) {
  Named named{params.value("url", ""), params.value("frameId", ""), std::chrono::steady_clock::now() + kNamedLasts};
  if (named.url.empty() || named.frameId.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(named_, [now](const Named& entry) { return entry.until <= now; });
  if (named_.size() >= kMaxNamed) named_.erase(named_.begin());
  named_.push_back(std::move(named));
  pair();
}

void WebView2Downloads::pair() {
  // Paired first and asked after: a frame that cannot be asked answers at once, and its download leaves the list.
  std::vector<std::pair<std::uint64_t, std::string>> questions;
  for (Held& held : held_) {
    if (held.asked) continue;
    auto named = std::find_if(named_.begin(), named_.end(), [&](const Named& entry) { return entry.url == held.url; });
    if (named == named_.end()) continue;
    questions.emplace_back(held.number, named->frameId);
    named_.erase(named);
    held.asked = true;
  }
  for (const auto& [number, frameId] : questions)
    askFrame_(frameId, engine::kDownloadFrameQuestion, whileAlive_([this, number](const engine::Json* answer) {
                decide(number, engine::frameRefusal(answer, ownOrigins_).value_or(""));
              }));
}

void WebView2Downloads::decide(std::uint64_t number, const std::string& refusal) {
  auto found = std::find_if(held_.begin(), held_.end(), [number](const Held& held) { return held.number == number; });
  if (found == held_.end()) return;  // decided already
  Held held = std::move(*found);
  held_.erase(found);
  if (!refusal.empty()) {
    refused(held.name, refusal);
    held.args->put_Cancel(TRUE);
  }
  held.deferral->Complete();
  held.deferral.Reset();
  held.args.Reset();
  if (refusal.empty()) watch(std::move(held.operation), std::move(held.name), std::move(held.folder));
}

void WebView2Downloads::watch(ComPtr<ICoreWebView2DownloadOperation> owned, std::string name,
                              std::filesystem::path folder) {
  ICoreWebView2DownloadOperation* operation = owned.Get();
  UnderWay& entry =
      underWay_
          .emplace(operation,
                   UnderWay{.operation = std::move(owned), .name = std::move(name), .folder = std::move(folder)})
          .first->second;
  auto bytes =
      ComCallback<ICoreWebView2BytesReceivedChangedEventHandler, ICoreWebView2DownloadOperation*, IUnknown*>::make(
          [this](ICoreWebView2DownloadOperation* sender, IUnknown*) {
            onProgress(sender);
            return S_OK;
          });
  operation->add_BytesReceivedChanged(bytes.Get(), &entry.bytes);
  auto state = ComCallback<ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation*, IUnknown*>::make(
      [this](ICoreWebView2DownloadOperation* sender, IUnknown*) {
        onStateChanged(sender);
        return S_OK;
      });
  operation->add_StateChanged(state.Get(), &entry.state);
  // It may have come some way while the host decided.
  onProgress(operation);
  onStateChanged(operation);
}

void WebView2Downloads::onProgress(ICoreWebView2DownloadOperation* operation) {
  auto found = underWay_.find(operation);
  if (found == underWay_.end() || found->second.cancelled) return;
  INT64 total = 0, received = 0;
  operation->get_TotalBytesToReceive(&total);
  operation->get_BytesReceived(&received);
  auto refusal = engine::sizeRefusal(bytes(total), bytes(received), freeSpace(found->second.folder));
  if (!refusal) return;
  found->second.cancelled = true;
  refused(found->second.name, *refusal);
  operation->Cancel();
}

void WebView2Downloads::onStateChanged(ICoreWebView2DownloadOperation* operation) {
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  if (underWay_.contains(operation) && SUCCEEDED(operation->get_State(&state)) &&
      state != COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
    stopWatching(operation);
}

void WebView2Downloads::stopWatching(ICoreWebView2DownloadOperation* operation) {
  auto found = underWay_.find(operation);
  if (found == underWay_.end()) return;
  operation->remove_BytesReceivedChanged(found->second.bytes);
  operation->remove_StateChanged(found->second.state);
  // Its reference goes with its entry.
  underWay_.erase(found);
}

}  // namespace palumeno::platform::windowsos
