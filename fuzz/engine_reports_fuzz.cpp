// What a document's scripts can make the host's own world report, and the addresses a page can send a frame to:
// the first byte chooses the reader. A report is read from any text, however long, deep or ill-typed, and the
// field menu's reading of it never yields a state that offers more than the field allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/engine/field_menu.hpp"
#include "platform/engine/host_world_report.hpp"
#include "platform/engine/internal_addresses.hpp"

using namespace palumeno::platform::engine;

namespace {

void readReport(std::string_view text) {
  auto report = readHostWorldReport(nlohmann::json{{"payload", std::string(text)}, {"executionContextId", 1}});
  if (!report) return;
  if (!report->is_object()) std::abort();
  auto field = readFieldMenuReport(*report);
  if (!field) return;
  // Nothing is cut from a field that cannot be written or whose text is secret, nor copied from a secret one.
  for (bool clipboard : {false, true}) {
    if (fieldActionAvailable(FieldAction::Cut, *field, clipboard) && (!field->writable || field->secret)) std::abort();
    if (fieldActionAvailable(FieldAction::Copy, *field, clipboard) && field->secret) std::abort();
    if (fieldActionAvailable(FieldAction::Paste, *field, clipboard) && !field->writable) std::abort();
  }
  // The menu is never placed beyond any screen.
  if (std::abs(field->screenX) > (1 << 16) || std::abs(field->screenY) > (1 << 16)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 2) {
    case 0:
      readReport(rest);
      break;
    case 1:
      (void)internalAddress(rest);
      break;
  }
  return 0;
}
