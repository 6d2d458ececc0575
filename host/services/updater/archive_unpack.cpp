#include "services/updater/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#ifndef _WIN32
#include <locale.h>
#endif

namespace palumeno::updater {
namespace {

constexpr std::uint64_t kContentLimit = 4ull << 30;
constexpr std::size_t kEntryLimit = 65536;

struct ArchiveFree {
  void operator()(archive* a) const {
    if (a) archive_free(a);  // closes too, writing out what the disk writer still holds
  }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

Error readerError(archive* a, const char* fallback) {
  const char* text = archive_error_string(a);
  return Error{text && *text ? text : fallback};
}

// An entry's paths in the system's own form. Windows names files in UTF-16: the narrow forms would pass through the
// ANSI code page, which cannot hold every name an archive may carry.
#ifdef _WIN32
std::filesystem::path entryPath(const wchar_t* text) {
  return text ? std::filesystem::path(text) : std::filesystem::path();
}
std::filesystem::path entryName(archive_entry* e) { return entryPath(archive_entry_pathname_w(e)); }
std::filesystem::path entryHardlink(archive_entry* e) { return entryPath(archive_entry_hardlink_w(e)); }
std::filesystem::path entrySymlink(archive_entry* e) { return entryPath(archive_entry_symlink_w(e)); }
void setEntryName(archive_entry* e, const std::filesystem::path& p) { archive_entry_copy_pathname_w(e, p.c_str()); }
void setEntryHardlink(archive_entry* e, const std::filesystem::path& p) { archive_entry_copy_hardlink_w(e, p.c_str()); }
#else
std::filesystem::path entryPath(const char* text) {
  return text ? std::filesystem::path(text) : std::filesystem::path();
}
std::filesystem::path entryName(archive_entry* e) { return entryPath(archive_entry_pathname(e)); }
std::filesystem::path entryHardlink(archive_entry* e) { return entryPath(archive_entry_hardlink(e)); }
std::filesystem::path entrySymlink(archive_entry* e) { return entryPath(archive_entry_symlink(e)); }
void setEntryName(archive_entry* e, const std::filesystem::path& p) { archive_entry_copy_pathname(e, p.c_str()); }
void setEntryHardlink(archive_entry* e, const std::filesystem::path& p) { archive_entry_copy_hardlink(e, p.c_str()); }
#endif

// Placed under the folder, such a path would leave it: "/x" on any system, and on Windows also "\\x", "C:x" and
// "C:\\x", which the path join would take in place of the folder.
bool rooted(const std::filesystem::path& p) { return p.has_root_name() || p.has_root_directory(); }

// A link's target read from where the link lies: leaving the folder takes an absolute path or a "..".
bool leavesFolder(const std::filesystem::path& target) {
  if (rooted(target)) return true;
  for (const auto& part : target)
    if (part == "..") return true;
  return false;
}

// Names are read relative to the folder: an absolute one is refused here, before it is placed under the folder
// (which makes it absolute). ".." and paths through links are left to the disk writer's own checks.
Result<Unit> placeUnder(const std::filesystem::path& folder, archive_entry* entry) {
  auto name = entryName(entry);
  if (name.empty()) return Error{"Invalid empty pathname"};
  if (rooted(name)) return Error{"Path is absolute"};
  setEntryName(entry, folder / name);
  if (auto target = entryHardlink(entry); !target.empty()) {
    if (rooted(target)) return Error{"Path is absolute"};
    setEntryHardlink(entry, folder / target);
  }
  return Unit{};
}

#ifndef _WIN32
// libarchive turns names into the locale's character set: in the C locale a name beyond ASCII could not be written
// at all. Names on the disk are UTF-8 whatever the program's locale, so this thread uses UTF-8 while it unpacks.
class Utf8Names {
 public:
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)), previous_(utf8_ ? uselocale(utf8_) : nullptr) {}
  ~Utf8Names() {
    if (!utf8_) return;
    uselocale(previous_);
    freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_;
};
#else
struct Utf8Names {};  // Windows names are UTF-16, which holds every name
#endif

Result<Unit> copyContents(archive* in, archive* out, std::uint64_t& written) {
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    int status = archive_read_data_block(in, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return Unit{};
    if (status < ARCHIVE_WARN) return readerError(in, "the archive could not be read");
    written += size;
    if (written > kContentLimit) return Error{"the archive unpacks to more than 4 GiB"};
    if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
      return readerError(out, "the archive could not be unpacked");
  }
}

}  // namespace

Result<Unit> unpackArchive(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder) {
  std::error_code error;
  // Without links in the folder's own path, the writer's check for writing through links only sees the archive's.
  std::filesystem::path root = std::filesystem::canonical(folder, error);
  if (error) return Error{error.message()};
  [[maybe_unused]] Utf8Names utf8Names;
  ArchivePtr in(archive_read_new());
  ArchivePtr out(archive_write_disk_new());
  if (!in || !out) return Error{"the archive reader could not start"};
  archive_read_support_format_zip(in.get());
  archive_write_disk_set_options(
      out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  if (archive_read_open_memory(in.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return readerError(in.get(), "the archive could not be opened");
  std::uint64_t written = 0;
  for (std::size_t entries = 0;; ++entries) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(in.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) return readerError(in.get(), "the archive could not be read");
    if (entries == kEntryLimit) return Error{"the archive holds more than 65536 entries"};
    if (auto target = entrySymlink(entry); !target.empty() && leavesFolder(target))
      return Error{"Symlink target leaves the folder: " + utf8Text(target)};
    if (auto placed = placeUnder(root, entry); !placed) return placed;
    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return readerError(out.get(), "the archive could not be unpacked");
    if (auto copied = copyContents(in.get(), out.get(), written); !copied) return copied;
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return readerError(out.get(), "the archive could not be unpacked");
  }
  if (archive_write_close(out.get()) != ARCHIVE_OK) return readerError(out.get(), "the archive could not be unpacked");
  return Unit{};
}

Result<std::vector<std::filesystem::path>> topLevelFiles(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && !it->is_symlink(error)) files.push_back(it->path());
  if (error) return Error{error.message()};
  return files;
}

std::string utf8Text(const std::filesystem::path& path) {
  try {
    auto text = path.u8string();
    return {text.begin(), text.end()};
  } catch (const std::exception&) {
    return {};  // only on Windows, for a name that is not valid UTF-16
  }
}

}  // namespace palumeno::updater
