#include "platform/engine/host_world_report.hpp"

#include <string>

#include "support/json_depth.hpp"

namespace palumeno::platform::engine {

std::optional<nlohmann::json> readHostWorldReport(const nlohmann::json& bindingCalled) {
  if (!bindingCalled.is_object()) return std::nullopt;
  auto payload = bindingCalled.find("payload");
  if (payload == bindingCalled.end() || !payload->is_string()) return std::nullopt;
  const auto& text = payload->get_ref<const std::string&>();
  if (text.size() > kMaxHostWorldReportBytes || !jsonDepthWithin(text, kMaxHostWorldReportDepth)) return std::nullopt;
  auto report = nlohmann::json::parse(text, nullptr, false);
  if (!report.is_object()) return std::nullopt;
  return report;
}

}  // namespace palumeno::platform::engine
