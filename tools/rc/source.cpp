#include "source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace rc {

Error::Error(const std::string& file, int line, const std::string& message)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}

void fail(const Location& at, const std::string& message) { throw Error(at.file, at.line, message); }

// A name too long for the file system, or a folder we may not enter, is simply no
// file here: the caller's own "cannot find" names the line.
bool is_file(const std::filesystem::path& path, const Options& options) {
  if (options.files != nullptr) return options.files->count(path.lexically_normal().string()) != 0;
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

std::filesystem::path canonical_or_same(const std::filesystem::path& path, const Options& options) {
  if (options.files != nullptr) return path.lexically_normal();
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  return error ? path : canonical;
}

std::string read_input(const std::filesystem::path& path, const Location& from, const Options& options) {
  // Named by the line that asked for it; a file given on the command line is its own place.
  const std::string name = from.file == path.string() ? "" : "'" + path.string() + "' ";
  const std::string tooLarge =
      (name.empty() ? "" : name + "is ") + "larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
  if (options.files != nullptr) {
    auto found = options.files->find(path.lexically_normal().string());
    if (found == options.files->end()) fail(from, "cannot open " + name + "(" + std::strerror(ENOENT) + ")");
    if (found->second.size() > kMaxInputBytes) fail(from, tooLarge);
    return found->second;
  }
  // O_NONBLOCK: a FIFO named as an input is refused below, never waited on.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail(from, "cannot open " + name + "(" + std::strerror(errno) + ")");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fail(from, (name.empty() ? "" : name + "is ") + "not a regular file");
  }
  if (st.st_size > static_cast<off_t>(kMaxInputBytes)) {
    close(fd);
    fail(from, tooLarge);
  }
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t used = 0;
  for (;;) {
    if (used == text.size()) text.resize(std::min<size_t>(text.size() * 2, kMaxInputBytes + 1));
    ssize_t n = read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      close(fd);
      fail(from, "cannot read " + name + "(" + std::strerror(error) + ")");
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
    if (used > kMaxInputBytes) {
      close(fd);
      fail(from, tooLarge);
    }
  }
  close(fd);
  text.resize(used);
  return text;
}

bool Token::is(const char* keyword) const {
  if (kind != Kind::Identifier) return false;
  size_t i = 0;
  for (; keyword[i] != '\0'; ++i) {
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != keyword[i]) return false;
  }
  return i == text.size();
}

namespace {

bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// Dots belong to words so that a bare file name (morvelant.ico) is one token.
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Replaces comments by blanks in place, keeping every newline so that line numbers
// hold; strings stay as they are.
void strip_comments(std::string& text, const std::string& fileName) {
  int line = 1;
  int commentLine = 0;
  bool inComment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      continue;
    }
    if (inComment) {
      if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
        inComment = false;
        text[i + 1] = ' ';
      }
      text[i] = ' ';
      if (!inComment) ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      for (; i < text.size() && text[i] != '\n'; ++i) text[i] = ' ';
      --i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      inComment = true;
      commentLine = line;
      text[i] = text[i + 1] = ' ';
      ++i;
      continue;
    }
    if (c == '"') {
      // The string as it is; the tokenizer reports one that does not end.
      for (++i; i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
          ++i;
        } else if (text[i] == '"') {
          break;
        }
      }
      if (i < text.size() && text[i] == '\n') --i;
    }
  }
  if (inComment) throw Error(fileName, commentLine, "comment without an end");
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tokenizes one line. `pos` starts after whatever the caller has consumed.
void tokenize(std::string_view s, size_t pos, const Location& at, std::vector<Token>& out) {
  while (pos < s.size()) {
    char c = s[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos;
      continue;
    }
    Token t;
    t.at = at;
    if (is_ident_start(c)) {
      size_t end = pos;
      while (end < s.size() && is_ident_char(s[end])) ++end;
      t.kind = Token::Kind::Identifier;
      t.text = s.substr(pos, end - pos);
      if (end < s.size() && s[end] == '"' && t.text == "L") fail(at, "wide strings are not supported");
      pos = end;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = pos;
      while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])))) ++end;
      std::string word(s.substr(pos, end - pos));
      std::string digits = word;
      while (!digits.empty() &&
             (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u')) {
        digits.pop_back();
      }
      int base = 10;
      size_t first = 0;
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        first = 2;
      } else if (digits.size() > 1 && digits[0] == '0') {
        base = 8;
        first = 1;
      }
      uint64_t value = 0;
      for (size_t i = first; i < digits.size(); ++i) {
        int d = hex_digit(digits[i]);
        if (d < 0 || d >= base) fail(at, "malformed number '" + word + "'");
        value = value * base + d;
        if (value > 0xFFFFFFFFull) fail(at, "number '" + word + "' does not fit in 32 bits");
      }
      if (digits.size() == first) fail(at, "malformed number '" + word + "'");
      t.kind = Token::Kind::Number;
      t.text = word;
      t.value = static_cast<int64_t>(value);
      pos = end;
    } else if (c == '"') {
      t.kind = Token::Kind::String;
      ++pos;
      for (;;) {
        if (pos >= s.size()) fail(at, "string without a closing quote");
        char d = s[pos++];
        if (d == '"') {
          // Two quotes stand for one inside a string.
          if (pos < s.size() && s[pos] == '"') {
            t.text += '"';
            ++pos;
            continue;
          }
          break;
        }
        if (d != '\\') {
          t.text += d;
          continue;
        }
        if (pos >= s.size()) fail(at, "string without a closing quote");
        char e = s[pos++];
        switch (e) {
          case 'n': t.text += '\n'; break;
          case 't': t.text += '\t'; break;
          case 'r': t.text += '\r'; break;
          case 'a': t.text += '\a'; break;
          case 'b': t.text += '\b'; break;
          case 'f': t.text += '\f'; break;
          case 'v': t.text += '\v'; break;
          case '\\': t.text += '\\'; break;
          case '"': t.text += '"'; break;
          case '\'': t.text += '\''; break;
          case '?': t.text += '?'; break;
          case 'x': {
            int value = 0, count = 0;
            while (pos < s.size() && count < 2 && hex_digit(s[pos]) >= 0)
              value = value * 16 + hex_digit(s[pos++]), ++count;
            if (count == 0) fail(at, "\\x without hexadecimal digits");
            t.text += static_cast<char>(value);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0', count = 1;
              while (pos < s.size() && count < 3 && s[pos] >= '0' && s[pos] <= '7')
                value = value * 8 + (s[pos++] - '0'), ++count;
              if (value > 0xFF) fail(at, "octal escape out of range");
              t.text += static_cast<char>(value);
            } else {
              fail(at, std::string("unknown escape '\\") + e + "' in string");
            }
        }
      }
    } else if (std::string_view(",|&+-~()*/{}!^").find(c) != std::string_view::npos) {
      t.kind = Token::Kind::Punct;
      t.text = std::string(1, c);
      ++pos;
    } else {
      std::ostringstream m;
      if (std::isprint(static_cast<unsigned char>(c))) {
        m << "unexpected character '" << c << "'";
      } else {
        m << "unexpected byte 0x" << std::hex << (static_cast<unsigned>(c) & 0xFF);
      }
      fail(at, m.str());
    }
    out.push_back(std::move(t));
  }
}

constexpr int kMaxExpansionDepth = 64;
// A real script makes a few thousand tokens.
constexpr size_t kMaxTokens = size_t{1} << 18;

struct Macro {
  std::vector<Token> body;
};

class Preprocessor {
 public:
  Preprocessor(const Options& options, std::vector<std::filesystem::path>* read) : options_(options), read_(read) {
    macros_["RC_INVOKED"].body.push_back(Token{Token::Kind::Number, "1", 1, {}});
  }

  void run(const std::filesystem::path& path, const Location& from, int depth) {
    if (depth > 32) fail(from, "#include nested too deeply");
    std::filesystem::path canonical = canonical_or_same(path, options_);
    if (onceOnly_.count(canonical) != 0) return;
    std::string text = read_input(path, from, options_);
    if (read_ != nullptr) read_->push_back(canonical);
    const std::string fileName = path.string();
    strip_comments(text, fileName);

    struct Conditional {
      bool active;  // this branch is taken (and so is every enclosing one)
      bool parentActive;
      bool seenElse;
      Location at;
    };
    std::vector<Conditional> conditionals;
    auto active = [&] { return conditionals.empty() || conditionals.back().active; };

    size_t next = 0;  // where the line after this one starts
    for (size_t start = 0, n = 0; start <= text.size(); start = next, ++n) {
      const size_t lineEnd = std::min(text.find('\n', start), text.size());
      next = lineEnd + 1;
      const std::string_view line(text.data() + start, lineEnd - start);
      Location at{fileName, static_cast<int>(n + 1)};
      size_t first = line.find_first_not_of(" \t\r\f\v");
      if (first == std::string::npos) continue;
      if (line[first] != '#') {
        if (!active()) continue;
        lineTokens_.clear();
        tokenize(line, first, at, lineTokens_);
        for (Token& t : lineTokens_) expand(std::move(t), at, out_, 0);
        continue;
      }
      size_t p = line.find_first_not_of(" \t", first + 1);
      size_t e = p;
      while (e < line.size() && is_ident_char(line[e])) ++e;
      const std::string directive(p == std::string::npos ? std::string_view() : line.substr(p, e - p));
      const std::string_view rest = e < line.size() ? line.substr(e) : std::string_view();

      if (directive == "ifdef" || directive == "ifndef") {
        std::string name = single_name(rest, at, directive);
        bool defined = macros_.count(name) != 0;
        bool taken = active() && (directive == "ifdef" ? defined : !defined);
        conditionals.push_back({taken, active(), false, at});
        continue;
      }
      if (directive == "else") {
        if (conditionals.empty()) fail(at, "#else without #if");
        Conditional& c = conditionals.back();
        if (c.seenElse) fail(at, "second #else");
        c.seenElse = true;
        c.active = c.parentActive && !c.active;
        continue;
      }
      if (directive == "endif") {
        if (conditionals.empty()) fail(at, "#endif without #if");
        conditionals.pop_back();
        continue;
      }
      if (!active()) continue;

      if (directive == "include") {
        size_t q = rest.find_first_not_of(" \t");
        if (q == std::string::npos || (rest[q] != '"' && rest[q] != '<'))
          fail(at, "#include expects \"file\" or <file>");
        char close = rest[q] == '"' ? '"' : '>';
        size_t end = rest.find(close, q + 1);
        if (end == std::string::npos) fail(at, "#include file name without an end");
        std::string name(rest.substr(q + 1, end - q - 1));
        std::filesystem::path found = close == '"' ? find_file(name, path, options_) : find_in_dirs(name);
        if (found.empty()) fail(at, "cannot find include file '" + name + "'");
        run(found, at, depth + 1);
      } else if (directive == "define") {
        size_t q = rest.find_first_not_of(" \t");
        if (q == std::string::npos || !is_ident_start(rest[q])) fail(at, "#define expects a name");
        size_t end = q;
        while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
        std::string name(rest.substr(q, end - q));
        if (end < rest.size() && rest[end] == '(') fail(at, "macros with parameters are not supported");
        Macro m;
        tokenize(rest, end, at, m.body);
        macros_[name] = std::move(m);
      } else if (directive == "undef") {
        macros_.erase(single_name(rest, at, directive));
      } else if (directive == "pragma") {
        std::vector<Token> words;
        tokenize(rest, 0, at, words);
        if (words.size() == 1 && words[0].text == "once") onceOnly_.insert(canonical);
      } else if (directive.empty()) {
        fail(at, "expected a directive after '#'");
      } else {
        fail(at, "unsupported directive #" + directive);
      }
    }
    if (!conditionals.empty()) fail(conditionals.back().at, "#if without #endif");
  }

  std::vector<Token> take() { return std::move(out_); }

 private:
  std::string single_name(std::string_view rest, const Location& at, const std::string& directive) {
    std::vector<Token> words;
    tokenize(rest, 0, at, words);
    if (words.size() != 1 || words[0].kind != Token::Kind::Identifier) fail(at, "#" + directive + " expects one name");
    return words[0].text;
  }

  std::filesystem::path find_in_dirs(const std::string& name) {
    for (const auto& dir : options_.includeDirs) {
      if (is_file(dir / name, options_)) return dir / name;
    }
    return {};
  }

  // Replaces a defined name by its definition, which may use other names in turn.
  // Definitions that use each other twice over double at every level, so both the
  // depth and the whole output are capped: a script cannot make the compiler run
  // out of time or memory.
  void expand(Token t, const Location& at, std::vector<Token>& out, int depth) {
    if (out.size() >= kMaxTokens) {
      fail(at, "the script makes more than " + std::to_string(kMaxTokens) + " tokens" +
                   (depth > 0 ? " (expanding '" + outermost_ + "')" : ""));
    }
    if (t.kind == Token::Kind::Identifier) {
      auto found = macros_.find(t.text);
      if (found != macros_.end() && expanding_.count(t.text) == 0) {
        if (depth == 0) outermost_ = t.text;
        if (depth > kMaxExpansionDepth) fail(at, "definition of '" + t.text + "' nested too deeply");
        expanding_.insert(t.text);
        for (const Token& b : found->second.body) expand(b, at, out, depth + 1);
        expanding_.erase(t.text);
        return;
      }
    }
    t.at = at;
    out.push_back(std::move(t));
  }

  const Options& options_;
  std::vector<std::filesystem::path>* read_;
  std::map<std::string, Macro> macros_;
  std::set<std::string> expanding_;
  std::string outermost_;  // the name in the text whose expansion is running
  std::set<std::filesystem::path> onceOnly_;
  std::vector<Token> out_;
  std::vector<Token> lineTokens_;  // one line's, before expansion; kept for its capacity
};

}  // namespace

std::filesystem::path find_file(const std::string& name, const std::filesystem::path& besides, const Options& options) {
  std::filesystem::path p(name);
  if (p.is_absolute()) return is_file(p, options) ? p : std::filesystem::path();
  std::filesystem::path local = besides.parent_path() / p;
  if (is_file(local, options)) return local;
  for (const auto& dir : options.includeDirs) {
    if (is_file(dir / p, options)) return dir / p;
  }
  return {};
}

std::vector<Token> preprocess(const std::filesystem::path& script, const Options& options,
                              std::vector<std::filesystem::path>* read) {
  Preprocessor pp(options, read);
  pp.run(script, Location{script.string(), 0}, 0);
  return pp.take();
}

}  // namespace rc
