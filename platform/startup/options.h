// The command line of the four programs (morvelant, morvelant-record,
// morvelant-figures, morvelant-rc): one parser over getopt_long, so all four say
// --help, --version and their errors the same way.
//
//   NAME --help, -h     usage on stdout, exit 0
//   NAME --version      "NAME VERSION" on stdout, exit 0
//   NAME --bogus        "NAME: unknown option '--bogus'; see --help" on stderr, exit 2
//
// No platform code: a program parses its line before it starts anything.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace options {

enum class Takes { Nothing, Value };

struct Option {
  const char* name;  // the long name without its dashes: "delay"
  char letter;       // a one-letter form, or 0
  Takes takes;
  const char* value_name;  // "MS" in the usage; null for Takes::Nothing
  const char* help;        // one line for --help; null keeps the option out of it
  int id;                  // what the program gets back; `letter` or 256 and up
};

struct Program {
  const char* name;      // "morvelant"
  const char* synopsis;  // what follows the name on the usage line: "[OPTION]... [/c | /s]"
  const char* about;     // a sentence or two under it
  const char* version;
  // Hacks and X programs take their long options after one dash too (-fps, -root).
  bool single_dash_long = false;
};

struct Given {
  int id = 0;
  std::string value;
};

struct Result {
  int exit_status = -1;               // -1: go on; else the program exits with it now (help, version, error)
  std::vector<Given> given;           // the options in the order given
  std::vector<std::string> operands;  // everything that is no option, in order
};

Result parse(const Program& program, const std::vector<Option>& known, int argc, char** argv, FILE* out = stdout,
             FILE* err = stderr);

// "NAME: WHAT; see --help" on `err`; the status a usage error exits with (2).
int usage_error(const Program& program, const std::string& what, FILE* err = stderr);

// A decimal number from 0 to `max`, nothing else (no sign, no blanks, no suffix).
bool parse_unsigned(const std::string& text, unsigned long max, unsigned long& value);

// The project's version ("1.0"), for --version.
const char* project_version();

// The operands joined by single blanks, otherwise as given.
std::string joined(const std::vector<std::string>& operands);

}  // namespace options
