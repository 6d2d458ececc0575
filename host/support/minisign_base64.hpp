#pragma once
// A minisign public key and signature as settings and update answers write them down: each the base64 of a
// minisign file. The program checks a download against them, and the update step checks again the copy it
// installs.
#include <string_view>

#include "support/minisign.hpp"
#include "support/result.hpp"

namespace palumeno {

struct KeyAndSignature {
  MinisignPublicKey key;
  MinisignSignature signature;
};

// Fails when either is not base64 of a minisign file's text, or that text does not read.
Result<KeyAndSignature> readKeyAndSignature(std::string_view publicKeyBase64, std::string_view signatureBase64);

}  // namespace palumeno
