// Downloading an update from a real HTTPS server on loopback, with signatures made by the real minisign tool:
// progress messages in order, and nothing unverified ever handed back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "minisign_tool.hpp"
#include "services/updater/update_download.hpp"
#include "temp_folder.hpp"
#include "update_server.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace updater;

// One temporary folder ties the parts together: minisign signs the files in it, the server offers
// them under /files, and `download` reads the key and the signatures from it. The setup runs once
// and the tests only read what it made, so their order does not matter.
class UpdateDownload : public ::testing::Test {
 protected:
  // One installer of 300 KB, signed prehashed and legacy by one key and prehashed by another; a copy with one
  // byte changed; an empty file; and the 5,000 bytes the server sends without a length, all signed.
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder("palumeno-download");
    const fs::path& f = folder_->path();
    // A fixed seed gives the same bytes on each run, as the standard defines this generator's
    // output exactly, so a failure can be repeated.
    std::mt19937 random(7);
    std::string installer(300 * 1024, '\0');
    for (char& byte : installer) byte = static_cast<char>(random());
    std::string changed = installer;
    // Flips the lowest bit of one byte and leaves the length at 307,200, so the size cannot give
    // the change away and only the signature can.
    changed[1234] ^= 1;
    writeFile(f / "installer.deb", installer);
    writeFile(f / "changed.deb", changed);
    writeFile(f / "empty.deb", "");
    // Has to match, byte for byte, the body the server sends at /nolength, because the signature
    // is made over this local copy.
    writeFile(f / "nolength", std::string(5000, 'y'));
    *installer_ = installer;
    // -W makes keys without a password; otherwise minisign would ask for one and the setup would
    // wait for an answer.
    for (const char* key : {"till", "other"})
      ASSERT_EQ(runMinisign({"-G", "-W", "-p", (f / key).string() + ".pub", "-s", (f / key).string() + ".key"}), 0);
    auto sign = [&](const char* file, const char* key, const char* as, bool legacy) {
      std::vector<std::string> arguments = {
          "-S", "-s", (f / key).string() + ".key", "-m", (f / file).string(), "-x", (f / as).string()};
      // The legacy form signs the file itself, the default form a hash of it. The updater has to
      // accept both.
      if (legacy) arguments.push_back("-l");
      ASSERT_EQ(runMinisign(arguments), 0);
    };
    sign("installer.deb", "till", "installer.sig", false);
    sign("installer.deb", "till", "installer.legacy.sig", true);
    sign("installer.deb", "other", "installer.other.sig", false);
    sign("empty.deb", "till", "empty.sig", false);
    sign("nolength", "till", "nolength.sig", false);
    server_ = new UpdateServer(f.string());
  }
  static void TearDownTestSuite() {
    // The server goes first: its destructor waits for the process to exit, so nothing is serving
    // the folder when it is removed.
    delete server_;
    delete folder_;
  }

  struct Downloaded {
    Result<std::vector<std::uint8_t>> installer;
    std::vector<json> messages;
  };
  // Verifies against the public key of "till" whatever signature file is named, which is how
  // installer.other.sig comes to stand for a signature by the wrong key.
  Downloaded download(const std::string& url, const std::string& signatureFile, const DownloadOptions& options = {}) {
    UpdaterSettings settings;
    settings.pubkey = base64Of(readFile(folder_->path() / "till.pub"));
    FoundUpdate update;
    update.download = {url, base64Of(readFile(folder_->path() / signatureFile))};
    HttpClientSettings client;
    client.userAgent = "palumeno-updater/1.0.0";
    client.extraCaFile = server_->caFile();
    // Built before the download starts, with a placeholder error, because the callback appends to
    // its messages while the download is still running.
    Downloaded result{Error{""}, {}};
    result.installer =
        downloadUpdate(update, settings, options, client, [&](const json& m) { result.messages.push_back(m); });
    return result;
  }

  static testing::TempFolder* folder_;
  static std::string* installer_;
  static UpdateServer* server_;
};
testing::TempFolder* UpdateDownload::folder_ = nullptr;
std::string* UpdateDownload::installer_ = new std::string;
UpdateServer* UpdateDownload::server_ = nullptr;

// Started once before the first Progress, one Progress per chunk adding up to the body, Finished last.
void expectProgressOf(const std::vector<json>& messages, std::size_t size, const json& contentLength) {
  // Started, at least one Progress and Finished make three, so this holds only for a body that is
  // not empty. It also guards front() and back() below.
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), json({{"event", "Started"}, {"data", {{"contentLength", contentLength}}}}));
  EXPECT_EQ(messages.back(), json({{"event", "Finished"}}));
  std::size_t total = 0;
  // Skips the first and the last message: with five messages, i runs from 1 to 3. Writing the
  // bound as i + 1 avoids subtracting from an unsigned size.
  for (std::size_t i = 1; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(messages[i]["event"], "Progress");
    total += messages[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(total, size);
}

TEST_F(UpdateDownload, AVerifiedInstallerComesBackWithItsProgress) {
  for (const char* signature : {"installer.sig", "installer.legacy.sig"}) {
    auto got = download(server_->url("/files/installer.deb"), signature);
    ASSERT_TRUE(got.installer) << signature << ": " << got.installer.error();
    // Compared inside EXPECT_TRUE so that a mismatch does not print two installers of 300 KB.
    EXPECT_TRUE(std::string(got.installer->begin(), got.installer->end()) == *installer_) << signature;
    expectProgressOf(got.messages, installer_->size(), installer_->size());
  }
  // With no length announced, Started still comes, and its contentLength is null instead of a
  // number.
  auto unannounced = download(server_->url("/nolength"), "nolength.sig");
  ASSERT_TRUE(unannounced.installer) << unannounced.installer.error();
  expectProgressOf(unannounced.messages, 5000, nullptr);
  // An empty body: no Started and no Progress, only Finished.
  auto empty = download(server_->url("/files/empty.deb"), "empty.sig");
  // An empty installer is verified like any other, which is why the setup signs empty.deb too.
  ASSERT_TRUE(empty.installer) << empty.installer.error();
  EXPECT_EQ(empty.messages, std::vector<json>{json({{"event", "Finished"}})});
}

TEST_F(UpdateDownload, NothingUnverifiedIsHandedBack) {
  // The kind tells a failed check from a failed transfer without reading the text.
  struct Case {
    std::string path, signature, error;
    ErrorKind kind;
  };
  // The first two rows separate the ways a check can fail: an intact file whose signature was made
  // by another key, and the right key over a file that was changed. The other rows fail on the
  // status; 599 has no registered reason phrase, so a fixed text stands in for it. The backquotes
  // are part of the messages.
  const Case cases[] = {
      {"/files/installer.deb", "installer.other.sig",
       "The signature was created with a different key than the one provided", ErrorKind::Verification},
      {"/files/changed.deb", "installer.sig", "The signature verification failed", ErrorKind::Verification},
      {"/files/missing.deb", "installer.sig", "`Download request failed with status: 404 Not Found`",
       ErrorKind::Network},
      {"/status/418", "installer.sig", "`Download request failed with status: 418 I'm a teapot`", ErrorKind::Network},
      {"/status/599", "installer.sig", "`Download request failed with status: 599 <unknown status code>`",
       ErrorKind::Network},
  };
  for (const auto& c : cases) {
    auto got = download(server_->url(c.path), c.signature);
    ASSERT_FALSE(got.installer) << c.path;
    EXPECT_EQ(got.installer.error(), c.error) << c.path;
    EXPECT_EQ(got.installer.errorKind(), c.kind) << c.path;
  }
  // With no connection there is no message at all, not even Finished, unlike the empty body that
  // arrives and verifies.
  auto refused = download("https://127.0.0.1:9/installer.deb", "installer.sig");
  ASSERT_FALSE(refused.installer);
  EXPECT_EQ(refused.installer.error(), "error sending request for url (https://127.0.0.1:9/installer.deb)");
  EXPECT_EQ(refused.installer.errorKind(), ErrorKind::Network);
  EXPECT_TRUE(refused.messages.empty());
}

TEST_F(UpdateDownload, HeadersGivenToTheDownloadReplaceTheChecks) {
  UpdaterSettings settings;
  settings.pubkey = base64Of(readFile(folder_->path() / "till.pub"));
  FoundUpdate update;
  update.download = {server_->url("/record"), base64Of(readFile(folder_->path() / "installer.sig"))};
  update.headers = {{"x-from-check", "1"}};
  HttpClientSettings client;
  client.extraCaFile = server_->caFile();
  // What the server saw of one download (which then fails its verification: "x" is no signed installer).
  auto sent = [&](const DownloadOptions& options) {
    auto outcome = downloadUpdate(update, settings, options, client, [](const json&) {});
    EXPECT_FALSE(outcome);
    std::string body;
    (void)httpGet(server_->url("/__recorded"), {}, client, [&](const HttpAnswer&, std::string_view chunk) {
      body.append(chunk);
      return true;
    });
    return json::parse(body, nullptr, false);
  };
  // With no headers of its own, the download sends those kept from the check and adds its default
  // Accept.
  json kept = sent({});
  EXPECT_EQ(kept["x-from-check"], "1");
  EXPECT_EQ(kept["accept"], "application/octet-stream");
  // A list given here replaces the check's as a whole and is not merged name by name: x-from-check
  // disappears although the new list does not mention it. Its Accept also wins over the default.
  DownloadOptions own;
  own.headers = HttpHeaders{{"x-own", "2"}, {"accept", "application/vnd.debian.binary-package"}};
  json replaced = sent(own);
  EXPECT_FALSE(replaced.contains("x-from-check"));
  EXPECT_EQ(replaced["x-own"], "2");
  EXPECT_EQ(replaced["accept"], "application/vnd.debian.binary-package");
}

}  // namespace
}  // namespace palumeno::testing
