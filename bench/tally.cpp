/*
 * Collects each run's figures or failure under its kind and derives medians on demand. One mutex
 * covers both maps, and the readers return values rather than references, so nothing they hand out
 * depends on the lock afterwards.
 */
#include "tally.hpp"

#include <algorithm>
#include <set>

namespace palumeno::bench {

void Tally::counted(const std::string& kind, Figures figures) {
  std::lock_guard lock(mutex_);
  runs_[kind].push_back(std::move(figures));
}

void Tally::failed(const std::string& kind) {
  std::lock_guard lock(mutex_);
  ++failures_[kind];
}

int Tally::countedRuns(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  auto it = runs_.find(kind);
  return it == runs_.end() ? 0 : static_cast<int>(it->second.size());
}

int Tally::failedRuns(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(kind);
  return it == failures_.end() ? 0 : it->second;
}

std::optional<double> Tally::median(const std::string& kind, const std::string& figure) const {
  std::lock_guard lock(mutex_);
  std::vector<double> values;
  // Runs without this figure are skipped, so a median may rest on fewer runs than countedRuns()
  // gives.
  if (auto it = runs_.find(kind); it != runs_.end())
    for (const auto& run : it->second)
      if (auto value = run.find(figure); value != run.end()) values.push_back(value->second);
  if (values.empty()) return std::nullopt;
  std::ranges::sort(values);
  std::size_t middle = values.size() / 2;
  // Sorted 3, 5, 9 gives 5; sorted 3, 5, 9, 11 has middle 2 and gives (5 + 9) / 2 = 7.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<std::string> Tally::figureNames(const std::string& kind) const {
  std::lock_guard lock(mutex_);
  // The set merges names repeated across runs and leaves them sorted.
  std::set<std::string> names;
  if (auto it = runs_.find(kind); it != runs_.end())
    for (const auto& run : it->second)
      for (const auto& [name, value] : run) names.insert(name);
  return {names.begin(), names.end()};
}

}  // namespace palumeno::bench
