#pragma once
// Small ZIP archives for tests, made in memory by libarchive's writer.
#include <archive.h>
#include <archive_entry.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <string>
#include <vector>

namespace palumeno::testing {

// One archive member, its name in UTF-8: a file with contents, a folder, or a symbolic link to `target` (ZIP has no
// hard links).
struct Member {
  std::string name;
  std::string contents;
  enum Kind { File, Folder, Symlink } kind = File;
  std::string target = {};
};

inline std::vector<std::uint8_t> zipOf(const std::vector<Member>& members) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "hdrcharset=UTF-8");
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
#ifdef _WIN32
    // The writer takes names beyond ASCII from their UTF-16 form here.
    std::wstring wide(m.name.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, m.name.data(), static_cast<int>(m.name.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    archive_entry_copy_pathname_w(e, wide.c_str());
#else
    archive_entry_set_pathname_utf8(e, m.name.c_str());
#endif
    archive_entry_set_perm(e, 0644);
    switch (m.kind) {
      case Member::File:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.contents.size()));
        break;
      case Member::Folder:
        archive_entry_set_filetype(e, AE_IFDIR);
        break;
      case Member::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.target.c_str());
        break;
    }
    archive_write_header(a, e);
    if (!m.contents.empty()) archive_write_data(a, m.contents.data(), m.contents.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
}

}  // namespace palumeno::testing
