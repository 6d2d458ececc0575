#include "services/updater/http_get.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stop_token>

#include <curl/curl.h>

#include "support/ascii.hpp"

namespace palumeno::updater {
namespace {

// No answer needs more headers than this; a server that sends more is not answering.
constexpr std::size_t kLargestHead = std::size_t{256} * 1024;
// A transfer that moves nothing for this long has stalled, whether or not the caller set a time limit.
constexpr long kStallSeconds = 120;

// What one transfer learns as it goes; libcurl's callbacks write into it.
struct Transfer {
  CURL* handle = nullptr;
  const BodyReader* read = nullptr;
  HttpAnswer head;
  std::size_t headBytes = 0;  // of every answer in the chain
  bool headComplete = false;  // the final answer's headers have all come
  bool stopped = false;
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  std::string_view line(data, size * count);
  if ((transfer.headBytes += line.size()) > kLargestHead) return 0;  // libcurl ends the transfer
  if (line.starts_with("HTTP/")) {
    // Every answer of a redirect chain starts over; only the last one's headers count.
    transfer.head.headers.clear();
    transfer.headComplete = false;
  } else if (trimmed(line).empty()) {
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    // A redirect that will be followed is not the answer yet.
    transfer.head.status = status;
    transfer.headComplete = status < 300 || status >= 400 || !findHeader(transfer.head.headers, "location");
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    transfer.head.headers.push_back(
        {std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1)))});
  }
  return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<Transfer*>(self);
  transfer.headComplete = true;
  curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.head.status);
  if ((*transfer.read)(transfer.head, std::string_view(data, size * count))) return size * count;
  transfer.stopped = true;
  return 0;  // libcurl ends the transfer
}

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// How long one wait for the network lasts at most before libcurl's own timers are looked at again; a stop
// request ends the wait at once, whatever is left of it.
constexpr int kLongestWaitMs = 1000;

struct Performed {
  CURLcode code = CURLE_OK;
  bool cancelled = false;
};

// Runs the transfer on a multi handle of its own rather than curl_easy_perform, so that a stop requested from
// another thread wakes the wait for the network at once instead of a second later at the next progress call.
Performed perform(CURL* handle, const std::stop_token& stop) {
  std::unique_ptr<CURLM, MultiDeleter> owned(curl_multi_init());
  CURLM* multi = owned.get();
  if (!multi || curl_multi_add_handle(multi, handle) != CURLM_OK) return {CURLE_OUT_OF_MEMORY, false};
  Performed performed{CURLE_OK, true};
  {
    // Runs on the stopping thread (or here and now, when the stop came first); gone before the multi handle is.
    std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    while (!stop.stop_requested()) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        performed = {CURLE_OUT_OF_MEMORY, false};
        break;
      }
      if (running == 0) {
        int left = 0;
        CURLMsg* message = curl_multi_info_read(multi, &left);
        performed = {message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR, false};
        break;
      }
      if (curl_multi_poll(multi, nullptr, 0, kLongestWaitMs, nullptr) != CURLM_OK) {
        performed = {CURLE_RECV_ERROR, false};
        break;
      }
    }
  }
  // With the quick-exit option this does not wait for a name lookup still running on libcurl's resolver thread.
  curl_multi_remove_handle(multi, handle);
  return performed;
}

}  // namespace

EnvironmentProxy environmentProxy(std::string_view scheme,
                                  const std::function<std::optional<std::string>(const char*)>& getenv) {
  auto first = [&](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (auto value = getenv(name); value && !value->empty()) return *value;
    return std::string();
  };
  EnvironmentProxy result;
  result.proxy = scheme == "https" ? first({"HTTPS_PROXY", "https_proxy"}) : first({"HTTP_PROXY", "http_proxy"});
  if (result.proxy.empty()) result.proxy = first({"ALL_PROXY", "all_proxy"});
  result.noProxy = first({"NO_PROXY", "no_proxy"});
  return result;
}

Result<HttpOutcome> httpGet(const std::string& url, const HttpHeaders& headers, const HttpClientSettings& settings,
                            const BodyReader& read) {
  initialiseOnce();
  std::unique_ptr<CURL, HandleDeleter> handle(curl_easy_init());
  if (!handle) return Error{"error sending request for url (" + url + ")", ErrorKind::Network};
  CURL* h = handle.get();
  Transfer transfer{h, &read, {}, false, false};

  curl_slist* lines = nullptr;
  for (const auto& header : headers) {
    // "name:" alone would take the header out of the request; "name;" sends it with its empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* longer = curl_slist_append(lines, line.c_str());
    if (!longer) {
      curl_slist_free_all(lines);
      return Error{"error sending request for url (" + url + ")", ErrorKind::Network};
    }
    lines = longer;
  }
  std::unique_ptr<curl_slist, ListDeleter> list(lines);

  // Every option is a rule of the request (which protocols, which certificates, which proxy, how long): one that
  // this libcurl refuses fails the request rather than leaving the rule out.
  const char* refused = nullptr;
  auto set = [h, &refused](CURLoption option, auto value) {
    if (curl_easy_setopt(h, option, value) == CURLE_OK || refused) return;
    const curl_easyoption* known = curl_easy_option_by_id(option);
    refused = known ? known->name : "an option";
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  // A cancelled transfer leaves a name lookup that still hangs to finish on its own thread rather than wait for it;
  // an older libcurl without it only waits longer on closing, so its refusal is no reason to refuse the request.
  curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
  // Only the web's own protocols; a request that began over TLS never goes on in plain text after a redirect.
  const bool secure = equalsIgnoringAsciiCase(std::string_view(url).substr(0, 6), "https:");
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  set(CURLOPT_SSL_VERIFYPEER, settings.acceptInvalidCerts ? 0L : 1L);
  set(CURLOPT_SSL_VERIFYHOST, settings.acceptInvalidHostnames ? 0L : 2L);
  if (!settings.extraCaFile.empty()) set(CURLOPT_CAINFO, settings.extraCaFile.c_str());
  if (settings.timeout) set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout->count()));
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  set(CURLOPT_USERAGENT, settings.userAgent.c_str());
  set(CURLOPT_HTTPHEADER, list.get());
  // The proxy is always chosen here, so that the same rules hold whatever libcurl would read by itself.
  EnvironmentProxy proxy;
  if (settings.proxy) {
    proxy.proxy = *settings.proxy;
  } else {
    std::string scheme = url.substr(0, url.find(':'));
    proxy = environmentProxy(scheme, [](const char* name) -> std::optional<std::string> {
      const char* value = std::getenv(name);
      return value ? std::optional<std::string>(value) : std::nullopt;
    });
  }
  set(CURLOPT_PROXY, proxy.proxy.c_str());
  if (!proxy.noProxy.empty()) set(CURLOPT_NOPROXY, proxy.noProxy.c_str());
  // A proxy's own "connection established" is not the server's answer.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &transfer);

  if (refused)
    return Error{"error sending request for url (" + url + "): this system's libcurl refuses " + refused,
                 ErrorKind::Network};

  auto [code, cancelled] = perform(h, settings.stop);
  if (cancelled) return Error{"request cancelled for url (" + url + "): the program is closing", ErrorKind::Network};
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped)) {
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &transfer.head.status);
    char* effective = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    transfer.head.url = effective ? effective : url;
    return HttpOutcome{std::move(transfer.head), transfer.stopped, std::nullopt};
  }
  long redirects = 0;
  curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
  // A redirect to a scheme this request may not follow is refused as libcurl checks the new address.
  if (code == CURLE_TOO_MANY_REDIRECTS || (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0))
    return Error{"error following redirect for url (" + url + ")", ErrorKind::Network};
  if (!transfer.headComplete) return Error{"error sending request for url (" + url + ")", ErrorKind::Network};
  HttpOutcome broken{std::move(transfer.head), false, "error reading a response body from url (" + url + ")"};
  if (broken.answer.url.empty()) broken.answer.url = url;
  return broken;
}

}  // namespace palumeno::updater
