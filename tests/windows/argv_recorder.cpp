// A stand-in for a program the host starts (itself again, an installer, msiexec, a link handler): it writes
// what it was given to the file named by PALUMENO_RECORD_TO and ends. The record holds the raw command line,
// then the arguments as the C runtime split them, then as the system's splitter does, each list counted, every
// item ended by a NUL.
#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <string>

#include "platform/windows/wide_text.hpp"

using palumeno::platform::windowsos::toUtf8;

int wmain(int argc, wchar_t** argv) {
  wchar_t target[4096];
  DWORD length = GetEnvironmentVariableW(L"PALUMENO_RECORD_TO", target, 4096);
  if (length == 0 || length >= 4096) return 2;
  std::string record = toUtf8(GetCommandLineW());
  record += '\0';
  record += std::to_string(argc) + '\0';
  for (int i = 0; i < argc; ++i) record += toUtf8(argv[i]) + '\0';
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  record += std::to_string(count) + '\0';
  for (int i = 0; split && i < count; ++i) record += toUtf8(split[i]) + '\0';
  LocalFree(split);
  // Written aside and moved into place, so that a reader never sees half of it.
  std::wstring part = std::wstring(target) + L".part";
  {
    std::ofstream out(part.c_str(), std::ios::binary);
    out << record;
    if (!out) return 3;
  }
  return MoveFileExW(part.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
