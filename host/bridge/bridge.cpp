#include "bridge/bridge.hpp"

#include "bridge/size_limits.hpp"

#include <exception>
#include <iostream>

#include "bridge/command_name.hpp"
#include "bridge/ipc_scheme.hpp"
#include "bridge/permissions.hpp"
#include "bridge/request_parsing.hpp"

namespace palumeno::bridge {

const Json& Call::args() const {
  static const Json none = Json::object();
  const auto* json = std::get_if<Json>(&request_->body);
  return json ? *json : none;
}

Error Call::argumentError(const std::string& name, const std::string& reason) const {
  return Error{"invalid args `" + name + "` for command `" + command_ + "`: " + reason, ErrorKind::Argument};
}

void Call::reply(Answer answer) const { reply_(std::move(answer)); }

Bridge::Bridge(BridgeSettings settings, PageLink& page) : settings_(std::move(settings)), page_(page), events_(page) {}

Bridge::~Bridge() = default;

Result<Unit> Bridge::addPlugin(const std::string& name, CommandSet commands) {
  std::lock_guard lock(pluginsMutex_);
  if (!plugins_.try_emplace(name, std::make_shared<const CommandSet>(std::move(commands))).second)
    return Error{"the plugin " + name + " is registered twice; the first one stays"};
  return Unit{};
}

Result<Unit> Bridge::addGroup(const CommandGroup& group, CommandSet handlers) {
  std::string plugin(group.plugin);
  std::size_t answered = 0;
  for (const CommandDeclaration& declared : group.commands) {
    auto handler = handlers.find(declared.name);
    bool wanted = declared.grant != CommandGrant::Nobody;
    if (wanted && handler == handlers.end())
      return Error{"the plugin " + plugin + " has no handler for its command " + std::string(declared.name)};
    if (!wanted && handler != handlers.end())
      return Error{"the plugin " + plugin + " handles " + std::string(declared.name) + ", which nobody may call"};
    if (!wanted) continue;
    handler->second.runs = declared.runs;
    ++answered;
  }
  if (answered != handlers.size()) return Error{"the plugin " + plugin + " handles commands it does not declare"};
  return addPlugin(plugin, std::move(handlers));
}

std::vector<std::string> Bridge::commandNames() {
  std::lock_guard lock(pluginsMutex_);
  std::vector<std::string> names;
  for (const auto& [plugin, commands] : plugins_)
    for (const auto& [command, handler] : *commands) names.push_back(CommandName{plugin, command}.full());
  return names;
}

std::unique_ptr<Channel> Bridge::channel(const Call& call, std::uint32_t id) {
  return std::make_unique<Channel>(id, call.site().frameId, page_, payloads_);
}

void Bridge::onProtocolRequest(const HttpRequest& request, const std::string& frameId,
                               std::function<void(HttpResponse)> respond) {
  if (auto immediate = immediateIpcResponse(request)) return respond(*immediate);
  if (request.bodyTooLarge)
    return respond(parseFailureResponse("the request body is too large (more than " + std::to_string(kMaxIncoming) +
                                        " bytes; at most " + std::to_string(kMaxIncoming) + ")"));
  if (request.body.size() > kMaxIncoming)
    return respond(parseFailureResponse("the request body is too large (" + std::to_string(request.body.size()) +
                                        " bytes; at most " + std::to_string(kMaxIncoming) + ")"));
  auto parsed = parseProtocolRequest(request);
  if (!parsed) return respond(parseFailureResponse(parsed.error()));
  dispatch(std::move(*parsed), frameId, [respond](Answer answer) { respond(answerResponse(answer)); });
}

void Bridge::forgetFrame(const std::string& frameId) {
  events_.forgetFrame(frameId);
  payloads_.forgetFrame(frameId);
}

void Bridge::forgetAllFrames() {
  events_.forgetAll();
  payloads_.forgetAll();
}

void Bridge::onPageMessage(const std::string& text, const std::string& sourceUrl, const std::string& frameId,
                           std::size_t tooLarge) {
  const std::size_t size = std::max(text.size(), tooLarge);
  if (size > kMaxIncoming)
    return page_.runScript(frameId, "console.error(" +
                                        jsonText(Json("the posted message is too large (" + std::to_string(size) +
                                                      " bytes; at most " + std::to_string(kMaxIncoming) + ")")) +
                                        ")");
  auto parsed = parsePostedMessage(text, sourceUrl);
  if (!parsed) return page_.runScript(frameId, "console.error(" + jsonText(Json(parsed.error())) + ")");
  auto request = std::make_shared<const InvokeRequest>(std::move(*parsed));
  dispatch(*request, frameId,
           [this, request, frameId](Answer answer) { answerOverMessages(*request, frameId, answer); });
}

void Bridge::dispatch(InvokeRequest request, const std::string& frameId, std::function<void(Answer)> reply) {
  // A page that does not know the run's key is not one of ours: no answer at all, and no hint.
  if (request.invokeKey != settings_.invokeKey) {
    std::cerr << "a bridge call with a wrong invoke key was refused" << std::endl;
    return;
  }
  CallOrigin origin = classifyOrigin(request.url, settings_.appUrl, settings_.privateSchemes);
  if (mustCheck(request.cmd, !origin.local, settings_.permissions->appManifestExists) &&
      !resolve(*settings_.permissions, request.cmd, settings_.windowLabel, settings_.webviewLabel, origin))
    return reply(Answer::error(refusalText(request.cmd)));

  if (request.cmd == kChannelFetchCommand) return reply(fetchPayload(request, frameId));

  auto named = CommandName::parse(request.cmd);
  if (!named) return reply(Answer::error("Command " + request.cmd + " not found"));
  const std::string_view pluginName = named->plugin, commandName = named->command;
  std::shared_ptr<const CommandSet> plugin;
  {
    std::lock_guard lock(pluginsMutex_);
    if (auto it = plugins_.find(pluginName); it != plugins_.end()) plugin = it->second;
  }
  if (!plugin) return reply(Answer::error("plugin " + std::string(pluginName) + " not found"));
  auto command = plugin->find(commandName);
  if (command == plugin->end()) return reply(Answer::error("Command " + std::string(commandName) + " not found"));

  auto shared = std::make_shared<const InvokeRequest>(std::move(request));
  CallSite site{settings_.windowLabel, settings_.webviewLabel, frameId};
  auto run = [this, shared, handler = command->second.run, name = std::string(commandName), site, reply]() {
    auto once = std::make_shared<std::once_flag>();
    Call call(shared, name, site, *this,
              [once, reply](Answer answer) { std::call_once(*once, [&] { reply(std::move(answer)); }); });
    // A command that throws fails its own call; it must not take the host down.
    try {
      handler(call);
    } catch (const std::exception& e) {
      call.fail(e.what());
    }
  };
  if (command->second.runs == Command::Runs::AtOnce) return run();
  workers_.submit(std::move(run));
}

Answer Bridge::fetchPayload(const InvokeRequest& request, const std::string& frameId) {
  auto header = findHeader(request.headers, "Bridge-Channel-Id");
  if (!header) return Answer::error("missing channel id header");
  auto payload = payloads_.take(std::string(*header), frameId);
  if (!payload) return Answer::error("data not found");
  return *payload;
}

void Bridge::answerOverMessages(const InvokeRequest& request, const std::string& frameId, const Answer& answer) {
  if (!answer.ok()) return page_.runScript(frameId, runCallbackScript(request.error, answer.payload));
  bool structured = answer.kind == Answer::Kind::Raw ||
                    (!answer.payload.empty() && (answer.payload.front() == '{' || answer.payload.front() == '['));
  // Big or structured answers go through a one-shot channel, unless the page cannot fetch them.
  if (structured && !request.customProtocolBlocked && request.cmd != kChannelFetchCommand)
    return Channel(request.callback, frameId, page_, payloads_, true).send(answer);
  page_.runScript(frameId, runCallbackScript(request.callback, scriptValue(answer, true)));
}

}  // namespace palumeno::bridge
