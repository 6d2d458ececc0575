#include "platform/windows/shell_launch.hpp"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "platform/windows/os_error.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_command_line.hpp"
#include "platform/windows/installer_command_line.hpp"

namespace palumeno::platform::windowsos {
namespace {

std::wstring lowerExtension(const std::wstring& file) {
  std::wstring extension = std::filesystem::path(file).extension().native();
  std::ranges::transform(extension, extension.begin(), [](wchar_t c) { return std::towlower(c); });
  return extension;
}

std::optional<std::wstring> environmentVariable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  if (length == 0 || length >= size) return std::nullopt;
  value.resize(length);
  return value;
}

// The program's file: as given when it names a place, else the first match in PATH's folders.
Result<std::wstring> programFile(const std::string& program) {
  std::wstring name = toWide(program);
  if (name.empty() || name.find(L'\0') != std::wstring::npos) return osError(ERROR_INVALID_NAME);
  if (name.find_first_of(L"/\\") != std::wstring::npos) return name;
  auto path = environmentVariable(L"PATH");
  if (!path) return osError(ERROR_FILE_NOT_FOUND);
  DWORD size = MAX_PATH;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::wstring found(size, L'\0');
    DWORD length = SearchPathW(path->c_str(), name.c_str(), L".exe", size, found.data(), nullptr);
    if (length == 0) return osError(GetLastError());
    if (length < size) {
      found.resize(length);
      return found;
    }
    size = length;
  }
  return osError(ERROR_FILE_NOT_FOUND);
}

}  // namespace

Result<Unit> shellOpen(const std::string& address) {
  // The system would read the address only up to a NUL and open what stands before it.
  if (address.find('\0') != std::string::npos) return osError(ERROR_INVALID_PARAMETER);
  std::wstring file = toWide(address);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error box of the shell's own: the page is told instead. Not asynchronous: the worker that asks may be
  // gone before a background launch would have finished with the record.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return osError(GetLastError());
  return Unit{};
}

Result<Unit> startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  auto file = programFile(program);
  if (!file) return file.failure();
  // A NUL would end the command line there, and every argument after it would be lost.
  for (const auto& argument : arguments)
    if (argument.find('\0') != std::string::npos) return osError(ERROR_INVALID_PARAMETER);
  auto extension = lowerExtension(*file);
  if (extension == L".bat" || extension == L".cmd") return osError(ERROR_BAD_EXE_FORMAT);
  std::wstring commandLine = toWide(windowsCommandLine(program, arguments));
  if (commandLine.size() >= 32767) return osError(ERROR_FILENAME_EXCED_RANGE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // No handle of this program goes along, and the new one outlives it in a process group of its own.
  if (!CreateProcessW(file->c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_PROCESS_GROUP | CREATE_DEFAULT_ERROR_MODE | DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process))
    return osError(GetLastError());
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return Unit{};
}

Result<Unit> handOverInstaller(const platform::System::InstallerLaunch& launch) {
  const std::wstring& installer = launch.installer.native();
  const std::string installerPath = toUtf8(installer);
  const std::wstring extension = lowerExtension(installer);
  InstallerCommand command;
  if (extension == L".exe") {
    command = nsisInstallerCommand(installerPath, launch.installMode, launch.arguments, launch.installerArguments);
  } else if (extension == L".msi") {
    auto root = environmentVariable(L"SYSTEMROOT");
    std::optional<std::string> systemRoot = root ? toUtf8Strict(*root) : std::nullopt;
    command = msiInstallerCommand(installerPath, launch.installMode, launch.arguments, launch.installerArguments,
                                  systemRoot ? std::optional<std::string_view>(*systemRoot) : std::nullopt);
  } else {
    return Error{"the installer " + installerPath + " is neither an NSIS installer nor an MSI", ErrorKind::Argument};
  }
  std::wstring file = toWide(command.file);
  std::wstring parameters = toWide(command.parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // Finished before this program ends, which it does right after.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOW;
  if (!ShellExecuteExW(&info)) return osError(GetLastError());
  return Unit{};
}

}  // namespace palumeno::platform::windowsos
