/*
 * Puts an installer on disk in a new private folder and hands it to the system to be launched. The
 * format is recognised from the bytes first; a ZIP is then unpacked and searched, and other
 * formats are written out as a single file. The first failing step ends the work, and the launch
 * comes last, so an earlier failure starts nothing. The bytes must already have passed
 * verification when they arrive here.
 */
#include "services/updater/update_install.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "services/updater/archive_unpack.hpp"

namespace palumeno::updater {
namespace {

// Closes the file on early returns. The result of fclose is dropped here, so the success path
// closes by hand.
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads errno when called, so it belongs right after the C library call that failed.
Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno), ErrorKind::Platform}; }

// A new file, never one that is already there.
std::FILE* createNewFile(const std::filesystem::path& path) {
#ifdef _WIN32
  // The C runtime of mingw-w64 (msvcrt) has no "x" mode: O_EXCL, on the wide path.
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  return fd < 0 ? nullptr : _fdopen(fd, "wb");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

Result<Unit> writeNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<std::FILE, FileClose> file(createNewFile(path));
  if (!file) return systemError("could not create " + utf8Text(path));
  // A short count means the write failed, for example on a full disk; the file is closed on
  // return, but what was written stays in the folder.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
    return systemError("could not write " + utf8Text(path));
  // Buffered bytes may reach the disk only in fclose, so its result decides success. The pointer
  // is released first, or the deleter would close the file a second time.
  std::FILE* done = file.release();
  if (std::fclose(done) != 0) return systemError("could not write " + utf8Text(path));
  return Unit{};
}

// The installer's path inside the working folder: written there, or found among an archive's top-level files.
Result<std::filesystem::path> placeInstaller(const FoundUpdate& update, std::span<const std::uint8_t> bytes,
                                             InstallerFormat format, const std::filesystem::path& folder,
                                             const InstallContext& context) {
  if (format != InstallerFormat::Zip) {
    // With the name "App" and version "1.2.0" the file is "App-1.2.0-installer." followed by the
    // format's extension.
    auto path =
        folder / (context.appName + "-" + update.version + "-installer." + std::string(installerExtension(format)));
    auto written = writeNewFile(path, bytes);
    if (!written) return written.failure();
    return path;
  }
  auto unpacked = unpackArchive(bytes, folder);
  if (!unpacked) return unpacked.failure();
  auto files = topLevelFiles(folder);
  if (!files) return files.failure();
  // Kept in the same order as the files, because the index found among the names is used to pick
  // the path.
  std::vector<std::string> names;
  for (const auto& file : *files) names.push_back(utf8Text(file.filename()));
  auto found = findArchivedInstaller(names, context.target);
  if (!found) return found.failure();
  return (*files)[found->index];
}

}  // namespace

Result<Unit> prepareInstall(const FoundUpdate& update, std::span<const std::uint8_t> installer,
                            const UpdaterSettings& settings, const InstallContext& context) {
  auto format = recogniseInstaller(installer, context.target);
  if (!format) return format.failure();
  // Looked up before the folder is made, so a failure here leaves nothing on disk.
  auto program = context.system.executablePath();
  if (!program) return Error{"the program's own file could not be found, so it could not be started again"};
  auto folder = context.system.makePrivateFolder(context.appName + "-" + update.version + "-updater-");
  if (!folder) return folder.failure();
  auto placed = placeInstaller(update, installer, *format, *folder, context);
  if (!placed) return placed.failure();
  const updater::WindowsInstallSettings windows = settings.windows.value_or(updater::WindowsInstallSettings{});
  // The braces fill the launch request by position, so their order must follow its declaration.
  // The Windows values are passed on every platform, as defaults when the settings have none.
  return context.system.launchInstaller(
      {*placed, settings.pubkey, update.download.signature, settings.linuxInstall.installCommand, *program,
       context.system.programArguments(), windows.installMode, windows.installerArgs});
}

}  // namespace palumeno::updater
