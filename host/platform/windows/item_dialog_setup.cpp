/*
 * Works out the text a picker is set up with: filter rows from the file types, and a starting
 * folder without its prefix.
 */
#include "platform/windows/item_dialog_setup.hpp"

namespace palumeno::platform::windowsos {

std::vector<FileTypeRow> fileTypeRows(const std::vector<FileType>& types) {
  if (types.empty()) return {{"All Files", "*.*"}};
  std::vector<FileTypeRow> rows;
  for (const auto& type : types) {
    FileTypeRow row{type.name, ""};
    for (const auto& extension : type.extensions) {
      // The pattern is empty only before the first extension, so no separator leads it.
      if (!row.pattern.empty()) row.pattern += ';';
      row.pattern += "*." + extension;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string startFolderText(const std::string& folder) {
  // The escaped literal is four characters long, so \\?\C:\Data becomes C:\Data.
  constexpr std::string_view kExtended = "\\\\?\\";
  return folder.starts_with(kExtended) ? folder.substr(kExtended.size()) : folder;
}

}  // namespace palumeno::platform::windowsos
