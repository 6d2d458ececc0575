#pragma once
// Files a page downloads in the Windows web view, by the rules a till keeps on every platform
// (platform/engine/download_rules.hpp). The runtime tells of each download twice: the protocol names the frame that
// started it (Page.downloadWillBegin, on the session of the frame's process), and WebView2's own event holds it,
// deferred, while the host asks that frame whether the cashier's own click or key started it. A download that no
// frame is named for within a few seconds is refused. The runtime's own bubble never shows; it saves an allowed
// file into the user's download folder under a name that replaces nothing, and removes what it wrote of one that is
// cancelled.
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/devtools_channel.hpp"
#include "platform/event_loop.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::windowsos {

class WebView2Downloads {
 public:
  // Runs a script in the host's own world of a frame; the reply is its value, or none.
  using AskFrame = std::function<void(const std::string& frameId, const std::string& script,
                                      std::function<void(const engine::Json*)> done)>;
  // `ownOrigins`: the origins whose documents may save a file. The web view must offer ICoreWebView2_18.
  WebView2Downloads(EventLoop& loop, ICoreWebView2_18* webView, std::vector<std::string> ownOrigins, AskFrame askFrame);
  ~WebView2Downloads();
  WebView2Downloads(const WebView2Downloads&) = delete;
  WebView2Downloads& operator=(const WebView2Downloads&) = delete;
  // The registration's result: a web view that refused it downloads nothing the host has not seen.
  HRESULT status() const { return status_; }

  // Page.downloadWillBegin, on any session.
  void onWillBegin(const engine::Json& params);

 private:
  // A download the runtime waits on until the host has decided.
  struct Held {
    std::uint64_t number = 0;
    std::string url, name;
    std::filesystem::path folder;
    Microsoft::WRL::ComPtr<ICoreWebView2DownloadStartingEventArgs> args;
    Microsoft::WRL::ComPtr<ICoreWebView2Deferral> deferral;
    Microsoft::WRL::ComPtr<ICoreWebView2DownloadOperation> operation;
    bool asked = false;  // its frame is asked
  };
  // A frame the protocol named for a download's address.
  struct Named {
    std::string url, frameId;
    std::chrono::steady_clock::time_point until;
  };
  // An allowed download, watched for its size until it ends.
  struct UnderWay {
    Microsoft::WRL::ComPtr<ICoreWebView2DownloadOperation> operation;
    std::string name;
    std::filesystem::path folder;
    EventRegistrationToken bytes{}, state{};
    bool cancelled = false;
  };

  HRESULT onStarting(ICoreWebView2DownloadStartingEventArgs* args);
  // Pairs each held download with the frame named for its address, and asks that frame.
  void pair();
  void decide(std::uint64_t number, const std::string& refusal);
  void watch(Microsoft::WRL::ComPtr<ICoreWebView2DownloadOperation> operation, std::string name,
             std::filesystem::path folder);
  void onProgress(ICoreWebView2DownloadOperation* operation);
  void onStateChanged(ICoreWebView2DownloadOperation* operation);
  void stopWatching(ICoreWebView2DownloadOperation* operation);

  EventLoop& loop_;
  Microsoft::WRL::ComPtr<ICoreWebView2_18> webView_;
  std::vector<std::string> ownOrigins_;
  AskFrame askFrame_;
  EventRegistrationToken starting_{};
  HRESULT status_ = S_OK;
  std::vector<Held> held_;
  std::vector<Named> named_;
  std::map<ICoreWebView2DownloadOperation*, UnderWay> underWay_;
  std::uint64_t numbers_ = 0;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::windowsos
