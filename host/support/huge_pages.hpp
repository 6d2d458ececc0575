#pragma once
// Asking the system to back a large buffer with huge pages.
#include <cstddef>

namespace palumeno {

// For a buffer about to be filled from end to end: each first touch of a 4 KiB page is a page fault, some
// 50,000 of them for 200 MiB, and faults are dear on virtual machines. Only the whole 2 MiB stretches inside the
// buffer are concerned; a hint that the system may ignore, and does on systems without huge pages.
void preferHugePages(void* data, std::size_t size);

}  // namespace palumeno
