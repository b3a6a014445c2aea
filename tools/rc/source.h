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

std::vector<Token> preprocess(const std::filesystem::path& script, const Options& options,
                              std::vector<std::filesystem::path>* read);

// Finds `name` next to the file that names it, then in the include directories.
std::filesystem::path find_file(const std::string& name, const std::filesystem::path& besides,
                                const Options& options);

}  // namespace rc
