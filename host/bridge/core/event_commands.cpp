/*
 * Handlers that let pages listen for events, emit them and close resources by id. Each handler
 * reads and checks its arguments first, answers with the first fault it finds, and only then
 * touches the bridge's event registry or resource table. Nothing is kept here: listeners live in
 * the registry, tied to the calling frame.
 */
#include "bridge/core/core_commands.hpp"
#include "bridge/event_name.hpp"
#include "bridge/size_limits.hpp"

namespace palumeno::bridge {
namespace {

// The event name argument, checked against the naming rule.
Result<std::string> eventName(const Call& call) {
  // A missing or wrongly typed name fails here with the argument error; a string that breaks the
  // naming rule fails in the next check with that rule's own text.
  auto name = call.arg<std::string>("event");
  if (!name) return name;
  if (auto valid = checkEventName(*name); !valid) return valid.failure();
  return name;
}

// The payload to deliver, small enough to be pasted into every listening frame's script.
Result<Json> eventPayload(const Call& call) {
  // A payload left out is delivered as null rather than refused.
  Json payload = call.args().is_object() ? call.args().value("payload", Json()) : Json();
  // The limit applies to the serialized text, since that is what ends up in the script; a payload
  // of exactly kMaxEventPayload bytes still passes.
  std::size_t size = jsonText(payload).size();
  if (size > kMaxEventPayload)
    return Error{"the event payload is too large (" + std::to_string(size) + " bytes; at most " +
                 std::to_string(kMaxEventPayload) + ")"};
  return payload;
}

// Whom a listener listens to: every window and web view ({kind: "Any"}, also when left out) or the one with
// a label ({kind: "AnyLabel", label}).
Result<Json> listenTarget(const Call& call) {
  // Callers run eventName first: its success proves that the arguments are an object, which the
  // lookups below rely on.
  const Json& args = call.args();
  if (!args.contains("target")) return Json{{"kind", "Any"}};
  const Json& target = args["target"];
  // A target that is present but not an object, null included, gets a null kind and is refused
  // below; only leaving the key out means "Any".
  const Json kind = target.is_object() ? target.value("kind", Json()) : Json();
  if (kind == "Any" || (kind == "AnyLabel" && target.contains("label") && target["label"].is_string())) return target;
  return call.argumentError("target", R"(expected {kind: "Any"} or {kind: "AnyLabel", label: <string>})");
}

}  // namespace

CommandSet eventCommands() {
  return {
      {"listen",
       [](const Call& call) {
         auto event = eventName(call);
         auto handler = call.arg<std::uint32_t>("handler");
         if (!event) return call.fail(event.error());
         if (!handler) return call.fail(handler.error());
         auto target = listenTarget(call);
         if (!target) return call.fail(target.error());
         // The frame id goes in with the listener, so that forgetting the frame can drop it; the
         // returned id is what the page later passes to unlisten as eventId.
         auto id = call.bridge().events().listen(*event, *target, *handler, call.site().frameId);
         if (!id) return call.fail(id.error());
         call.ok(*id);
       }},
      {"unlisten",
       [](const Call& call) {
         auto event = eventName(call);
         auto id = call.arg<std::uint32_t>("eventId");
         if (!event) return call.fail(event.error());
         if (!id) return call.fail(id.error());
         call.bridge().events().unlisten(*event, *id, call.site().frameId);
         call.ok();
       }},
      {"emit",
       [](const Call& call) {
         auto event = eventName(call);
         if (!event) return call.fail(event.error());
         auto payload = eventPayload(call);
         if (!payload) return call.fail(payload.error());
         call.bridge().events().emit(*event, *payload);
         call.ok();
       }},
      {"emit_to",
       [](const Call& call) {
         auto event = eventName(call);
         if (!event) return call.fail(event.error());
         // Unlike in listen, the target is required here, and null counts as missing; targetLabel
         // then reduces whatever JSON was given to the label that emitTo needs.
         auto target = call.arg<Json>("target");
         if (!target) return call.fail(target.error());
         auto payload = eventPayload(call);
         if (!payload) return call.fail(payload.error());
         call.bridge().events().emitTo(targetLabel(*target), *event, *payload);
         call.ok();
       }},
  };
}

CommandSet resourcesCommands() {
  return {{"close", [](const Call& call) {
             auto rid = call.arg<ResourceId>("rid");
             if (!rid) return call.fail(rid.error());
             auto closed = call.bridge().resources().close(*rid);
             closed ? call.ok() : call.fail(closed.error());
           }}};
}

}  // namespace palumeno::bridge
