// The asset scheme's readers of a request, fed whatever the fuzzer makes: the first byte chooses the reader, the
// rest is its input. A reader may refuse; it must never crash, hang, throw or read out of bounds, and no request
// may reach anything but the table's own entries.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>

#include "assets/app_scheme.hpp"
#include "support/url.hpp"
#include "assets/asset_table.hpp"
#include "assets/content_type.hpp"
#include "assets/request_path.hpp"
#include "fuzz_input.hpp"

using namespace palumeno;

namespace {

bool inTable(std::string_view key) {
  return std::ranges::any_of(builtInAssets().entries(), [&](const StoredAsset& entry) { return entry.key == key; });
}

const std::function<void(std::string_view)> kReaders[] = {
    [](std::string_view in) {
      // From the URL to the table, as the scheme looks an asset up; only keys in the table are read.
      std::string key = assetKey(requestPath(in));
      if (!key.starts_with('/')) std::abort();
      if (inTable(key) && !builtInAssets().read(key)) std::abort();
    },
    [](std::string_view in) {
      std::string key = assetKey(in);
      if (key.find("//") != key.npos) std::abort();  // empty segments are left out
      (void)builtInAssets().read(key);
    },
    [](std::string_view in) {
      // A whole request; the scheme answers every one, the shell page when nothing else fits.
      HttpResponse response = handleAppRequest(builtInAssets(), fuzz::httpRequest(in));
      if (response.status != 200) std::abort();
    },
    [](std::string_view in) {
      // The origin the scheme's answers are allowed to, as the frames' addresses are read.
      if (auto url = parseUrl(in)) (void)url->origin();
    },
    [](std::string_view in) {
      auto [path, content] = fuzz::cut(in, '\n');
      (void)sniffContentType(content);
      (void)contentType(path, content);
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return palumeno::fuzz::runChosenReader(kReaders, data, size);
}
