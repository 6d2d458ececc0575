#pragma once
// What a file picker is given, worked out without the system: its file types and its starting folder.
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace palumeno::platform::windowsos {

struct FileTypeRow {
  std::string name;
  std::string pattern;  // "*.png;*.jpg"; empty for a type without extensions
};

// One row per type, in order; without types, the single row "All Files" with "*.*".
std::vector<FileTypeRow> fileTypeRows(const std::vector<FileType>& types);

// The folder as the shell parses it: without an extended-length \\?\ prefix, which it does not take.
std::string startFolderText(const std::string& folder);

}  // namespace palumeno::platform::windowsos
