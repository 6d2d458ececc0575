/*
 * Tells installer formats apart by their leading bytes and ties each to a file extension and the
 * systems that install it. One table, kFormats, drives this: recogniseInstaller walks it with the
 * bytes, installerExtension indexes it by format, and findArchivedInstaller matches names against
 * its extensions. Content decides for the bytes given, but inside an unpacked ZIP the name alone
 * does.
 */
#include "services/updater/installer_format.hpp"

#include <array>

namespace palumeno {
namespace {

using namespace std::string_view_literals;
using Bytes = std::span<const std::uint8_t>;

// False when the input is too short to hold the prefix at that offset, so callers need no length
// check of their own. The cast matters where char is signed: a byte such as 0xD0 would otherwise
// compare as negative and never match.
bool startsWith(Bytes bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (bytes[at + i] != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// An archive without entries begins with its end record, PK 05 06, so the usual PK 03 04 is not
// enough.
bool isZip(Bytes bytes) {
  return startsWith(bytes, "PK\x03\x04"sv) || startsWith(bytes, "PK\x05\x06"sv) || startsWith(bytes, "PK\x07\x08"sv) ||
         startsWith(bytes, "PK00PK\x03\x04"sv);
}

bool isWindowsExecutable(Bytes bytes) { return startsWith(bytes, "MZ"); }

bool isCompoundFile(Bytes bytes) { return startsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv); }

// An ar archive whose first member, by its 60-byte header, is "debian-binary" (name field padded with
// spaces, or ended by "/" in the System V writing).
bool isDebianPackage(Bytes bytes) {
  constexpr std::string_view kArMagic = "!<arch>\n";
  constexpr std::size_t kNameWidth = 16;
  constexpr std::size_t kHeaderEnd = 58;
  const std::size_t header = kArMagic.size();
  // The second test needs 8 + 58 + 2 = 68 bytes, which keeps the unchecked reads of the name field
  // below, bytes 21 to 23, in range.
  if (!startsWith(bytes, kArMagic) || !startsWith(bytes, "`\n", header + kHeaderEnd)) return false;
  constexpr std::string_view kName = "debian-binary";
  if (!startsWith(bytes, kName, header)) return false;
  std::size_t at = header + kName.size();
  if (bytes[at] == '/') ++at;
  for (; at < header + kNameWidth; ++at) {
    if (bytes[at] != ' ') return false;
  }
  return true;
}

// One bit per system: Windows gives 1 and Linux 2, so ZIP, which both install, carries 3.
constexpr unsigned on(InstallTarget target) { return 1u << static_cast<unsigned>(target); }

struct Format {
  InstallerFormat format;
  bool (*matches)(Bytes);
  std::string_view extension;
  unsigned targets;
};

// In recognition order.
constexpr std::array<Format, 4> kFormats = {{
    {InstallerFormat::Zip, isZip, "zip", on(InstallTarget::Windows) | on(InstallTarget::Linux)},
    {InstallerFormat::Nsis, isWindowsExecutable, "exe", on(InstallTarget::Windows)},
    {InstallerFormat::Msi, isCompoundFile, "msi", on(InstallTarget::Windows)},
    {InstallerFormat::Deb, isDebianPackage, "deb", on(InstallTarget::Linux)},
}};
// Swapping entries in the table alone stops the build; installerExtension would otherwise return
// another format's extension.
static_assert(
    [] {
      for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (kFormats[i].format != static_cast<InstallerFormat>(i)) return false;
      }
      return true;
    }(),
    "kFormats is indexed by InstallerFormat");

bool installs(const Format& format, InstallTarget target) { return (format.targets & on(target)) != 0; }

// The part after the last ".", unless that dot starts the name (a hidden file has no extension).
std::string_view extensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view{} : name.substr(dot + 1);
}

}  // namespace

Result<InstallerFormat> recogniseInstaller(Bytes bytes, InstallTarget target) {
  const Error invalid{"invalid updater binary format"};
  if (bytes.size() < 2) return invalid;
  for (const Format& format : kFormats) {
    // The first match settles it: a format the target cannot install fails with the same error as
    // unknown bytes.
    if (format.matches(bytes)) return installs(format, target) ? Result<InstallerFormat>(format.format) : invalid;
  }
  return invalid;
}

std::string_view installerExtension(InstallerFormat format) {
  return kFormats[static_cast<std::size_t>(format)].extension;
}

Result<ArchivedInstaller> findArchivedInstaller(std::span<const std::string> topLevelNames, InstallTarget target) {
  for (std::size_t index = 0; index < topLevelNames.size(); ++index) {
    const std::string_view extension = extensionOf(topLevelNames[index]);
    for (const Format& format : kFormats) {
      // A ZIP within the ZIP is passed over. The comparison is case-sensitive, so "Setup.EXE" is
      // not found.
      if (format.format != InstallerFormat::Zip && installs(format, target) && extension == format.extension) {
        return ArchivedInstaller{index, format.format};
      }
    }
  }
  return Error{"binary for the current target not found in the archive"};
}

}  // namespace palumeno
