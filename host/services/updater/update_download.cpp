#include "services/updater/update_download.hpp"

#include "support/content_length.hpp"
#include "support/http_status.hpp"
#include "support/huge_pages.hpp"
#include "support/minisign.hpp"

namespace palumeno::updater {

Result<std::vector<std::uint8_t>> downloadUpdate(const FoundUpdate& update, const UpdaterSettings& settings,
                                                 const DownloadOptions& options, HttpClientSettings client,
                                                 const std::function<void(const nlohmann::json&)>& progress) {
  // An empty list given in the options still counts as given and replaces the update's headers;
  // only an absent one falls back to them.
  HttpHeaders headers = options.headers.value_or(update.headers);
  if (!findHeader(headers, "accept")) headers.push_back({"accept", "application/octet-stream"});
  // The client settings came in by value, so what is set here lasts for this download alone.
  client.timeout = options.timeout ? options.timeout : update.timeout;
  client.proxy = update.proxy;
  client.acceptInvalidCerts = settings.dangerousAcceptInvalidCerts;
  client.acceptInvalidHostnames = settings.dangerousAcceptInvalidHostnames;

  // A prehashed signature's digest is taken as the chunks arrive, while the network keeps us waiting anyway,
  // rather than in a second pass over the whole installer. A key or signature that does not read still fails
  // only once the download is over, with the same text; a legacy signature is still checked on the whole.
  auto keyAndSignature = readKeyAndSignature(settings.pubkey, update.download.signature);
  // Stays empty for an unreadable pair, a legacy signature or a verifier that would not start; the
  // last two are then decided by the whole-buffer check at the end.
  std::optional<MinisignVerifier> digest;
  if (keyAndSignature && keyAndSignature->signature.prehashed)
    if (auto verifier = MinisignVerifier::start(keyAndSignature->key, keyAndSignature->signature))
      digest.emplace(std::move(*verifier));

  std::vector<std::uint8_t> installer;
  // The callback can only answer true or false, so these record why it said false.
  bool started = false, refused = false, tooLarge = false;
  long status = 0;
  auto outcome = httpGet(update.download.url, headers, client, [&](const HttpAnswer& head, std::string_view chunk) {
    status = head.status;
    // The assignment yields true and the negation turns it into false, so the flag is set and the
    // chunk turned away in one step. The body of an error answer is never stored or reported as
    // progress.
    if (head.status < 200 || head.status > 299) return !(refused = true);
    if (!started) {
      started = true;
      auto length = contentLength(findHeader(head.headers, "content-length"));
      // Room for what the server announces, within reason: a claim is no promise.
      if (length) {
        // An announced 5 GiB reserves 1 GiB. The hint below needs the buffer's address, so it has
        // to follow the reservation.
        installer.reserve(static_cast<std::size_t>(std::min(*length, kLargestInstaller)));
        preferHugePages(installer.data(), installer.capacity());
      }
      progress(
          {{"event", "Started"}, {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}});
    }
    progress({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
    // Tested before the insert, so the buffer never grows past the limit; a body of exactly 1 GiB
    // still passes.
    if (installer.size() + chunk.size() > kLargestInstaller) return !(tooLarge = true);
    installer.insert(installer.end(), chunk.begin(), chunk.end());
    // The digest reads the bytes just appended, the tail of the buffer, so it covers exactly what
    // is answered later.
    if (digest) digest->update(std::span(installer).last(chunk.size()));
    return true;
  });
  if (!outcome) return outcome.failure();
  if (outcome->bodyError) return Error{*outcome->bodyError, ErrorKind::Network};
  // Read again from the finished answer, because a response without a body may never have run the
  // callback.
  status = outcome->answer.status;
  if (refused || status < 200 || status > 299)
    return Error{"`Download request failed with status: " + statusWithReason(status) + "`", ErrorKind::Network};
  if (tooLarge) return Error{"the update is larger than any installer (1 GiB)"};
  progress({{"event", "Finished"}});

  if (!keyAndSignature) return keyAndSignature.failure();
  // Until this succeeds the buffer is unverified and must not leave the function.
  auto verified =
      digest ? digest->finish() : verifyMinisign(keyAndSignature->key, keyAndSignature->signature, installer);
  if (!verified) return verified.failure();
  return installer;
}

}  // namespace palumeno::updater
