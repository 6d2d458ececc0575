/*
 * Prepares folders and copies of the recorder program, then waits for and parses what a started
 * copy wrote. A test calls recordTo before it starts anything, because the file's name travels in
 * the environment the new process inherits, and awaitRecord afterwards.
 */
#include "recorded_start.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/windows/wide_text.hpp"

namespace palumeno::testing {
namespace fs = std::filesystem;
using platform::windowsos::toUtf8;

TempFolder::TempFolder() {
  std::random_device random;
  path_ = fs::temp_directory_path() / (L"palumeno till \u00e8 " + std::to_wstring(random()));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  // The overload with an error code keeps the destructor from throwing when a file is still in
  // use.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void placeRecorder(const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(fs::path(PALUMENO_ARGV_RECORDER), to);
}

void recordTo(const fs::path& file) { SetEnvironmentVariableW(L"PALUMENO_RECORD_TO", file.c_str()); }

std::string utf8Path(const fs::path& path) { return toUtf8(path.native()); }

namespace {

std::vector<std::string> takeList(const std::vector<std::string>& items, std::size_t& at) {
  std::vector<std::string> list;
  // A missing or shortened list gives fewer items instead of reading past the end.
  if (at >= items.size()) return list;
  std::size_t count = std::stoul(items[at++]);
  for (std::size_t i = 0; i < count && at < items.size(); ++i) list.push_back(items[at++]);
  return list;
}

}  // namespace

std::optional<Record> awaitRecord(const fs::path& file, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  std::error_code error;
  // The recorder moves its finished file to this name, so a file that exists is already complete.
  while (!fs::exists(file, error)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream in(file.c_str(), std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    items.push_back(all.substr(start, end - start));
  if (items.empty()) return std::nullopt;
  Record record;
  record.commandLine = items[0];
  // Item 0 is the raw command line; takeList moves this index past each count and its items, so
  // the two calls must keep the record's order.
  std::size_t at = 1;
  record.runtimeArguments = takeList(items, at);
  record.systemArguments = takeList(items, at);
  return record;
}

}  // namespace palumeno::testing
