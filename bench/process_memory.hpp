#pragma once
// Memory figures from /proc, in KiB.
#include <optional>
#include <sys/types.h>

namespace palumeno::bench {

// The summed proportional set size of a process and all its descendants; nothing when the root is gone.
std::optional<long> treePssKb(pid_t root);
// This process's resident set.
std::optional<long> ownRssKb();

}  // namespace palumeno::bench
