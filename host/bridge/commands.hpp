#pragma once
// What a command gets and how it answers, and where it runs.
#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>
#include <memory>
#include <string>

#include "bridge/invoke.hpp"
#include "config/command_group.hpp"
#include "support/result.hpp"

namespace palumeno::bridge {

class Bridge;

struct CallSite {
  std::string windowLabel;
  std::string webviewLabel;
  std::string frameId;
};

class Call {
 public:
  Call(std::shared_ptr<const InvokeRequest> request, std::string command, CallSite site, Bridge& bridge,
       std::function<void(Answer)> reply)
      : request_(std::move(request)),
        command_(std::move(command)),
        site_(std::move(site)),
        bridge_(bridge),
        reply_(std::move(reply)) {}

  const InvokeRequest& request() const { return *request_; }
  // The command's own name, without the plugin part.
  const std::string& command() const { return command_; }
  const CallSite& site() const { return site_; }
  Bridge& bridge() const { return bridge_; }
  const Json& args() const;

  // A required argument of type T, or the argument error the page gets back.
  template <typename T>
  Result<T> arg(const std::string& name) const {
    const Json& all = args();
    if (!all.is_object() || !all.contains(name) || all[name].is_null())
      return argumentError(name, "command " + command_ + " missing required key " + name);
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) return integer<T>(name, all[name]);
    try {
      return all[name].get<T>();
    } catch (const Json::exception& e) {
      return argumentError(name, e.what());
    }
  }
  Error argumentError(const std::string& name, const std::string& reason) const;

  // Integers are taken only as whole numbers within the type's range: -1, 1.7 and 2^40 are not ids.
  template <typename T>
  Result<T> integer(const std::string& name, const Json& value) const {
    bool fits =
        (value.is_number_unsigned() && std::in_range<T>(value.get<std::uint64_t>())) ||
        (value.is_number_integer() && !value.is_number_unsigned() && std::in_range<T>(value.get<std::int64_t>()));
    if (!fits)
      return argumentError(name, "expected an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                                     std::to_string(std::numeric_limits<T>::max()));
    return value.is_number_unsigned() ? static_cast<T>(value.get<std::uint64_t>())
                                      : static_cast<T>(value.get<std::int64_t>());
  }

  // Answers the page; the first answer counts.
  void reply(Answer answer) const;
  void ok(const Json& value = nullptr) const { reply(Answer::json(value)); }
  void fail(const std::string& text) const { reply(Answer::error(text)); }

 private:
  std::shared_ptr<const InvokeRequest> request_;
  std::string command_;
  CallSite site_;
  Bridge& bridge_;
  std::function<void(Answer)> reply_;
};

// Where a command runs is declared with its group (config/command_group.hpp); a command made outside any
// group (a test's) says so itself.
struct Command {
  using Runs = CommandRuns;

  template <typename F>
  requires std::invocable<F&, const Call&> Command(F handler, Runs where = Runs::OnWorker)
      : run(std::move(handler)), runs(where) {}

  std::function<void(const Call&)> run;
  Runs runs;
};
using CommandSet = std::map<std::string, Command, std::less<>>;

}  // namespace palumeno::bridge
