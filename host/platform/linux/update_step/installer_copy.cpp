/*
 * Copies the plan's installer through one open descriptor and feeds the verifier the same bytes
 * that are written, so the signature is checked against what was copied. copyVerifiedInstaller
 * reads the key and signature first, then opens and examines the source, creates the copy and
 * hands both descriptors to copyAndCheck. The copy's path is returned only when the verifier
 * agreed and the close succeeded; after any failure past its creation the copy is unlinked.
 */
#include "platform/linux/update_step/installer_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "support/minisign_base64.hpp"

namespace palumeno::updatestep {
namespace {

// As the program's own download refuses anything larger.
constexpr std::uint64_t kLargestInstaller = std::uint64_t{1} << 30;

Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno), ErrorKind::Platform}; }

// Owns one descriptor and closes it on every way out; a negative one, from a failed open, is held
// but not closed. Copying is ruled out because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// write may take only part of the data, so the rest is offered again until nothing is left.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies `from` to `to` while the verifier reads along, then checks.
Result<Unit> copyAndCheck(int from, int to, const std::string& name, const KeyAndSignature& trusted) {
  auto verifier = MinisignVerifier::start(trusted.key, trusted.signature);
  if (!verifier) return verifier.failure();
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = read(from, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemError("could not read " + name);
    if (n == 0) break;
    // Counted while reading, since the file may grow during the copy. Exactly 1073741824 bytes
    // still pass; one more fails before its piece is written.
    if ((total += static_cast<std::uint64_t>(n)) > kLargestInstaller)
      return Error{name + " is larger than any installer (1 GiB)", ErrorKind::Verification};
    auto piece = std::span(buffer.data(), static_cast<std::size_t>(n));
    verifier->update(piece);
    if (!writeAll(to, piece.data(), piece.size())) return systemError("could not copy " + name);
  }
  if (fsync(to) != 0) return systemError("could not copy " + name);
  return verifier->finish();
}

}  // namespace

Result<std::filesystem::path> copyVerifiedInstaller(const InstallPlan& plan, const std::filesystem::path& folder) {
  auto trusted = readKeyAndSignature(plan.publicKey, plan.signature);
  if (!trusted) return trusted.failure();
  // Never through a link, nor from a pipe or a device that the user put in its place.
  Fd from(open(plan.installer.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (from.get() < 0) return systemError("could not open " + plan.installer);
  struct stat info {};
  // Asked of the open descriptor and not of the path, so the answer holds for the file that is
  // read even if the path is replaced meanwhile.
  if (fstat(from.get(), &info) != 0) return systemError("could not read " + plan.installer);
  if (!S_ISREG(info.st_mode)) return Error{plan.installer + " is not a regular file", ErrorKind::Verification};
  if (fcntl(from.get(), F_SETFL, 0) != 0) return systemError("could not read " + plan.installer);

  const std::filesystem::path copy = folder / std::filesystem::path(plan.installer).filename();
  // Nobody else may read it before it has been checked.
  Fd to(open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (to.get() < 0) return systemError("could not create " + copy.string());
  auto checked = copyAndCheck(from.get(), to.get(), plan.installer, *trusted);
  // A write error may show only at close, so its result counts too. release() leaves -1 behind,
  // which keeps the destructor from closing the number again.
  if (checked && close(to.release()) != 0) checked = systemError("could not copy " + plan.installer);
  if (!checked) {
    unlink(copy.c_str());
    return checked.failure();
  }
  return copy;
}

}  // namespace palumeno::updatestep
