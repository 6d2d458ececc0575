// Fails the build when the page API's wrappers and the declared command groups differ.
// Usage: check-page-wrappers <global_api.js>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/command_groups.hpp"
#include "page_wrappers.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: check-page-wrappers <global_api.js>\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) {
    std::cerr << "check-page-wrappers: cannot read " << argv[1] << "\n";
    return 2;
  }
  auto faults = palumeno::pageWrapperFaults(palumeno::readPageWrappers(text.str()), palumeno::kCommandGroups);
  for (const auto& fault : faults) std::cerr << argv[1] << ": " << fault << "\n";
  return faults.empty() ? 0 : 1;
}
