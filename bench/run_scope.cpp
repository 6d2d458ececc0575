/*
 * Ties callbacks on the event loop to one run: each goes through guarded(), whose weak reference
 * to alive_ expires with the scope, so a late one does nothing. Time-outs end in fail().
 */
#include "run_scope.hpp"

namespace palumeno::bench {

using namespace std::chrono_literals;

RunScope::RunScope(platform::EventLoop& loop, std::chrono::milliseconds limit, std::function<std::string()> missing)
    : loop_(loop) {
  later(limit, [this, limit, missing = std::move(missing)] {
    fail("time-out after " + std::to_string(limit.count() / 1000) + " s, still waiting for " + missing());
  });
}

void RunScope::later(std::chrono::milliseconds delay, std::function<void()> task) {
  loop_.postDelayed(delay, guarded(std::move(task)));
}

void RunScope::poll(Evaluator evaluate, std::string script, std::function<void(const nlohmann::json&)> found) {
  evaluate(script, guarded([this, evaluate, script, found](std::optional<nlohmann::json> value) {
             if (value && !value->is_null()) return found(*value);
             // No answer and JSON null both mean "not yet"; asking again only after an answer
             // keeps one poll's evaluations from overlapping.
             later(10ms, [this, evaluate, script, found] { poll(evaluate, script, found); });
           }));
}

void RunScope::fail(const std::string& reason) {
  if (!failure_) failure_ = reason;
  loop_.quit(1);
}

}  // namespace palumeno::bench
