#pragma once
// Minisign public keys and detached signatures, and the check of a file against them: Ed25519 over the
// file itself ("Ed", legacy) or over its BLAKE2b-512 digest ("ED", prehashed), then the global signature
// over the signature and the trusted comment.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <sodium.h>

#include "support/result.hpp"

namespace palumeno {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": signs the file's BLAKE2b-512 digest; "Ed": signs the file itself
  MinisignKeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};
};

// Checks that the bytes decoded from a key or signature setting are text; `base64` is what they were
// decoded from, quoted in the failure so that a wrongly pasted setting can be recognised.
Result<std::string_view> minisignText(std::string_view base64, std::string_view decoded);

// A public key file's text: line 1 a comment, line 2 base64 of the algorithm id, key id and key.
Result<MinisignPublicKey> readMinisignPublicKey(std::string_view text);

// A signature file's text: a comment, the signature line, "trusted comment: ..." and the global signature.
Result<MinisignSignature> readMinisignSignature(std::string_view text);

// Checks a file fed in pieces as it arrives. A prehashed signature keeps only the digest's state, so any
// size passes through in constant memory. A legacy signature signs the bytes themselves, and Ed25519 over
// a message cannot be checked without all of it, so the verifier keeps a legacy file's pieces until
// finish(); a caller that holds the whole file anyway should use verifyMinisign on it instead.
class MinisignVerifier {
 public:
  // Fails when the signature was made with another key.
  static Result<MinisignVerifier> start(const MinisignPublicKey& key, const MinisignSignature& signature);

  void update(std::span<const std::uint8_t> piece);
  Result<Unit> finish();

 private:
  MinisignVerifier(const MinisignPublicKey& key, const MinisignSignature& signature);

  MinisignPublicKey key_;
  MinisignSignature signature_;
  std::variant<crypto_generichash_blake2b_state, std::vector<std::uint8_t>> message_;
};

// The whole file at once, without copying it.
Result<Unit> verifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                            std::span<const std::uint8_t> file);

}  // namespace palumeno
