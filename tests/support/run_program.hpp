#pragma once
// Runs another program to its end, as the tests and benchmarks use command-line peers.
#include <string>
#include <vector>

namespace palumeno::testing {

// Runs `program` (looked up in PATH) with its arguments as they are (no shell), stdin and stdout on /dev/null,
// stderr shared; its exit status, or -1 when it could not start or did not exit.
int runProgram(const std::string& program, std::vector<std::string> arguments);

}  // namespace palumeno::testing
