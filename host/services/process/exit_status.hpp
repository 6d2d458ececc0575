#pragma once
// The status the program ends with, as the system that runs it will report it.

namespace palumeno::process {

// A system that keeps only the low 8 bits of a status would report 256 or -512 as 0, a failure taken for
// success: every code whose low 8 bits are 0, other than 0 itself, ends with 1; any other code keeps its low 8
// bits, as the system would keep them (-1 ends with 255).
int reportedExitStatus(int code);

}  // namespace palumeno::process
