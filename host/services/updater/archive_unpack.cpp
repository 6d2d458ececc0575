#include "services/updater/archive_unpack.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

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

// A link's target read from where the link lies: leaving the folder takes an absolute path or a "..".
bool leavesFolder(const std::filesystem::path& target) {
  if (target.is_absolute()) return true;
  for (const auto& part : target)
    if (part == "..") return true;
  return false;
}

// Names are read relative to the folder: an absolute one is refused here, before it is placed under the folder
// (which makes it absolute). ".." and paths through links are left to the disk writer's own checks.
Result<Unit> placeUnder(const std::filesystem::path& folder, archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  if (!name || !*name) return Error{"Invalid empty pathname"};
  if (*name == '/') return Error{"Path is absolute"};
  archive_entry_set_pathname(entry, (folder / name).string().c_str());
  if (const char* target = archive_entry_hardlink(entry)) {
    if (*target == '/') return Error{"Path is absolute"};
    archive_entry_set_hardlink(entry, (folder / target).string().c_str());
  }
  return Unit{};
}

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
    if (const char* target = archive_entry_symlink(entry); target && leavesFolder(target))
      return Error{std::string("Symlink target leaves the folder: ") + target};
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

Result<std::vector<std::string>> topLevelFiles(const std::filesystem::path& folder) {
  std::error_code error;
  std::vector<std::string> names;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && !it->is_symlink(error)) names.push_back(it->path().filename().string());
  if (error) return Error{error.message()};
  return names;
}

}  // namespace palumeno::updater
