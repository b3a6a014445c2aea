// The shared command-line parser: the same help, version and error wording for
// every program, operands kept in order for WinMain.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/window_id.h"
#include "options.h"

namespace {

// Runs the shared command-line parser over one option table for two programs, a saver that also
// takes long options with one dash and a tool that does not. The parse helper builds an argv,
// gives the parser temporary files in place of stdout and stderr, and returns its result with both
// texts. The tests compare status, wording, operands and option values; the last two check the
// number and window id readers directly.
enum { kDelay = 256, kFps, kRoot, kWindowId };
const options::Program kSaver = {"morvelant", "[OPTION]... [/c]", "About.", "9.9", true};
const options::Program kTool = {"morvelant-tool", "[OPTION]...", "", "9.9", false};
// An option with a letter uses that letter as its id, so the ids of the others start at 256, above
// the plain character codes.
const std::vector<options::Option> kOptions = {
    {"delay", 0, options::Takes::Value, "MS", "delay", kDelay},
    {"fps", 0, options::Takes::Nothing, nullptr, "fps", kFps},
    {"root", 0, options::Takes::Nothing, nullptr, "root", kRoot},
    {"window-id", 0, options::Takes::Value, "ID", "window", kWindowId},
    {"output", 'o', options::Takes::Value, "FILE", "output", 'o'},
};

struct Outcome {
  options::Result result;
  std::string out, err;
};

// Reads a stream back from its start and closes it, so each file can be read only once. The
// character is held in an int so that EOF stays distinct from a byte of 0xFF.
std::string slurp(FILE* f) {
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  std::fclose(f);
  return text;
}

// The arguments are taken by value because argv needs writable strings that live through the call.
// The count leaves out the closing null: for {"--help"} argv holds three entries and argc is 2.
Outcome parse(const options::Program& program, std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>(program.name)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  Outcome o;
  o.result = options::parse(program, kOptions, int(argv.size()) - 1, argv.data(), out, err);
  o.out = slurp(out);
  o.err = slurp(err);
  return o;
}

TEST(Options, HelpVersionAndErrorsSayTheSameForEveryProgram) {
  struct Row {
    const options::Program* program;
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of stdout
    const char* err;  // all of stderr
  };
  // Status 0 goes with text on stdout alone and 2 with one line on stderr. For "--bogus=3" the
  // message names the option without its value.
  const Row rows[] = {
      {&kSaver, {"--help"}, 0, "usage: morvelant [OPTION]... [/c]\n", ""},
      {&kSaver, {"-h", "/c"}, 0, "usage: morvelant", ""},
      {&kSaver, {"/c", "--version"}, 0, "morvelant 9.9\n", ""},
      // One-dash programs show both spellings; the tools show theirs.
      {&kSaver, {"--help"}, 0, "\n  -delay, --delay MS          delay\n", ""},
      {&kSaver, {"-help"}, 0, "\n  -window-id, --window-id ID  window\n", ""},
      {&kTool, {"--help"}, 0, "\n  --delay MS         delay\n", ""},
      {&kTool, {"--help"}, 0, "\n  -o, --output FILE  output\n", ""},
      {&kTool, {"--version"}, 0, "morvelant-tool 9.9\n", ""},
      {&kSaver, {"--bogus"}, 2, "", "morvelant: unknown option '--bogus'; see --help\n"},
      {&kSaver, {"-bogus"}, 2, "", "morvelant: unknown option '-bogus'; see --help\n"},
      {&kSaver, {"-c"}, 2, "", "morvelant: unknown option '-c'; see --help\n"},
      {&kTool, {"-x"}, 2, "", "morvelant-tool: unknown option '-x'; see --help\n"},
      {&kTool, {"--bogus=3"}, 2, "", "morvelant-tool: unknown option '--bogus'; see --help\n"},
      {&kSaver, {"--delay"}, 2, "", "morvelant: option '--delay' needs a value; see --help\n"},
      {&kTool, {"-o"}, 2, "", "morvelant-tool: option '-o' needs a value; see --help\n"},
      {&kSaver, {"--fps=1"}, 2, "", "morvelant: option '--fps' takes no value; see --help\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    Outcome o = parse(*row.program, row.args);
    EXPECT_EQ(o.result.exit_status, row.status);
    // An empty string is found in any text, so rows that expect no output need the second, exact
    // check below.
    EXPECT_NE(o.out.find(row.out), std::string::npos) << o.out;
    if (*row.out == '\0') {
      EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(o.err, row.err);
  }
}

TEST(Options, OperandsReachTheProgramInOrderAndOptionsAnywhere) {
  // "1234" stays an operand because -fps takes no value. "--" ends the options and is itself
  // dropped, so the "-c" after it is an operand here, although alone it is an unknown option.
  Outcome o = parse(kSaver, {"/p", "-fps", "1234", "--delay", "250", "-window-id", "0x400008", "-root", "--", "-c"});
  // A status of -1 means that parsing succeeded and the program should go on.
  ASSERT_EQ(o.result.exit_status, -1) << o.err;
  EXPECT_EQ(options::joined(o.result.operands), "/p 1234 -c");
  ASSERT_EQ(o.result.given.size(), 4u);
  EXPECT_EQ(o.result.given[0].id, kFps);
  EXPECT_EQ(o.result.given[1].id, kDelay);
  EXPECT_EQ(o.result.given[1].value, "250");
  EXPECT_EQ(o.result.given[2].id, kWindowId);
  EXPECT_EQ(o.result.given[2].value, "0x400008");
  EXPECT_EQ(o.result.given[3].id, kRoot);
  // Values joined with '=' and a tool's one-letter forms.
  Outcome t = parse(kTool, {"--delay=7", "-ofile.cpp", "script.rc", "-o", "second"});
  ASSERT_EQ(t.result.exit_status, -1) << t.err;
  EXPECT_EQ(t.result.given[0].value, "7");
  EXPECT_EQ(t.result.given[1].value, "file.cpp");
  EXPECT_EQ(t.result.given[2].value, "second");
  EXPECT_EQ(options::joined(t.result.operands), "script.rc");
  // Blanks inside operands stay; an empty line stays empty.
  EXPECT_EQ(options::joined(parse(kSaver, {"/s", "two  blanks", " "}).result.operands), "/s two  blanks  ");
  EXPECT_EQ(options::joined(parse(kSaver, {}).result.operands), "");
}

TEST(Options, NumbersAreDigitsWithinTheirRange) {
  unsigned long v = 99;
  EXPECT_TRUE(options::parse_unsigned("1500", 65535, v));
  EXPECT_EQ(v, 1500u);
  EXPECT_TRUE(options::parse_unsigned("0", 65535, v));
  EXPECT_EQ(v, 0u);
  // The last text has 23 digits, more than 64 bits can hold, and must be refused, not wrapped
  // round into the range.
  for (const char* bad : {"", "-1", "+1", " 1", "1 ", "65536", "1e3", "0x10", "99999999999999999999999"})
    EXPECT_FALSE(options::parse_unsigned(bad, 65535, v)) << bad;
}

TEST(Options, WindowIdsAsXScreenSaverWritesThem) {
  struct Row {
    const char* text;
    bool good;
    unsigned long id;
  };
  const Row rows[] = {
      {"0x400008", true, 0x400008},
      {"0X1f", true, 0x1f},
      {"123", true, 123},
      {"", false, 0},
      {"0", false, 0},
      {"0x0", false, 0},
      {" 5", false, 0},
      {"+5", false, 0},
      {"-5", false, 0},
      {"0x", false, 0},
      {"0xZZ", false, 0},
      {"12abc", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Row& row : rows) {
    // The 7 is a marker: refused text must leave the caller's variable as it was. Zero is refused
    // in decimal and in hex, so it never comes back as a window id.
    unsigned long id = 7;
    EXPECT_EQ(host::parse_window_id(row.text, id), row.good) << row.text;
    EXPECT_EQ(id, row.good ? row.id : 7u) << row.text;
  }
}

}  // namespace
