#include "services/process/exit_status.hpp"

namespace palumeno::process {

int reportedExitStatus(int code) {
  // Two's complement bits, as the system takes them from the int it is handed.
  const int kept = static_cast<int>(static_cast<unsigned>(code) & 0xFFu);
  return code != 0 && kept == 0 ? 1 : kept;
}

}  // namespace palumeno::process
