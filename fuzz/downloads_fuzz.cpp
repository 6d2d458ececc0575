// What a download's saving reads from others: the desktop's user-dirs.dirs file (from disk) and the name a page
// suggests (through the engine). Neither may crash or throw; a folder found is absolute, and a name made of a
// suggestion is one plain file's name: not empty, no separator or control character, no leading dot, short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/download_folder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (auto folder = palumeno::platform::linuxos::downloadFolderFromUserDirs(input, "/home/till"))
    if (!folder->is_absolute()) std::abort();
  std::string name = palumeno::platform::linuxos::safeFileName(input);
  if (name.empty() || name.size() > 200 || name.front() == '.' || name == "..") std::abort();
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) std::abort();
  if (palumeno::platform::linuxos::numberedName(name, 7).find('/') != std::string::npos) std::abort();
  return 0;
}
