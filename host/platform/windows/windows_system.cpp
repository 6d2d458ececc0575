#include "platform/windows/windows_system.hpp"

#include <windows.h>
// After windows.h.
#include <knownfolders.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/windows/shell_launch.hpp"
#include "platform/windows/os_error.hpp"
#include "platform/windows/wide_text.hpp"

// bcryptprimitives.dll; mingw-w64 10 does not declare it.
extern "C" __declspec(dllimport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size);

namespace palumeno::platform::windowsos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Error lastError() { return osError(GetLastError()); }

// Closes a handle when it goes.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

std::optional<fs::path> knownFolder(REFKNOWNFOLDERID id) {
  wchar_t* path = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<fs::path> folder;
  if (SUCCEEDED(result) && path) folder = fs::path(path);
  CoTaskMemFree(path);
  return folder;
}

// The current user's SID as text (S-1-5-21-...); empty when the token cannot be read.
std::wstring currentUserSid() {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
  Handle token(rawToken);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  std::wstring sid(text);
  LocalFree(text);
  return sid;
}

// A security descriptor whose access list grants the current user alone full access, inherited by what is made
// inside; protected from the parent's entries.
class UserOnlySecurity {
 public:
  UserOnlySecurity() {
    const std::wstring sid = currentUserSid();
    if (sid.empty()) return;
    const std::wstring sddl = L"D:P(A;OICI;GA;;;" + sid + L")";
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  ~UserOnlySecurity() {
    if (descriptor_) LocalFree(descriptor_);
  }
  UserOnlySecurity(const UserOnlySecurity&) = delete;
  UserOnlySecurity& operator=(const UserOnlySecurity&) = delete;
  // Null when none could be made: the caller refuses to go on rather than use the default.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

class FileLock final : public System::FolderLock {
 public:
  explicit FileLock(Handle file) : file_(std::move(file)) {}
  ~FileLock() override {
    OVERLAPPED range{};
    UnlockFileEx(file_.get(), 0, 1, 0, &range);
  }

 private:
  Handle file_;
};

// The one request a caller sends and the one answer it gets.
constexpr char kCallRequest[] = "palumeno: come to the front\n";
constexpr char kCallAnswer[] = "ok\n";
constexpr DWORD kPipeBuffer = 512;

// Waits for an overlapped operation on `handle` until it ends, `stop` is set or `limit` passes; cancels it then.
// The bytes moved, or none.
std::optional<DWORD> finish(HANDLE handle, OVERLAPPED& operation, BOOL started, HANDLE stop, DWORD limit) {
  if (!started) {
    const DWORD code = GetLastError();
    if (code == ERROR_PIPE_CONNECTED) return 0;
    if (code != ERROR_IO_PENDING) return std::nullopt;
    HANDLE events[] = {operation.hEvent, stop};
    const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, limit);
    if (woken != WAIT_OBJECT_0) {
      CancelIoEx(handle, &operation);
      DWORD ignored;
      GetOverlappedResult(handle, &operation, &ignored, TRUE);
      return std::nullopt;
    }
  }
  DWORD moved = 0;
  if (!GetOverlappedResult(handle, &operation, &moved, FALSE)) return std::nullopt;
  return moved;
}

class PipeListener final : public System::CallListener {
 public:
  PipeListener(Handle pipe, Handle stop, std::function<void()> called)
      : pipe_(std::move(pipe)), stop_(std::move(stop)), called_(std::move(called)) {
    thread_ = std::thread([this] { serve(); });
  }
  ~PipeListener() override {
    SetEvent(stop_.get());
    thread_.join();
  }

 private:
  void serve() {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
      OVERLAPPED connect{};
      connect.hEvent = event.get();
      ResetEvent(event.get());
      const BOOL connected = ConnectNamedPipe(pipe_.get(), &connect);
      if (!finish(pipe_.get(), connect, connected, stop_.get(), INFINITE)) {
        // Stopped, or a caller that left at once: the pipe is made ready for the next (not too eagerly, should
        // the system refuse again and again).
        DisconnectNamedPipe(pipe_.get());
        if (WaitForSingleObject(stop_.get(), 10) == WAIT_OBJECT_0) return;
        continue;
      }
      answer(event.get());
      DisconnectNamedPipe(pipe_.get());
      if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0) return;
    }
  }

  // Reads the request, a few bytes at most, within a second; anything else is ignored.
  void answer(HANDLE event) {
    char request[sizeof kCallRequest] = {};
    OVERLAPPED read{};
    read.hEvent = event;
    ResetEvent(event);
    const BOOL done = ReadFile(pipe_.get(), request, sizeof kCallRequest - 1, nullptr, &read);
    auto got = finish(pipe_.get(), read, done, stop_.get(), 1000);
    if (!got || *got != sizeof kCallRequest - 1 || std::string_view(request) != kCallRequest) return;
    called_();
    OVERLAPPED write{};
    write.hEvent = event;
    ResetEvent(event);
    const BOOL written = WriteFile(pipe_.get(), kCallAnswer, sizeof kCallAnswer - 1, nullptr, &write);
    if (!finish(pipe_.get(), write, written, stop_.get(), 1000)) return;
    // The caller closes its end once it has the answer: until then (a second at most), so that disconnecting
    // does not drop the answer unread. Never FlushFileBuffers, which would wait for ever on a caller that never
    // reads.
    char rest;
    OVERLAPPED closed{};
    closed.hEvent = event;
    ResetEvent(event);
    const BOOL ended = ReadFile(pipe_.get(), &rest, 1, nullptr, &closed);
    finish(pipe_.get(), closed, ended, stop_.get(), 1000);
  }

  Handle pipe_;
  Handle stop_;
  std::function<void()> called_;
  std::thread thread_;
};

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0F]);
  }
  return text;
}

}  // namespace

std::wstring callPipeName(const fs::path& folder) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) full = folder;
  std::wstring key = full.make_preferred().wstring();
  while (key.size() > 3 && key.back() == L'\\') key.pop_back();
  // Windows' paths ignore case: one folder, one name, however it was spelt.
  if (!key.empty()) CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
  const std::string text = toUtf8(currentUserSid()) + '\n' + toUtf8(key);
  unsigned char hash[16];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return L"\\\\.\\pipe\\palumeno-" + toWide(hex(hash, sizeof hash));
}

WindowsSystem::WindowsSystem() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) break;
    if (length < buffer.size()) {
      buffer.resize(length);
      startedFrom_ = fs::path(buffer);
      break;
    }
    if (buffer.size() >= 32768) break;  // longer than any path the system has
    buffer.resize(buffer.size() * 2);
  }
}

Result<Unit> WindowsSystem::randomBytes(std::span<std::uint8_t> out) {
  if (!ProcessPrng(out.data(), out.size())) return Error{"the random source failed", ErrorKind::Platform};
  return Unit{};
}

fs::path WindowsSystem::localDataDir() {
  if (auto folder = knownFolder(FOLDERID_LocalAppData)) return *folder;
  return homeDir() / "AppData" / "Local";
}

fs::path WindowsSystem::homeDir() {
  if (auto folder = knownFolder(FOLDERID_Profile)) return *folder;
  wchar_t windows[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
  return length && length < MAX_PATH ? fs::path(windows).root_path() : fs::path(L"C:\\");
}

fs::path WindowsSystem::tempDir() {
  using GetTempPath2 = DWORD(WINAPI*)(DWORD, LPWSTR);
  static const auto getTempPath2 = reinterpret_cast<GetTempPath2>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTempPath2W")));
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = getTempPath2 ? getTempPath2(MAX_PATH + 2, buffer) : GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return homeDir();
  std::wstring path(buffer, length);
  // Without the separator it ends with, unless it is a drive's root.
  if (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return fs::path(path);
}

std::optional<std::string> WindowsSystem::environment(const std::string& name) {
  const std::wstring wideName = toWide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return toUtf8(value);
    }
    value.resize(length);  // the size it needs, with its terminating NUL
  }
}

Result<std::unique_ptr<System::FolderLock>> WindowsSystem::lockFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return Error{ec.message(), ErrorKind::Platform};
  // Shared for reading and writing so that a second start can open it and find it locked; never for deleting, so
  // that the file cannot be removed or renamed under its holder.
  Handle file(CreateFileW((folder / L"palumeno.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    // Another holder that opened it without sharing (none of ours does) holds it as surely as a lock.
    if (GetLastError() == ERROR_SHARING_VIOLATION) return std::unique_ptr<FolderLock>();
    return lastError();
  }
  OVERLAPPED range{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::unique_ptr<FolderLock>();
    return osError(code);
  }
  return std::unique_ptr<FolderLock>(std::make_unique<FileLock>(std::move(file)));
}

Result<std::unique_ptr<System::CallListener>> WindowsSystem::listenForCalls(const fs::path& folder,
                                                                            std::function<void()> called) {
  UserOnlySecurity security;
  if (!security.attributes()) return lastError();
  // The first instance: a pipe of that name made before, by anyone, makes this fail instead of sharing it.
  Handle pipe(CreateNamedPipeW(callPipeName(folder).c_str(),
                               PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                               kPipeBuffer, kPipeBuffer, 0, security.attributes()));
  if (!pipe.valid()) return lastError();
  Handle stop(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop.valid()) return lastError();
  return std::unique_ptr<CallListener>(
      std::make_unique<PipeListener>(std::move(pipe), std::move(stop), std::move(called)));
}

Result<Unit> WindowsSystem::callRunningProgram(const fs::path& folder) {
  const std::wstring name = callPipeName(folder);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  auto remaining = [&] {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<DWORD>(left.count() > 0 ? left.count() : 0);
  };
  Handle pipe;
  for (;;) {
    // Identification only: the listener cannot act as this user with the connection.
    pipe = Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe.valid()) break;
    const DWORD code = GetLastError();
    // One caller at a time: the listener is answering another.
    if (code != ERROR_PIPE_BUSY || remaining() == 0) return osError(code);
    WaitNamedPipeW(name.c_str(), remaining() < 500 ? remaining() : 500);
  }
  Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  OVERLAPPED write{};
  write.hEvent = event.get();
  const BOOL written = WriteFile(pipe.get(), kCallRequest, sizeof kCallRequest - 1, nullptr, &write);
  if (!finish(pipe.get(), write, written, nullptr, remaining()))
    return Error{"the running program did not take the call", ErrorKind::Platform};
  char answer[sizeof kCallAnswer] = {};
  OVERLAPPED read{};
  read.hEvent = event.get();
  ResetEvent(event.get());
  const BOOL done = ReadFile(pipe.get(), answer, sizeof kCallAnswer - 1, nullptr, &read);
  auto got = finish(pipe.get(), read, done, nullptr, remaining());
  if (!got || std::string_view(answer) != kCallAnswer)
    return Error{"the running program did not answer", ErrorKind::Platform};
  return Unit{};
}

Result<Unit> WindowsSystem::openWithDefaultHandler(const std::string& address) { return shellOpen(address); }

Result<Unit> WindowsSystem::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
  return startDetached(program, arguments);
}

Result<Unit> WindowsSystem::launchInstaller(const InstallerLaunch& launch) { return handOverInstaller(launch); }

std::optional<fs::path> WindowsSystem::executablePath() { return startedFrom_; }

std::vector<std::string> WindowsSystem::programArguments() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (!arguments) return result;
  for (int i = 1; i < count; ++i) result.push_back(toUtf8(arguments[i]));
  LocalFree(arguments);
  return result;
}

Result<fs::path> WindowsSystem::makePrivateFolder(const std::string& prefix) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  UserOnlySecurity security;
  if (!security.attributes()) return lastError();
  const fs::path parent = tempDir();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint8_t random[6];
    if (auto drawn = randomBytes(random); !drawn) return drawn.failure();
    std::string name = prefix;
    for (std::uint8_t byte : random) name.push_back(letters[byte % (sizeof letters - 1)]);
    const fs::path folder = parent / toWide(name);
    if (CreateDirectoryW(folder.c_str(), security.attributes())) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return lastError();
  }
  return Error{"no new folder could be made in " + toUtf8(parent.wstring()), ErrorKind::Platform};
}

}  // namespace palumeno::platform::windowsos
