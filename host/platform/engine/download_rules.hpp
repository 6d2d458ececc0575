#pragma once
// What a till saves of what its pages download, whichever engine downloads it: only a file that the cashier's own
// click or key started, in the shell page or a document of the framed service's own origin; never one larger than
// 1 GiB, nor one that would leave less than 1 GiB free on its disk; at most a few at once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::engine {

inline constexpr std::uint64_t kDownloadMaxBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kDownloadKeepFree = std::uint64_t{1} << 30;
// Downloads under way at once; a page that starts more gets them refused.
inline constexpr std::size_t kDownloadsAtOnce = 32;

// Asked of the frame that started a download, in the host's own world. The engine's activation flag is its own
// record of a person's click or key in that frame, a few seconds long; a script's click() does not set it. The
// origin is the document's, as the engine sees it.
inline constexpr const char* kDownloadFrameQuestion = "[navigator.userActivation.isActive, self.origin]";

// Why the frame's answer to kDownloadFrameQuestion refuses its download; none when it may be saved. No answer
// (the frame is gone, or has no world of the host's) refuses it.
std::optional<std::string> frameRefusal(const Json* answer, const std::vector<std::string>& ownOrigins);

// Why a download of `size` bytes, `received` of them on the disk already, is refused when `free` bytes are left
// there (unknown: not judged by it); none when it may go on.
std::optional<std::string> sizeRefusal(std::uint64_t size, std::uint64_t received, std::optional<std::uint64_t> free);

}  // namespace palumeno::platform::engine
