/*
 * Takes each base64 string through the same steps: decode, check that it is text, then parse.
 */
#include "support/minisign_base64.hpp"

#include <string>

#include "support/base64.hpp"

namespace palumeno {
namespace {

Result<std::string> minisignFile(std::string_view base64) {
  auto bytes = base64Decode(base64);
  if (!bytes) return bytes.failure();
  std::string decoded(bytes->begin(), bytes->end());
  auto text = minisignText(base64, decoded);
  if (!text) return text.failure();
  // Returns the owning string, since `text` is only a view into this local.
  return decoded;
}

}  // namespace

// The key is read completely before the signature, so when both are bad the key's error is
// reported.
Result<KeyAndSignature> readKeyAndSignature(std::string_view publicKeyBase64, std::string_view signatureBase64) {
  auto keyText = minisignFile(publicKeyBase64);
  if (!keyText) return keyText.failure();
  auto key = readMinisignPublicKey(*keyText);
  if (!key) return key.failure();
  auto signatureText = minisignFile(signatureBase64);
  if (!signatureText) return signatureText.failure();
  auto signature = readMinisignSignature(*signatureText);
  if (!signature) return signature.failure();
  return KeyAndSignature{*key, *signature};
}

}  // namespace palumeno
