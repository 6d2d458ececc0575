#include "support/minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "minisign_tool.hpp"
#include "temp_folder.hpp"

namespace palumeno {
namespace {

namespace fs = std::filesystem;
using testing::base64Of;
using testing::readFile;
using testing::runMinisign;
using testing::writeFile;
using Bytes = std::vector<std::uint8_t>;

const std::string kOtherKey = "The signature was created with a different key than the one provided";
const std::string kFailed = "The signature verification failed";
const std::string kBadEncoding = "Invalid encoding in minisign data";
const std::string kUnsupported = "This signature algorithm is not supported by this implementation";

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines, std::string_view end = "\n") {
  std::string text;
  for (const auto& line : lines) text += line + std::string(end);
  return text;
}

// Two key pairs and signatures of one file made by the minisign tool, once for the whole suite.
class Minisign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TempFolder>("palumeno-minisign");
    dir_ = folder_->path();
    file_ = "The installer\n\x00\x01\xFF and some more bytes";
    file_.append(100000, 'x');
    writeFile(dir_ / "file", file_);
    for (const char* name : {"a", "b"}) {
      ASSERT_EQ(runMinisign(
                    {"-G", "-W", "-p", dir_ / (std::string(name) + ".pub"), "-s", dir_ / (std::string(name) + ".key")}),
                0);
    }
    const std::pair<const char*, std::vector<std::string>> signings[] = {
        {"prehashed.sig", {"-s", dir_ / "a.key"}},
        {"legacy.sig", {"-l", "-s", dir_ / "a.key"}},
        {"other.sig", {"-s", dir_ / "b.key"}},
    };
    for (const auto& [sig, extra] : signings) {
      std::vector<std::string> arguments = {"-S", "-m", dir_ / "file", "-x", dir_ / sig, "-t", "palumeno 2.0.0"};
      arguments.insert(arguments.end(), extra.begin(), extra.end());
      ASSERT_EQ(runMinisign(arguments), 0) << sig;
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }

  static MinisignPublicKey key(const char* name = "a.pub") {
    auto key = readMinisignPublicKey(readFile(dir_ / name));
    EXPECT_TRUE(key.ok()) << key.error();
    return key.ok() ? *key : MinisignPublicKey{};
  }
  static std::string signatureText(const char* name) { return readFile(dir_ / name); }
  static MinisignSignature signature(const std::string& text) {
    auto signature = readMinisignSignature(text);
    EXPECT_TRUE(signature.ok()) << signature.error();
    return signature.ok() ? *signature : MinisignSignature{};
  }

  // The answer of the one-shot check, which must agree with the verifier fed in pieces of several sizes.
  static Result<Unit> verified(const MinisignPublicKey& key, const MinisignSignature& signature, const Bytes& file) {
    auto whole = verifyMinisign(key, signature, file);
    for (std::size_t pieceSize : {1, 7, 4096, 1000000}) {
      auto verifier = MinisignVerifier::start(key, signature);
      if (!verifier.ok()) {
        EXPECT_EQ(verifier.error(), whole.ok() ? "" : whole.error()) << pieceSize;
        continue;
      }
      for (std::size_t at = 0; at < file.size(); at += pieceSize) {
        verifier->update(std::span(file).subspan(at, std::min(pieceSize, file.size() - at)));
      }
      const auto streamed = verifier->finish();
      EXPECT_EQ(streamed.ok() ? "" : streamed.error(), whole.ok() ? "" : whole.error()) << pieceSize;
    }
    return whole;
  }

  static inline std::unique_ptr<testing::TempFolder> folder_;
  static inline fs::path dir_;
  static inline std::string file_;
};

TEST_F(Minisign, AcceptsBothKindsFromTheRealTool) {
  const std::pair<const char*, bool> kinds[] = {{"prehashed.sig", true}, {"legacy.sig", false}};
  for (const auto& [name, prehashed] : kinds) {
    const auto sig = signature(signatureText(name));
    EXPECT_EQ(sig.prehashed, prehashed) << name;
    EXPECT_EQ(sig.trustedComment, "palumeno 2.0.0") << name;
    const auto result = verified(key(), sig, bytesOf(file_));
    EXPECT_TRUE(result.ok()) << name << ": " << result.error();
  }
}

TEST_F(Minisign, AcceptsCrLfLineEnds) {
  const auto keyText = joined(linesOf(readFile(dir_ / "a.pub")), "\r\n");
  const auto sigText = joined(linesOf(signatureText("prehashed.sig")), "\r\n");
  const auto crlfKey = readMinisignPublicKey(keyText);
  ASSERT_TRUE(crlfKey.ok()) << crlfKey.error();
  EXPECT_TRUE(verified(*crlfKey, signature(sigText), bytesOf(file_)).ok());
}

TEST_F(Minisign, RejectsAnotherKey) {
  const auto result = verified(key(), signature(signatureText("other.sig")), bytesOf(file_));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kOtherKey);
  const auto otherKey = verified(key("b.pub"), signature(signatureText("prehashed.sig")), bytesOf(file_));
  ASSERT_FALSE(otherKey.ok());
  EXPECT_EQ(otherKey.error(), kOtherKey);
}

// What an attacker may change: a byte of the file, the trusted comment, or the algorithm id (which
// would have a legacy check accept a signature of the digest, or the reverse).
TEST_F(Minisign, RejectsTampering) {
  struct Case {
    const char* name;
    const char* sig;
    bool changeFile;
    std::string comment;
    bool flipAlgorithm;
  };
  const Case kCases[] = {
      {"byte of file, prehashed", "prehashed.sig", true, "palumeno 2.0.0", false},
      {"byte of file, legacy", "legacy.sig", true, "palumeno 2.0.0", false},
      {"trusted comment, prehashed", "prehashed.sig", false, "palumeno 9.0.0", false},
      {"trusted comment, legacy", "legacy.sig", false, "palumeno 2.0.0 ", false},
      {"prehashed read as legacy", "prehashed.sig", false, "palumeno 2.0.0", true},
      {"legacy read as prehashed", "legacy.sig", false, "palumeno 2.0.0", true},
  };
  for (const auto& c : kCases) {
    auto sig = signature(signatureText(c.sig));
    sig.trustedComment = c.comment;
    if (c.flipAlgorithm) sig.prehashed = !sig.prehashed;
    auto file = bytesOf(file_);
    if (c.changeFile) file[file.size() / 2] ^= 0x01;
    const auto result = verified(key(), sig, file);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error(), kFailed) << c.name;
  }
}

TEST_F(Minisign, TrustedCommentChangedInTheFileText) {
  auto lines = linesOf(signatureText("legacy.sig"));
  lines[2] = "trusted comment: palumeno 3.0.0";
  const auto result = verified(key(), signature(joined(lines)), bytesOf(file_));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kFailed);
}

// Line 2 of a key (42 bytes) or signature (74 bytes) re-encoded with other content.
std::string lineWith(std::size_t size, std::string_view algorithm) {
  Bytes bytes(size, 0x5A);
  std::copy(algorithm.begin(), algorithm.end(), bytes.begin());
  return base64Of(bytes);
}

TEST_F(Minisign, RejectsKeyTextsOfTheWrongShape) {
  const auto realLine = linesOf(readFile(dir_ / "a.pub"))[1];
  const std::pair<std::string, std::string> kCases[] = {
      {"", kBadEncoding},
      {"untrusted comment: only one line", kBadEncoding},
      {"c\n" + realLine.substr(0, realLine.size() - 4), kBadEncoding},
      {"c\n" + realLine + "AAAA", kBadEncoding},
      {"c\n" + realLine.substr(1), kBadEncoding},
      {"c\n " + realLine, kBadEncoding},
      {"c\n" + realLine.substr(0, 10) + "*" + realLine.substr(11), kBadEncoding},
      {"c\n" + base64Of(Bytes(41, 0x45)), kBadEncoding},
      {"c\n" + base64Of(Bytes(43, 0x45)), kBadEncoding},
      {std::string("c\n") + std::string(realLine.data(), 20) + '\0' + realLine.substr(21), kBadEncoding},
      {"c\n" + lineWith(42, "Xd"), kUnsupported},
      {"c\n" + lineWith(42, "Ee"), kUnsupported},
      {"c\n" + lineWith(42, "ed"), kUnsupported},
  };
  for (const auto& [text, expected] : kCases) {
    const auto result = readMinisignPublicKey(text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), expected) << text;
  }
  EXPECT_TRUE(readMinisignPublicKey("any comment\n" + lineWith(42, "ED")).ok());
}

TEST_F(Minisign, RejectsSignatureTextsOfTheWrongShape) {
  const auto good = linesOf(signatureText("prehashed.sig"));
  const auto with = [&](std::size_t index, std::string line) {
    auto lines = good;
    lines[index] = std::move(line);
    return joined(lines);
  };
  const std::pair<std::string, std::string> kCases[] = {
      {"", kBadEncoding},
      {good[0] + "\n" + good[1] + "\n" + good[2] + "\n", kBadEncoding},  // no global signature: an empty line 4
      {good[0] + "\n" + good[1] + "\n" + good[2], kBadEncoding},
      {with(1, good[1].substr(4)), kBadEncoding},
      {with(1, base64Of(Bytes(75, 0x45))), kBadEncoding},
      {with(2, "trusted comment:palumeno"), kBadEncoding},
      {with(2, "Trusted comment: palumeno"), kBadEncoding},
      {with(3, base64Of(Bytes(63, 1))), kBadEncoding},
      {with(3, good[3] + "="), kBadEncoding},
      {with(1, lineWith(74, "EX")), kUnsupported},
      {with(1, lineWith(74, "ed")), kUnsupported},
  };
  for (const auto& [text, expected] : kCases) {
    const auto result = readMinisignSignature(text);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error(), expected) << text;
  }
}

TEST(MinisignText, PassesUtf8AndQuotesTheSettingOtherwise) {
  EXPECT_EQ(*minisignText("aGk=", "hi"), "hi");
  EXPECT_EQ(*minisignText("w6k=", "\xC3\xA9"), "\xC3\xA9");
  const auto bad = minisignText("/w==", "\xFF");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(),
            "The signature /w== could not be decoded, please check if it is a valid base64 string. The signature "
            "must be the contents of the .sig file produced by the packaging tool, as a string.");
  EXPECT_FALSE(minisignText("", std::string_view("a\xC3", 2)).ok());
}

}  // namespace
}  // namespace palumeno
