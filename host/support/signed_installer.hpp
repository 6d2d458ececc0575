#pragma once
// The updater's public key setting and an update's signature as they are written down (each base64 of a
// minisign file), and the check of an installer against them. The program checks a download with it, and the
// update step checks again the copy it installs.
#include <cstdint>
#include <span>
#include <string_view>

#include "support/minisign.hpp"
#include "support/result.hpp"

namespace palumeno {

struct KeyAndSignature {
  MinisignPublicKey key;
  MinisignSignature signature;
};

// Both read as verifyInstaller reads them, failing with the same texts.
Result<KeyAndSignature> readKeyAndSignature(std::string_view publicKeyBase64, std::string_view signatureBase64);

Result<Unit> verifyInstaller(std::string_view publicKeyBase64, std::string_view signatureBase64,
                             std::span<const std::uint8_t> installer);

}  // namespace palumeno
