#pragma once
// Which installer put this program on the machine: a word the packaging step stamps into the program file
// (tools/set-installer-kind), so that updates come in the same kind of package.
#include <optional>
#include <string>

namespace palumeno::updater {

// The stamped word ("deb"), or nothing in a program that no packaging step has marked.
std::optional<std::string> installerKind();

}  // namespace palumeno::updater
