#include "hosted_site.hpp"

#include <stdexcept>

#include <curl/curl.h>

namespace palumeno::testing {

namespace {
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}
}  // namespace

nlohmann::json HostedSite::requests() const {
  std::string body;
  CURL* curl = curl_easy_init();
  std::string url = "https://127.0.0.1:" + std::to_string(port()) + "/__requests";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // The site's certificate is made up on the spot; only its own requests log is read here.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  CURLcode result = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (result != CURLE_OK) throw std::runtime_error("cannot read the hosted site's log");
  return nlohmann::json::parse(body);
}

}  // namespace palumeno::testing
