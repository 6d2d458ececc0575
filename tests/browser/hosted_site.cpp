#include "hosted_site.hpp"

#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

namespace palumeno::testing {

HostedSite::HostedSite(const std::string& hostName) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execlp("python3", "python3", PALUMENO_FIXTURES_DIR "/hosted_site.py", hostName.c_str(), nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  stdinFd_ = in[1];
  FILE* output = fdopen(out[0], "r");
  char line[256];
  while ((!port_ || spki_.empty()) && fgets(line, sizeof line, output)) {
    std::string text(line);
    if (text.starts_with("PORT ")) port_ = std::stoi(text.substr(5));
    if (text.starts_with("SPKI ")) spki_ = text.substr(5, text.find_last_not_of("\r\n") - 4);
  }
  fclose(output);
  if (!port_ || spki_.empty()) throw std::runtime_error("the hosted test site did not start");
}

HostedSite::~HostedSite() {
  close(stdinFd_);
  int status = 0;
  waitpid(pid_, &status, 0);
}

namespace {
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}
}  // namespace

nlohmann::json HostedSite::requests() const {
  std::string body;
  CURL* curl = curl_easy_init();
  std::string url = "https://127.0.0.1:" + std::to_string(port_) + "/__requests";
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
