#pragma once
// The figures of the runs that counted, by kind of run; failed runs are only counted as failures.
// Safe from any thread, so that a stuck round can still have the summary printed.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace palumeno::bench {

// Milliseconds since the run's start, or MiB for names that begin with "memory ".
using Figures = std::map<std::string, double>;

class Tally {
 public:
  void counted(const std::string& kind, Figures figures);
  void failed(const std::string& kind);

  int countedRuns(const std::string& kind) const;
  int failedRuns(const std::string& kind) const;
  // The median of a figure over the runs of a kind that counted; nothing when none did.
  std::optional<double> median(const std::string& kind, const std::string& figure) const;
  // Every figure name that the counted runs of a kind hold.
  std::vector<std::string> figureNames(const std::string& kind) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::vector<Figures>> runs_;
  std::map<std::string, int> failures_;
};

}  // namespace palumeno::bench
