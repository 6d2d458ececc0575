#include "services/updater/updater_commands.hpp"

#include "bridge/bridge.hpp"
#include "support/http_field.hpp"

namespace palumeno::updater {
namespace {

using Json = nlohmann::json;

// [[name, value], ...] as the page sends it.
Result<HttpHeaders> headerPairs(const bridge::Call& call, const Json& value) {
  auto wrong = [&] { return call.argumentError("headers", "expected a sequence of [name, value] string pairs"); };
  if (!value.is_array()) return wrong();
  HttpHeaders pairs;
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return wrong();
    pairs.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return checkedRequestHeaders(pairs, RepeatedHeader::Replace);
}

}  // namespace

Result<CheckOptions> checkOptions(const bridge::Call& call) {
  const Json& args = call.args();
  auto present = [&](const char* name) -> const Json* {
    if (!args.is_object()) return nullptr;
    auto it = args.find(name);
    return it == args.end() || it->is_null() ? nullptr : &*it;
  };
  CheckOptions options;
  if (const Json* headers = present("headers")) {
    auto checked = headerPairs(call, *headers);
    if (!checked) return Error{checked.error()};
    options.headers = std::move(*checked);
  }
  if (const Json* timeout = present("timeout")) {
    if (!timeout->is_number_unsigned()) return call.argumentError("timeout", "expected an unsigned number of milliseconds");
    options.timeout = std::chrono::milliseconds(std::min<std::uint64_t>(timeout->get<std::uint64_t>(), INT32_MAX));
  }
  if (const Json* proxy = present("proxy")) {
    if (!proxy->is_string()) return call.argumentError("proxy", "expected a string");
    auto url = parseAbsoluteUrl(proxy->get<std::string>());
    if (!url) return Error{url.error()};
    options.proxy = url->href();
  }
  if (const Json* target = present("target")) {
    if (!target->is_string()) return call.argumentError("target", "expected a string");
    options.target = target->get<std::string>();
  }
  if (const Json* allow = present("allowDowngrades")) {
    if (!allow->is_boolean()) return call.argumentError("allowDowngrades", "expected a boolean");
    options.allowDowngrades = allow->get<bool>();
  }
  return options;
}

bridge::CommandSet updaterCommands(std::shared_ptr<const UpdaterState> state) {
  bridge::CommandSet commands;
  // Waits on the network: runs on a worker, never on the window's thread.
  commands.insert_or_assign("check", [state](const bridge::Call& call) {
    auto options = checkOptions(call);
    if (!options) return call.fail(options.error());
    if (!state->settings) return call.fail("the update service has no settings");
    auto found = checkForUpdate(*state->settings, state->build, *options, state->client);
    if (!found) return call.fail(found.error());
    if (!*found) return call.ok(nullptr);
    auto pending = std::make_shared<PendingUpdate>(std::move(**found));
    bridge::ResourceId rid = call.bridge().resources().add(pending);
    call.ok(updateOffer(pending->update, rid));
  });
  return commands;
}

}  // namespace palumeno::updater
