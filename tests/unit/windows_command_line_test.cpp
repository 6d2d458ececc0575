/*
 * Checks the quoting of arguments into one command line and the splitting of such a line against
 * each other and against fixed expectations. One table pairs arguments with their quoted form and
 * drives the quoting test and the round trip; the other pairs raw lines with the words they must
 * give. On Windows both tables also run through CommandLineToArgvW, so a row added to either must
 * hold for the real system too.
 */
#include "platform/windows/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include "platform/windows/wide_text.hpp"
#endif

namespace palumeno::platform::windowsos {
namespace {

using Words = std::vector<std::string>;

struct QuoteCase {
  std::string argument;
  std::string quoted;
};

// Arguments a program might be started again with, including every character the splitter reads.
const QuoteCase kQuoteCases[] = {
    {"plain", "plain"},
    {"", R"("")"},
    {"a b", R"("a b")"},
    {"a\tb", "\"a\tb\""},
    {"line\nbreak", "\"line\nbreak\""},
    {R"(a"b)", R"("a\"b")"},
    {R"(")", R"("\"")"},
    {R"("")", R"("\"\"")"},
    {R"(a\b)", R"(a\b)"},
    {R"(a\\b)", R"(a\\b)"},
    {R"(a\"b)", R"("a\\\"b")"},
    {R"(a\\"b)", R"("a\\\\\"b")"},
    {R"(C:\dir\)", R"(C:\dir\)"},
    {R"(C:\my dir\)", R"("C:\my dir\\")"},
    {R"(C:\my dir\\)", R"("C:\my dir\\\\")"},
    {R"(\\server\share\x y)", R"("\\server\share\x y")"},
    {"--name=caf\xC3\xA9 \xE2\x82\xAC", "\"--name=caf\xC3\xA9 \xE2\x82\xAC\""},
    {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {R"(-k="v w")", R"("-k=\"v w\"")"},
    {"  ", R"("  ")"},
};

TEST(WindowsCommandLine, QuotesEachArgumentAsTheSplitterReadsIt) {
  for (const auto& [argument, quoted] : kQuoteCases) EXPECT_EQ(quoteWindowsArgument(argument), quoted) << argument;
}

TEST(WindowsCommandLine, EveryArgumentSplitsBackUnchanged) {
  Words all;
  for (const auto& row : kQuoteCases) all.push_back(row.argument);
  const std::string program = R"(C:\Program Files\Palumeno\palumeno.exe)";
  // All the arguments share one line, so a quote left open by one of them would swallow its
  // neighbours and show up here.
  const std::string line = windowsCommandLine(program, all);
  Words expected{program};
  expected.insert(expected.end(), all.begin(), all.end());
  EXPECT_EQ(splitWindowsCommandLine(line), expected) << line;
  // Each argument also stands alone at the end of a line, where no later word can hide a wrongly
  // handled trailing blank or backslash.
  for (const auto& row : kQuoteCases) {
    Words one{row.argument};
    EXPECT_EQ(splitWindowsCommandLine(windowsCommandLine("p.exe", one)), (Words{"p.exe", row.argument}))
        << row.argument;
  }
  EXPECT_EQ(windowsCommandLine(program, {}), "\"" + program + "\"");
}

struct SplitCase {
  std::string line;
  // Inside quotes, a doubled quote gives one literal quote and ends the quoted part. In p "a""b" c
  // the quote after b therefore opens a new part that runs to the end, and the second word is a"b
  // c.
  Words words;
};

// Lines no builder of ours writes, as the system splits them: the program's name without escapes, the
// documented backslash rules, and runs of quotes.
const SplitCase kSplitCases[] = {
    {R"(p "abc" d e)", {"p", "abc", "d", "e"}},
    {R"(p a\\b d"e f"g h)", {"p", R"(a\\b)", "de fg", "h"}},
    {R"(p a\\\"b c d)", {"p", R"(a\"b)", "c", "d"}},
    {R"(p a\\\\"b c" d e)", {"p", R"(a\\b c)", "d", "e"}},
    {R"("C:\dir with\p.exe"x y)", {R"(C:\dir with\p.exe)", "x", "y"}},
    {R"(C:\dir\p.exe\ "x")", {R"(C:\dir\p.exe\)", "x"}},
    {R"(p "a""b" c)", {"p", R"(a"b c)"}},
    {R"(p """a""" b)", {"p", R"("a")", "b"}},
    {R"(p """" x)", {"p", R"(" x)"}},
    {"p \t a\t\tb  ", {"p", "a", "b"}},
    {R"(p "" x)", {"p", "", "x"}},
    {R"(p "unclosed x)", {"p", "unclosed x"}},
    {R"(p trailing\)", {"p", R"(trailing\)"}},
    {"p", {"p"}},
};

TEST(WindowsCommandLine, SplitsAsTheSystemDoes) {
  for (const auto& [line, words] : kSplitCases) EXPECT_EQ(splitWindowsCommandLine(line), words) << line;
}

#ifdef _WIN32
Words systemSplit(const std::string& line) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(toWide(line).c_str(), &count);
  Words split;
  for (int i = 0; words && i < count; ++i) split.push_back(toUtf8(words[i]));
  // The array and its strings are one block, so a single free releases both, after the words were
  // copied out. On failure the pointer is null, the loop is skipped and the result is empty.
  LocalFree(words);
  return split;
}

TEST(WindowsCommandLine, TheSystemsSplitterAgrees) {
  for (const auto& row : kQuoteCases) {
    Words one{row.argument};
    EXPECT_EQ(systemSplit(windowsCommandLine("p.exe", one)), (Words{"p.exe", row.argument})) << row.argument;
  }
  for (const auto& [line, words] : kSplitCases) EXPECT_EQ(systemSplit(line), words) << line;
}
#endif

}  // namespace
}  // namespace palumeno::platform::windowsos
