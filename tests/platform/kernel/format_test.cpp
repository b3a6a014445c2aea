// wsprintf with the 16-bit platform's integer widths, and the lstr* helpers.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_config.h"
#include "windows.h"

namespace {

// Runs wsprintf and the lstr* helpers over small tables of input and expected text, then checks
// that MakeProcInstance hands back the procedure it was given. format_int feeds one integer
// through wsprintf and also compares the returned length with strlen, so each integer row tests
// text and count together. The 1025-byte buffers hold the longest output, 1024 characters, plus
// the terminator.
std::string format_int(const char* format, int32_t value) {
  char buffer[1025];
  int length = wsprintf(buffer, format, value);
  EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)));
  return buffer;
}

TEST(Wsprintf, Integers) {
  struct Row {
    const char* format;
    int32_t value;
    const char* expect;
  };
  // 70000 is 0x11170: its low 16 bits, 0x1170, print as 4464 with %u, while %lu keeps the whole
  // value. The same cut makes 65535 print as -1 with %d.
  const Row rows[] = {
      {"%u", 250, "250"},
      {"%u", 0, "0"},
      {"%u", 65535, "65535"},
      {"%u", -1, "65535"},  // without 'l' only 16 bits count
      {"%u", 70000, "4464"},
      {"%d", 65535, "-1"},
      {"%d", 32768, "-32768"},
      {"%i", -250, "-250"},
      {"%lu", 70000, "70000"},
      {"%lu", -1, "4294967295"},
      {"%ld", -70000, "-70000"},
      {"%li", 2147483647, "2147483647"},
      {"%ld", INT32_MIN, "-2147483648"},
      {"%x", 0x12345678, "5678"},
      {"%lx", 0x12345678, "12345678"},
      {"%X", 0xBEEF, "BEEF"},
      {"%5d", 42, "   42"},
      {"%-5d|", 42, "42   |"},
      {"%05d", -42, "-0042"},
      {"%-05d|", 7, "7    |"},
      {"%04X", 0xA, "000A"},
      {"%c", 'A', "A"},
      {"[%3c]", 'x', "[  x]"},
      {"100%%", 0, "100%"},
      {"Delay=%u ms", 1500, "Delay=1500 ms"},
  };
  for (const Row& row : rows) EXPECT_EQ(format_int(row.format, row.value), row.expect) << row.format;
}

TEST(Wsprintf, StringsAndMixed) {
  char buffer[1025];
  struct Row {
    const char* format;
    const char* text;
    const char* expect;
  };
  const Row rows[] = {
      {"%s", "control.ini", "control.ini"}, {"[%8s]", "abc", "[     abc]"}, {"[%-8s]", "abc", "[abc     ]"},
      {"[%2s]", "abcd", "[abcd]"},          {"%s", nullptr, "(null)"},
  };
  for (const Row& row : rows) {
    wsprintf(buffer, row.format, row.text);
    EXPECT_STREQ(buffer, row.expect) << row.format;
  }
  // The three arguments must be consumed at their own widths, or the later ones would print
  // wrongly; the 19 characters leave out the terminator.
  EXPECT_EQ(wsprintf(buffer, "%s=%u (%lx)", "Delay", 1500, static_cast<LONG>(0xABCDEF)), 19);
  EXPECT_STREQ(buffer, "Delay=1500 (abcdef)");
}

TEST(Wsprintf, OutputIsCappedAt1024) {
  // Heap buffers of exactly 1025 bytes: any write past the cap is caught.
  std::vector<char> buffer(1025, 'Z');
  std::string long_format(3000, 'a');
  EXPECT_EQ(wsprintf(buffer.data(), long_format.c_str()), 1024);
  EXPECT_EQ(buffer[1024], '\0');
  // The padding comes before the digit, so the cap cuts off the 5 and the last character kept is a
  // space.
  EXPECT_EQ(wsprintf(buffer.data(), "%99999d", 5), 1024);
  EXPECT_EQ(buffer[1023], ' ');
  std::string text(2000, 's');
  // The cap counts the whole output: after "ab" there is room for 1022 of the 2000 characters.
  EXPECT_EQ(wsprintf(buffer.data(), "ab%s", text.c_str()), 1024);
  EXPECT_EQ(std::string(buffer.data(), 3), "abs");
}

TEST(LStrings, NullSafe) {
  EXPECT_EQ(lstrlen(nullptr), 0);
  EXPECT_EQ(lstrlen("control.ini"), 11);
  EXPECT_EQ(lstrcmpi("Control.INI", "control.ini"), 0);
  // Plain byte order would put "B" (66) before "a" (97); ignoring case turns that round.
  EXPECT_LT(lstrcmpi("a", "B"), 0);
  EXPECT_GT(lstrcmpi("b", "A"), 0);
  EXPECT_LT(lstrcmpi("ab", "abc"), 0);
  EXPECT_EQ(lstrcmpi(nullptr, ""), 0);
  EXPECT_LT(lstrcmpi(nullptr, "x"), 0);
  char buffer[16] = "old";
  EXPECT_EQ(lstrcpy(buffer, "new"), buffer);
  EXPECT_STREQ(buffer, "new");
  EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
  // A null source must leave the target as it was, hence the second look at "new".
  EXPECT_EQ(lstrcpy(buffer, nullptr), nullptr);
  EXPECT_STREQ(buffer, "new");
}

TEST(ProcInstance, IsTheProcedure) {
  FARPROC procedure = reinterpret_cast<FARPROC>(&lstrlen);
  FARPROC instance = MakeProcInstance(procedure, nullptr);
  EXPECT_EQ(instance, procedure);
  // The pointer is cast back to lstrlen's real type before the call.
  EXPECT_EQ(reinterpret_cast<int (*)(LPCSTR)>(instance)("abc"), 3);
  FreeProcInstance(instance);
  EXPECT_EQ(MakeProcInstance(nullptr, nullptr), nullptr);
  kernel_test::ScopedEnv warnings("MORVELANT_WARN", "1");
  ::testing::internal::CaptureStderr();
  FreeProcInstance(instance);  // already freed
  std::string warning = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(warning.find("FreeProcInstance"), std::string::npos);
}

}  // namespace
