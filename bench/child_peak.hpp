#pragma once
// One job run in a fresh child process, for its wall time, its own figures and how far it raised the child's
// peak resident set.
#include <functional>
#include <optional>
#include <string>

#include "tally.hpp"

namespace palumeno::bench {

struct ChildRun {
  // "ms", the job's wall time (fork and exit excluded); "memory peak growth", the child's peak resident set
  // after the job less its resident set before it, in MiB; and whatever the job added.
  Figures figures;
  std::optional<std::string> failure;  // what the job answered, or how the child ended, when it failed
};

// `job` answers nothing when it succeeded, or why it failed. Call it only while no other thread of this
// process holds a lock the job needs: the child has none of the other threads.
ChildRun runInChild(const std::function<std::optional<std::string>(Figures& figures)>& job);

}  // namespace palumeno::bench
