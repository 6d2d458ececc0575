/*
 * Parses minisign key and signature texts into fixed-size records and verifies a file against
 * them. The readers split the text into lines, decode the base64 ones to an exact length and cut
 * the bytes up by position. Both ways of verifying compare key ids first, then hand
 * checkSignatures either the file's bytes or their digest, as the signature's `prehashed` flag
 * says. In the streaming way, that flag picks the variant alternative held in `message_`, which
 * update() and finish() then go by.
 */
#include "support/minisign.hpp"

#include <algorithm>
#include <optional>

#include "support/percent_encoding.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kBadEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUnsupported = "This signature algorithm is not supported by this implementation";
constexpr std::string_view kOtherKey = "The signature was created with a different key than the one provided";
constexpr std::string_view kFailed = "The signature verification failed";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kAlgorithmSize = 2;
constexpr std::size_t kKeyIdSize = 8;
constexpr std::size_t kDigestSize = crypto_generichash_blake2b_BYTES_MAX;
static_assert(kDigestSize == 64);

// Lines end with LF or CR LF; the line after the last LF counts too.
std::vector<std::string_view> linesOf(std::string_view text) {
  // An empty text gives one empty line, and "a\r\nb\n" gives "a", "b" and an empty last line, so a
  // line count can include an empty one.
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Standard base64 with padding that decodes to exactly `size` bytes.
template <std::size_t size>
std::optional<std::array<std::uint8_t, size>> decodeExactly(std::string_view base64) {
  std::array<std::uint8_t, size> bytes{};
  std::size_t length = 0;
  // Without an end pointer the whole input must be valid; a longer result does not fit and fails.
  const int status = sodium_base642bin(bytes.data(), bytes.size(), base64.data(), base64.size(), nullptr, &length,
                                       nullptr, sodium_base64_VARIANT_ORIGINAL);
  // Success alone is not enough: input that decodes to fewer bytes also succeeds, and would leave
  // zeros at the end of the array.
  if (status != 0 || length != size) return std::nullopt;
  return bytes;
}

// Which algorithm id says what: "Ed" signs the file, "ED" its digest. Anything else is unsupported.
std::optional<bool> prehashedFor(std::span<const std::uint8_t> algorithm) {
  if (algorithm[0] != 'E') return std::nullopt;
  if (algorithm[1] == 'd') return false;
  if (algorithm[1] == 'D') return true;
  return std::nullopt;
}

// Takes the first n bytes, n coming from the destination, so a caller may pass all that remains;
// `from` must hold at least n.
template <std::size_t n>
void copyFrom(std::array<std::uint8_t, n>& to, std::span<const std::uint8_t> from) {
  std::copy_n(from.begin(), n, to.begin());
}

// The static runs sodium_init once, even with several threads. It returns 1 when the library was
// already initialised, hence the test for not negative.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The id is only a label stored beside the key. A mismatch gives a clearer error than a failed
// check would; a match proves nothing until checkSignatures has run.
Result<Unit> sameKey(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (key.keyId != signature.keyId) return Error{std::string(kOtherKey), ErrorKind::Verification};
  return Unit{};
}

// The signature over the message (the file or its digest), then the global signature over the
// signature followed by the trusted comment.
Result<Unit> checkSignatures(const MinisignPublicKey& key, const MinisignSignature& signature,
                             std::span<const std::uint8_t> message) {
  // The error kind is what tells this case from a bad signature, as the message is the same.
  if (!sodiumReady()) return Error{std::string(kFailed), ErrorKind::Platform};
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0) {
    return Error{std::string(kFailed), ErrorKind::Verification};
  }
  // The signed bytes are the 64 of the first signature directly followed by the comment, which
  // ties the comment to this one signature.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(), key.key.data()) !=
      0) {
    return Error{std::string(kFailed), ErrorKind::Verification};
  }
  return Unit{};
}

// No key is given, so this is the plain hash. The output length is part of BLAKE2b's parameters
// and has to match the size asked for in digestEnd.
crypto_generichash_blake2b_state digestStart() {
  crypto_generichash_blake2b_state state;
  crypto_generichash_blake2b_init(&state, nullptr, 0, kDigestSize);
  return state;
}

// Finalising uses the state up, so a state is ended once and takes no more input afterwards.
std::array<std::uint8_t, kDigestSize> digestEnd(crypto_generichash_blake2b_state& state) {
  std::array<std::uint8_t, kDigestSize> digest{};
  crypto_generichash_blake2b_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace

// utf8Lossy leaves well-formed UTF-8 unchanged, so equality means the bytes were valid text. The
// view returned is `decoded` itself and lives only as long as the caller's buffer.
Result<std::string_view> minisignText(std::string_view base64, std::string_view decoded) {
  if (utf8Lossy(decoded) == decoded) return decoded;
  return Error{"The signature " + std::string(base64) +
               " could not be decoded, please check if it is a valid base64 string. The signature must be the "
               "contents of the .sig file produced by the packaging tool, as a string."};
}

Result<MinisignPublicKey> readMinisignPublicKey(std::string_view text) {
  const auto lines = linesOf(text);
  // 42 bytes are 2 of algorithm id, 8 of key id and 32 of key. The first line is not looked at,
  // and lines after the second are ignored.
  const auto bytes = lines.size() >= 2 ? decodeExactly<42>(lines[1]) : std::nullopt;
  if (!bytes) return Error{std::string(kBadEncoding)};
  const std::span<const std::uint8_t> all(*bytes);
  // Only whether the id is known matters here; which of the two it names is decided by the
  // signature.
  if (!prehashedFor(all.first(kAlgorithmSize))) return Error{std::string(kUnsupported)};
  MinisignPublicKey key;
  copyFrom(key.keyId, all.subspan(kAlgorithmSize));
  copyFrom(key.key, all.subspan(kAlgorithmSize + kKeyIdSize));
  return key;
}

Result<MinisignSignature> readMinisignSignature(std::string_view text) {
  const auto lines = linesOf(text);
  if (lines.size() < 4 || !lines[2].starts_with(kTrustedPrefix)) return Error{std::string(kBadEncoding)};
  // 74 bytes are 2 of algorithm id, 8 of key id and 64 of signature.
  const auto bytes = decodeExactly<74>(lines[1]);
  const auto global = decodeExactly<64>(lines[3]);
  if (!bytes || !global) return Error{std::string(kBadEncoding)};
  const std::span<const std::uint8_t> all(*bytes);
  const auto prehashed = prehashedFor(all.first(kAlgorithmSize));
  if (!prehashed) return Error{std::string(kUnsupported)};
  MinisignSignature signature;
  signature.prehashed = *prehashed;
  copyFrom(signature.keyId, all.subspan(kAlgorithmSize));
  copyFrom(signature.signature, all.subspan(kAlgorithmSize + kKeyIdSize));
  // Kept without its prefix, because the global signature covers only the text after it.
  signature.trustedComment = lines[2].substr(kTrustedPrefix.size());
  signature.globalSignature = *global;
  return signature;
}

// The alternative chosen here is never switched later.
MinisignVerifier::MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature)
    : key_(key), signature_(signature) {
  if (signature.prehashed) {
    message_ = digestStart();
  } else {
    message_ = std::vector<std::uint8_t>();
  }
}

// The constructor is private, so a verifier first comes into being only after the key ids have
// matched.
Result<MinisignVerifier> MinisignVerifier::start(const MinisignPublicKey& key, const MinisignSignature& signature) {
  if (auto same = sameKey(key, signature); !same) return same.failure();
  return MinisignVerifier(key, signature);
}

void MinisignVerifier::update(std::span<const std::uint8_t> piece) {
  if (auto* state = std::get_if<crypto_generichash_blake2b_state>(&message_)) {
    crypto_generichash_blake2b_update(state, piece.data(), piece.size());
  } else {
    auto& kept = std::get<std::vector<std::uint8_t>>(message_);
    kept.insert(kept.end(), piece.begin(), piece.end());
  }
}

Result<Unit> MinisignVerifier::finish() {
  if (auto* state = std::get_if<crypto_generichash_blake2b_state>(&message_)) {
    return checkSignatures(key_, signature_, digestEnd(*state));
  }
  return checkSignatures(key_, signature_, std::get<std::vector<std::uint8_t>>(message_));
}

// Gives the same verdict as a MinisignVerifier fed the whole file, but a legacy signature is
// checked directly on the caller's bytes.
Result<Unit> verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> file) {
  if (auto same = sameKey(key, signature); !same) return same;
  if (!signature.prehashed) return checkSignatures(key, signature, file);
  auto state = digestStart();
  crypto_generichash_blake2b_update(&state, file.data(), file.size());
  return checkSignatures(key, signature, digestEnd(state));
}

}  // namespace palumeno
