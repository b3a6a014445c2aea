// The preprocessor and tokenizer: a script and the headers it includes become one
// list of tokens, with #define'd names already replaced by their definitions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rc.h"

namespace rc {

struct Token {
  enum class Kind { Identifier, Number, String, Punct };
  Kind kind = Kind::Punct;
  std::string text;   // the identifier, the string's value, or the punctuation character
  int64_t value = 0;  // for numbers
  Location at;

  bool is(char punct) const { return kind == Kind::Punct && text.size() == 1 && text[0] == punct; }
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

std::vector<Token> preprocess(const std::filesystem::path& script, const Options& options,
                              std::vector<std::filesystem::path>* read);

// Finds `name` next to the file that names it, then in the include directories.
std::filesystem::path find_file(const std::string& name, const std::filesystem::path& besides, const Options& options);

}  // namespace rc
