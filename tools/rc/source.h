// The preprocessor and tokenizer: a script and the headers it includes become one
// list of tokens, with #define'd names already replaced by their definitions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rc.h"

namespace rc {

// A keyword of the script language (upper case) matches a word without regard to case.
bool is_keyword(std::string_view word, const char* keyword);

struct Token {
  enum class Kind { Identifier, Number, String, Punct };
  Kind kind = Kind::Punct;
  std::string text;   // the identifier, the string's value, or the punctuation character
  int64_t value = 0;  // for numbers
  // Where it came from: the file's name, which the token list keeps (one copy a
  // file, not a token), and the line.
  const std::string* file = nullptr;
  int line = 0;

  Location at() const { return Location{file != nullptr ? *file : std::string(), line}; }
  char punct = 0;  // a punctuation token's character, kept apart so that is() costs one comparison

  bool is(char c) const { return punct == c && kind == Kind::Punct; }
  // Keywords of the script language match without regard to case.
  bool is(const char* keyword) const;
};

// Every input (script, header, icon, module definition) is a regular file of at
// most kMaxInputBytes, read whole; anything else fails as "from: message". The
// files are those of options.files when it is set, else the file system's.
constexpr uintmax_t kMaxInputBytes = uintmax_t{4} << 20;
std::string read_input(const std::filesystem::path& path, const Location& from, const Options& options = {});
// Never throw: a path the file system refuses is no file, and is its own canonical form.
bool is_file(const std::filesystem::path& path, const Options& options = {});
std::filesystem::path canonical_or_same(const std::filesystem::path& path, const Options& options = {});

// A refusal kept instead of thrown while a script is read, so that it costs no
// unwinding through the recursion of includes, definitions and expressions: the
// first one counts, and the reader stops there.
struct Failure {
  bool failed = false;
  Location at;
  std::string message;

  void set(const Location& where, std::string text) {
    if (failed) return;
    failed = true;
    at = where;
    message = std::move(text);
  }
  // "file:line: message", as an rc::Error reads.
  std::string what() const;
};

struct TokenList {
  std::vector<Token> tokens;
  std::vector<std::unique_ptr<const std::string>> files;  // the names the tokens point to
};

// The script's tokens; false, with `failure` set, when it is refused. Reading a
// file can still throw an rc::Error.
bool preprocess(const std::filesystem::path& script, const Options& options, std::vector<std::filesystem::path>* read,
                TokenList& out, Failure& failure);

// Finds `name` next to the file that names it, then in the include directories.
std::filesystem::path find_file(const std::string& name, const std::filesystem::path& besides, const Options& options);

}  // namespace rc
