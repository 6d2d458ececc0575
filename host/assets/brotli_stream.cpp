#include "assets/brotli_stream.hpp"

#include <brotli/decode.h>

#include <memory>

namespace palumeno {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotliDecompress(std::span<const std::uint8_t> stream) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  const std::uint8_t* nextIn = stream.data();
  std::size_t availableIn = stream.size();
  std::string out;
  for (;;) {
    // No output buffer of our own: the decoder's window is drained with TakeOutput, which
    // saves a copy of the 2 MB logo.
    std::size_t availableOut = 0;
    const BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, nullptr, nullptr);
    while (BrotliDecoderHasMoreOutput(decoder.get())) {
      std::size_t taken = 0;  // zero asks for all there is
      const std::uint8_t* chunk = BrotliDecoderTakeOutput(decoder.get(), &taken);
      out.append(reinterpret_cast<const char*>(chunk), taken);
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // Anything but a clean end exactly at the last byte is a damaged stream: a truncated one
    // needs more input, and bytes after the end are not part of any asset.
    if (result == BROTLI_DECODER_RESULT_SUCCESS && availableIn == 0) return out;
    return std::nullopt;
  }
}

}  // namespace palumeno
