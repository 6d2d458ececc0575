/*
 * Offers the updater to the page as four commands. A check stores the update it finds in the
 * resource table and answers with its id; a download takes that id and stores the verified bytes
 * under a second one; an install takes both. The combined command downloads and installs in one go
 * without storing the bytes. The helpers read arguments into a value or an error, and the handlers
 * turn errors into the call's answer. An install that succeeds ends the program instead of
 * answering.
 */
#include "services/updater/updater_commands.hpp"

#include "bridge/bridge.hpp"
#include "bridge/channels.hpp"
#include "services/updater/update_download.hpp"
#include "services/updater/update_install.hpp"
#include "support/http_field.hpp"

namespace palumeno::updater {
namespace {

using Json = nlohmann::json;

// [[name, value], ...] as the page sends it.
Result<HttpHeaders> headerPairs(const bridge::Call& call, const Json& value, RepeatedHeader repeated) {
  // One message for every wrong shape, whether the list itself, a pair's length or a member's
  // type.
  auto wrong = [&] { return call.argumentError("headers", "expected a sequence of [name, value] string pairs"); };
  if (!value.is_array()) return wrong();
  HttpHeaders pairs;
  for (const auto& pair : value) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) return wrong();
    pairs.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
  }
  return checkedRequestHeaders(pairs, repeated);
}

// The member when present and not null.
const Json* present(const Json& args, const char* name) {
  // The arguments need not be an object; then every member counts as absent. The pointer leads
  // into the arguments and is good only as long as they are.
  if (!args.is_object()) return nullptr;
  auto it = args.find(name);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

Result<std::optional<std::chrono::milliseconds>> timeoutArgument(const bridge::Call& call) {
  const Json* timeout = present(call.args(), "timeout");
  if (!timeout) return std::optional<std::chrono::milliseconds>();
  // Negative numbers and fractions are refused here; zero is let through.
  if (!timeout->is_number_unsigned())
    return call.argumentError("timeout", "expected an unsigned number of milliseconds");
  // Larger values are cut rather than refused: 3000000000 becomes 2147483647 milliseconds, a
  // little under 25 days.
  return std::optional(std::chrono::milliseconds(std::min<std::uint64_t>(timeout->get<std::uint64_t>(), INT32_MAX)));
}

Result<std::optional<HttpHeaders>> headersArgument(const bridge::Call& call, RepeatedHeader repeated) {
  const Json* headers = present(call.args(), "headers");
  // Absent is kept apart from an empty list, because a download falls back to the check's headers
  // only when none were given.
  if (!headers) return std::optional<HttpHeaders>();
  auto checked = headerPairs(call, *headers, repeated);
  if (!checked) return checked.failure();
  return std::optional(std::move(*checked));
}

Result<DownloadOptions> downloadOptions(const bridge::Call& call) {
  auto headers = headersArgument(call, RepeatedHeader::Keep);
  if (!headers) return headers.failure();
  auto timeout = timeoutArgument(call);
  if (!timeout) return timeout.failure();
  return DownloadOptions{std::move(*headers), *timeout};
}

// Hands the verified installer over and ends the program; the call is answered only when that fails.
void installAndExit(const bridge::Call& call, const UpdaterState& state, const FoundUpdate& update,
                    std::span<const std::uint8_t> installer) {
  // Tested before anything is written to disk. The settings are not tested here, so callers must
  // have made sure they are set.
  if (!state.system || !state.exitProgram) return call.fail("installing updates is not available in this program");
  auto prepared = prepareInstall(update, installer, *state.settings, {*state.system, state.appName});
  if (!prepared) return call.fail(prepared.error());
  // Done only after the hand-over succeeded, so a failed install leaves the page its resources.
  // The update and the bytes must be kept alive by the caller, not by the table alone.
  call.bridge().resources().clear();
  state.exitProgram(0);
}

// The download shared by download and download_and_install: arguments, the pending update, the stream, the check.
Result<std::pair<std::shared_ptr<PendingUpdate>, std::vector<std::uint8_t>>> downloadFor(const bridge::Call& call,
                                                                                         const UpdaterState& state) {
  // All arguments are read before the update is looked up and before any request goes out, so a
  // malformed call costs no download.
  auto rid = call.arg<bridge::ResourceId>("rid");
  if (!rid) return rid.failure();
  auto channelId = bridge::channelReference(call.args().value("onEvent", Json()));
  if (!channelId) return call.argumentError("onEvent", "expected a channel");
  auto options = downloadOptions(call);
  if (!options) return options.failure();
  // Holding the shared pointer keeps the update alive through the download, even if the page
  // closes the resource meanwhile.
  auto pending = call.bridge().resources().get<PendingUpdate>(*rid);
  if (!pending) return pending.failure();
  if (!state.settings) return Error{"the update service has no settings"};
  auto channel = call.bridge().channel(call, *channelId);
  auto installer = downloadUpdate((*pending)->update, *state.settings, *options, state.client,
                                  [&](const Json& message) { channel->send(bridge::Answer::json(message)); });
  if (!installer) return installer.failure();
  // The update goes back with the bytes because installing needs its version and signature.
  return std::pair(std::move(*pending), std::move(*installer));
}

}  // namespace

Result<CheckOptions> checkOptions(const bridge::Call& call) {
  const Json& args = call.args();
  CheckOptions options;
  // A repeated name replaces the earlier one here, whereas a download keeps both.
  auto headers = headersArgument(call, RepeatedHeader::Replace);
  if (!headers) return headers.failure();
  options.headers = std::move(*headers).value_or(HttpHeaders{});
  auto timeout = timeoutArgument(call);
  if (!timeout) return timeout.failure();
  options.timeout = *timeout;
  if (const Json* proxy = present(args, "proxy")) {
    if (!proxy->is_string()) return call.argumentError("proxy", "expected a string");
    // Parsed now, so a malformed proxy fails as an argument instead of later, during the request.
    auto url = parseAbsoluteUrl(proxy->get<std::string>());
    if (!url) return url.failure();
    options.proxy = url->href();
  }
  if (const Json* target = present(args, "target")) {
    if (!target->is_string()) return call.argumentError("target", "expected a string");
    options.target = target->get<std::string>();
  }
  // When absent, the default of CheckOptions stands.
  if (const Json* allow = present(args, "allowDowngrades")) {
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
    // No update is a success with null, which the page can tell apart from a failed check.
    if (!*found) return call.ok(nullptr);
    // The update moves into the resource first, because the offer needs both its contents and the
    // id the table gives it.
    auto pending = std::make_shared<PendingUpdate>(std::move(**found));
    bridge::ResourceId rid = call.bridge().resources().add(pending);
    call.ok(updateOffer(pending->update, rid));
  });
  // Waits on the network too; several downloads may run at once, each on its own copy of the update.
  commands.insert_or_assign("download", [state](const bridge::Call& call) {
    auto downloaded = downloadFor(call, *state);
    if (!downloaded) return call.fail(downloaded.error());
    // The page gets only an id for the bytes and passes it back as bytesRid to install them.
    call.ok(call.bridge().resources().add(std::make_shared<InstallerBytes>(std::move(downloaded->second))));
  });
  // Needs the ids from an earlier check and download. The bytes were verified before they were
  // stored, so they are not checked again here.
  commands.insert_or_assign("install", [state](const bridge::Call& call) {
    auto updateRid = call.arg<bridge::ResourceId>("updateRid");
    if (!updateRid) return call.fail(updateRid.error());
    auto bytesRid = call.arg<bridge::ResourceId>("bytesRid");
    if (!bytesRid) return call.fail(bytesRid.error());
    auto pending = call.bridge().resources().get<PendingUpdate>(*updateRid);
    if (!pending) return call.fail(pending.error());
    auto bytes = call.bridge().resources().get<InstallerBytes>(*bytesRid);
    if (!bytes) return call.fail(bytes.error());
    if (!state->settings) return call.fail("the update service has no settings");
    // The two local pointers keep the update and the bytes alive while installAndExit empties the
    // table.
    installAndExit(call, *state, (*pending)->update, (*bytes)->bytes);
  });
  commands.insert_or_assign("download_and_install", [state](const bridge::Call& call) {
    auto downloaded = downloadFor(call, *state);
    if (!downloaded) return call.fail(downloaded.error());
    // The downloaded pair lives until the handler returns, so the view of the bytes stays valid
    // through the hand-over.
    installAndExit(call, *state, downloaded->first->update, downloaded->second);
  });
  return commands;
}

}  // namespace palumeno::updater
