#pragma once
// A Windows program receives one command line, which its runtime splits into arguments. These build one that
// splits back into exactly the arguments given, and split one as the system's own splitter does. OS-free, UTF-8
// in and out: the characters that matter (space, tab, double quote, backslash) are ASCII, so the bytes of other
// characters pass through untouched.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace palumeno::platform::windowsos {

// One argument as the splitter takes it back: unchanged when it holds nothing the splitter reads; otherwise in
// double quotes, each double quote escaped with a backslash and every run of backslashes before a double
// quote, or before the closing one, doubled.
std::string quoteWindowsArgument(std::string_view argument);

// The program in plain double quotes (a Windows file name holds none, and the splitter reads the program's
// name without escapes), then each argument quoted, joined by single spaces.
std::string windowsCommandLine(std::string_view program, std::span<const std::string> arguments);

// The arguments a command line holds, the program's name first, split as the system's splitter does: the name
// up to the next double quote when it starts with one, else up to a blank; then blanks (space, tab) separate
// arguments outside quotes, 2n backslashes before a double quote give n and the quote opens or closes, 2n+1
// give n and a literal quote, other backslashes stay, and within quotes a run of quotes gives one literal
// quote for each third.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

}  // namespace palumeno::platform::windowsos
