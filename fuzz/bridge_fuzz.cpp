// The bridge's readers of what a page sends, fed whatever the fuzzer makes: the first byte chooses the reader,
// the rest is its input. Requests are written as text (see fuzz_input.hpp). A reader may refuse; it must never
// crash, hang, throw or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.hpp"
#include "bridge/event_name.hpp"
#include "bridge/ipc_scheme.hpp"
#include "bridge/origin.hpp"
#include "bridge/request_parsing.hpp"
#include "fuzz_input.hpp"

using namespace palumeno;
using namespace palumeno::bridge;

namespace {

class NoPage final : public PageLink {
 public:
  void runScript(const std::string&, const std::string&) override {}
};

const std::vector<std::string> kPrivateSchemes{"app", "ipc"};
const Url kAppUrl = *parseUrl("http://app.localhost/");

// One bridge for the whole run: it owns worker threads, and without plugins every call it takes is answered
// on the calling thread.
Bridge& bridge() {
  static const PermissionTable table{{}, {}, {}, {}, false};
  static NoPage page;
  static Bridge instance(BridgeSettings{"key", kAppUrl, kPrivateSchemes, &table}, page);
  return instance;
}

// Every argument shape a command asks for, under every key of the object (the first few).
template <typename... T>
void decodeAll(const Call& call, const Json& args) {
  if (!args.is_object()) {
    (void)call.arg<std::uint32_t>("rid");
    return;
  }
  int keys = 0;
  for (const auto& [name, value] : args.items()) {
    if (++keys > 8) break;
    ((void)call.arg<T>(name), ...);
    (void)channelReference(value);
    (void)targetLabel(value);
  }
}

void decodeArguments(std::string_view in) {
  auto request = std::make_shared<InvokeRequest>();
  Json args = Json::parse(in, nullptr, false);
  if (args.is_discarded()) return;
  request->body = std::move(args);
  Call call(request, "fuzz", CallSite{"main", "main", "frame"}, bridge(), [](Answer) {});
  decodeAll<std::uint8_t, std::uint32_t, std::int32_t, std::uint64_t, std::int64_t, bool, double, std::string,
            std::vector<std::string>, std::map<std::string, std::string>, Json>(call, std::get<Json>(request->body));
}

const std::function<void(std::string_view)> kReaders[] = {
    [](std::string_view in) { (void)parseProtocolRequest(fuzz::httpRequest(in)); },
    [](std::string_view in) {
      // The posting document's URL on the first line, the text after it.
      auto [source, text] = fuzz::cut(in, '\n');
      (void)parsePostedMessage(text, source);
    },
    [](std::string_view in) { (void)checkEventName(in); },
    [](std::string_view in) {
      auto [caller, app] = fuzz::cut(in, '\n');
      auto callerUrl = parseUrl(caller);
      if (!callerUrl) return;
      (void)classifyOrigin(*callerUrl, kAppUrl, kPrivateSchemes);
      if (auto appUrl = parseUrl(app)) (void)classifyOrigin(*callerUrl, *appUrl, kPrivateSchemes);
    },
    decodeArguments,
    [](std::string_view in) {
      // The method of a request on the first line; what follows is an answer's payload and a parse failure text.
      auto [method, payload] = fuzz::cut(in, '\n');
      (void)immediateIpcResponse(HttpRequest{.method = std::string(method)});
      (void)parseFailureResponse(std::string(payload));
      for (auto kind : {Answer::Kind::Json, Answer::Kind::Raw, Answer::Kind::Error}) {
        Answer answer{kind, std::string(payload)};
        (void)answerResponse(answer);
        (void)scriptValue(answer);
        (void)scriptValue(answer, true);
      }
      (void)answerResponse(Answer::error(std::string(payload)));
    },
    [](std::string_view in) { (void)parseU32(in); },
    [](std::string_view in) {
      // Both transports end to end: the parse, the key and origin checks, and the answer back to the page.
      bridge().onProtocolRequest(fuzz::httpRequest(in), "frame", [](HttpResponse) {});
      auto [source, text] = fuzz::cut(in, '\n');
      bridge().onPageMessage(std::string(text), std::string(source), "frame");
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return palumeno::fuzz::runChosenReader(kReaders, data, size);
}
