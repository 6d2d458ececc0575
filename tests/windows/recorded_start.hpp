#pragma once
// What the tests learn from the stand-in program (argv_recorder.exe) that the host starts: where to put it, and
// what it was given.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace palumeno::testing {

// A new folder of its own in the temporary folder, removed at the end; its name has a blank and a non-ASCII
// letter, as a user's folder may.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The stand-in's record: its raw command line and its arguments as the C runtime and as the system split them.
struct Record {
  std::string commandLine;
  std::vector<std::string> runtimeArguments;
  std::vector<std::string> systemArguments;
};

// A copy of the stand-in program at `to`, which it must not be yet.
void placeRecorder(const std::filesystem::path& to);

// Tells every stand-in started from now on to write its record to `file` (an environment variable, inherited).
void recordTo(const std::filesystem::path& file);

// The record once the stand-in has written it; none when it has not within the time.
std::optional<Record> awaitRecord(const std::filesystem::path& file,
                                  std::chrono::milliseconds limit = std::chrono::seconds(30));

// The path in UTF-8, as the host takes paths.
std::string utf8Path(const std::filesystem::path& path);

}  // namespace palumeno::testing
