#pragma once
// What a task dialog is given, worked out without the system: its content with links, and the identifiers
// its buttons answer with.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.hpp"

namespace palumeno::platform::windowsos {

// The text as task dialog content with links enabled: each http(s) address becomes a link to itself, and a
// "<" elsewhere is followed by a zero-width space, so that nothing else in the text can read as a link.
std::string linkedTaskDialogContent(std::string_view text);

// The identifier each button carries: the system's buttons their own (IDOK, IDCANCEL, IDYES, IDNO); the
// labelled buttons of a message's custom set that set's identifiers (one: 1000; two: 1000, 1001; three: 1004,
// 1008, 1001); any other labelled button 1100 and up, by its place.
std::vector<int> taskDialogButtonIds(const std::vector<DialogButton>& buttons);

// The place of the button that answered with `identifier`; none for an identifier no button carries, which is
// how a dismissed dialog answers (IDCANCEL when no Cancel button is shown).
std::optional<std::size_t> pressedButton(const std::vector<int>& ids, int identifier);

}  // namespace palumeno::platform::windowsos
