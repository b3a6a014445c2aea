/*
 * Turns a command line into options and operands by way of getopt, from a table the program
 * supplies. The same table yields getopt's input and the help text, and help and version are added
 * to both here. Parsing stops at the first help, version or error, prints its text and reports it
 * through exit_status; otherwise that stays -1 and the caller walks the collected options and
 * operands. getopt's state is global, so two parses must not run at once.
 */
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace options {

namespace {

// Beyond any character, so neither can be taken for a short option's letter; a program's own ids
// must keep clear of both.
constexpr int kHelp = 0x7001;
constexpr int kVersion = 0x7002;

// The option as it was typed, without a value joined by '='.
std::string typed(char** argv, int at) {
  if (at <= 0 || argv[at] == nullptr) return "?";
  std::string text = argv[at];
  size_t eq = text.find('=');
  if (eq != std::string::npos && text.rfind("-", 0) == 0) text.resize(eq);
  return text;
}

void print_usage(const Program& program, const std::vector<Option>& known, FILE* out) {
  std::fprintf(out, "usage: %s %s\n", program.name, program.synopsis);
  if (program.about && *program.about) std::fprintf(out, "%s\n", program.about);
  std::fprintf(out, "\noptions:\n");
  // A program that takes one dash shows both spellings, so either one a user
  // has read elsewhere is found here.
  auto left = [&](char letter, const char* name, const char* value) {
    std::string text = "  ";
    if (letter) text += std::string("-") + letter + ", ";
    if (program.single_dash_long) text += std::string("-") + name + ", ";
    text += std::string("--") + name;
    if (value) text += std::string(" ") + value;
    return text;
  };
  struct Line {
    std::string left;
    const char* help;
  };
  std::vector<Line> lines;
  for (const Option& entry : known)
    if (entry.help)
      lines.push_back(
          {left(entry.letter, entry.name, entry.takes == Takes::Value ? entry.value_name : nullptr), entry.help});
  lines.push_back({left('h', "help", nullptr), "show this help and exit"});
  lines.push_back({left(0, "version", nullptr), "show the version and exit"});
  size_t width = 0;
  for (const Line& line : lines) width = std::max(width, line.left.size());
  for (const Line& line : lines) std::fprintf(out, "%-*s  %s\n", int(width), line.left.c_str(), line.help);
}

}  // namespace

int usage_error(const Program& program, const std::string& what, FILE* err) {
  std::fprintf(err, "%s: %s; see --help\n", program.name, what.c_str());
  return 2;
}

Result parse(const Program& program, const std::vector<Option>& known, int argc, char** argv, FILE* out, FILE* err) {
  Result result;
  std::vector<option> longs;
  // ':' first: a missing value is told apart from an unknown option; '-' would
  // hand operands back in place, and permuting gives them in order all the same.
  std::string shorts = ":h";
  for (const Option& entry : known) {
    longs.push_back({entry.name, entry.takes == Takes::Value ? required_argument : no_argument, nullptr, entry.id});
    if (entry.letter) {
      // getopt returns the letter itself for the short form but entry.id for the long one, so both
      // spellings reach the caller alike only when the id equals the letter.
      shorts += entry.letter;
      if (entry.takes == Takes::Value) shorts += ':';
    }
  }
  longs.push_back({"help", no_argument, nullptr, kHelp});
  longs.push_back({"version", no_argument, nullptr, kVersion});
  longs.push_back({nullptr, 0, nullptr, 0});

  opterr = 0;
  optind = 0;  // a fresh start, also for a second parse in the same process
  for (;;) {
    optopt = 0;
    int index = -1;
    int c = program.single_dash_long ? getopt_long_only(argc, argv, shorts.c_str(), longs.data(), &index)
                                     : getopt_long(argc, argv, shorts.c_str(), longs.data(), &index);
    if (c == -1) break;
    // The first one met decides: "--help --bogus" shows the help with status 0, "--bogus --help"
    // ends as a usage error.
    if (c == 'h' || c == kHelp) {
      print_usage(program, known, out);
      result.exit_status = 0;
      return result;
    }
    if (c == kVersion) {
      std::fprintf(out, "%s %s\n", program.name, program.version);
      result.exit_status = 0;
      return result;
    }
    if (c == '?' || c == ':') {
      std::string what;
      // optopt tells the cases apart: the letter for a bad short option, 0 for an unknown long
      // one, the option's id for a long one with a wrong or missing value. With id 257 for fps,
      // "--fps=3" gives '?' and 257, so the message says that '--fps' takes no value. An id may
      // itself be a letter, hence the look for "--".
      bool short_one = optopt > 0 && optopt < 256 && index < 0 &&
                       !(argv[optind - 1] != nullptr && std::strncmp(argv[optind - 1], "--", 2) == 0);
      std::string option_text = short_one ? std::string("-") + char(optopt) : typed(argv, optind - 1);
      if (c == ':') {
        what = "option '" + option_text + "' needs a value";
      } else if (optopt != 0 && !short_one) {
        what = "option '" + option_text + "' takes no value";
      } else {
        what = "unknown option '" + option_text + "'";
      }
      result.exit_status = usage_error(program, what, err);
      return result;
    }
    result.given.push_back({c, optarg ? optarg : ""});
  }
  for (int i = optind; i < argc; ++i) result.operands.emplace_back(argv[i]);
  return result;
}

bool parse_unsigned(const std::string& text, unsigned long max, unsigned long& value) {
  if (text.empty() || text.size() > 20) return false;
  // strtoul alone would skip leading blanks and accept a sign, turning "-1" into a huge number.
  // With max 65535, "007" gives 7 and "65536" is refused; `value` is written only on success.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  errno = 0;
  unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
  if (errno != 0 || n > max) return false;
  value = n;
  return true;
}

const char* project_version() { return MORVELANT_VERSION; }

std::string joined(const std::vector<std::string>& operands) {
  std::string line;
  for (size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) line += ' ';
    line += operands[i];
  }
  return line;
}

}  // namespace options
