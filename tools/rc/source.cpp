/*
 * Turns a script into one flat list of tokens, with comments removed, includes followed and macros
 * replaced. `preprocess` builds a `Preprocessor`, whose `run` loads a file with `read_input`,
 * blanks its comments with `strip_comments`, and then goes line by line: a directive is obeyed at
 * once, and other text goes through `tokenize` and `expand` into the `TokenList`. An `#include`
 * calls `run` again on the same object, so macros and the once-only set carry over between files.
 * Trouble is reported in two ways: `read_input` throws an `Error`, while refused script text makes
 * the functions return false with the `Failure` filled in. When `Options::files` is set, that map
 * takes the place of the disk.
 */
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

namespace {
std::string place(const std::string& file, int line, const std::string& message) {
  return file + ":" + std::to_string(line) + ": " + message;
}
}  // namespace

Error::Error(const std::string& file, int line, const std::string& message)
    : std::runtime_error(place(file, line, message)) {}

std::string Failure::what() const { return place(at.file, at.line, message); }

void fail(const Location& at, const std::string& message) { throw Error(at.file, at.line, message); }

// A name too long for the file system, or a folder we may not enter, is simply no
// file here: the caller's own "cannot find" names the line.
bool is_file(const std::filesystem::path& path, const Options& options) {
  // Keys are compared as normalized text, so "res/../a.ico" is looked up as "a.ico". A key stored
  // in another spelling would not be found.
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
  // The size limit is in bytes, and shifting by 20 turns it into MiB for the message. It is built
  // up front because three places below refuse for the same reason.
  const std::string tooLarge =
      (name.empty() ? "" : name + "is ") + "larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
  if (options.files != nullptr) {
    auto found = options.files->find(path.lexically_normal().string());
    // ENOENT gives the map's missing file the same wording as one missing on disk.
    if (found == options.files->end()) fail(from, "cannot open " + name + "(" + std::strerror(ENOENT) + ")");
    if (found->second.size() > kMaxInputBytes) fail(from, tooLarge);
    return found->second;
  }
  // O_NONBLOCK: a FIFO named as an input is refused below, never waited on.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) fail(from, "cannot open " + name + "(" + std::strerror(errno) + ")");
  struct stat st;
  // Asks the open descriptor, not the path, so that the check and the reads below concern the same
  // file even if the path is replaced meanwhile. `fail` throws, hence the `close` before each call
  // to it.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    fail(from, (name.empty() ? "" : name + "is ") + "not a regular file");
  }
  // Refuses before memory is set aside. The loop below checks again, since a file can grow after
  // `fstat`.
  if (st.st_size > static_cast<off_t>(kMaxInputBytes)) {
    close(fd);
    fail(from, tooLarge);
  }
  // One byte more than the reported size lets the end be seen without growing the buffer: for 100
  // bytes, the first read can fill 100 of 101, and the second asks for the last one and gets 0.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t used = 0;
  for (;;) {
    // Reached only when the file has outgrown its reported size. The buffer may hold one byte over
    // the limit, so that an oversized file shows itself as `used > kMaxInputBytes` and is not
    // silently cut at the limit.
    if (used == text.size()) text.resize(std::min<size_t>(text.size() * 2, kMaxInputBytes + 1));
    ssize_t n = read(fd, text.data() + used, text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because `close` may overwrite `errno`.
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
  // Drops the spare byte, and whatever a file that shrank did not fill.
  text.resize(used);
  return text;
}

// `keyword` must be in upper case, as only `word` is converted. Against "ICON", the word "Icon"
// matches, "ICO" runs out inside the loop, and "ICONS" fails at the end with i = 4 and a size of
// 5.
bool is_keyword(std::string_view word, const char* keyword) {
  size_t i = 0;
  for (; keyword[i] != '\0'; ++i) {
    if (i >= word.size() || std::toupper(static_cast<unsigned char>(word[i])) != keyword[i]) return false;
  }
  return i == word.size();
}

// The kind is checked too, so a quoted "ICON" is never taken for the keyword.
bool Token::is(const char* keyword) const { return kind == Kind::Identifier && is_keyword(text, keyword); }

namespace {

// Character classes by table (the "C" locale's, which the compiler runs in): the
// tokenizer asks about every byte, and a fuzzing build traces every comparison.
enum CharClass : uint8_t {
  kBlank = 1,       // space, tab, CR, FF, VT
  kLineBlank = 2,   // space, tab
  kIdentStart = 4,  // letters and '_'
  kIdentChar = 8,   // letters, digits, '_' and '.'
  kAlnum = 16,      // letters and digits
  kDigit = 32,
  kPunct = 64,  // the one-character tokens
};
// Built at compile time, one byte of class bits per character. A character may be in several
// classes: 'L' holds 4 + 8 + 16 = 28, while '.' holds just 8 and so can continue a word but not
// start one.
struct CharTable {
  uint8_t of[256] = {};
  constexpr CharTable() {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
      if (letter || c == '_') of[c] |= kIdentStart;
      if (letter || digit || c == '_' || c == '.') of[c] |= kIdentChar;
      if (letter || digit) of[c] |= kAlnum;
      if (digit) of[c] |= kDigit;
    }
    for (unsigned char c : {' ', '\t', '\r', '\f', '\v'}) of[c] |= kBlank;
    for (unsigned char c : {' ', '\t'}) of[c] |= kLineBlank;
    for (unsigned char c : std::string_view(",|&+-~()*/{}!^")) of[c] |= kPunct;
  }
};
constexpr CharTable kChars;

// The cast matters: where `char` is signed, a byte from 0x80 up would otherwise be a negative
// index.
bool has(char c, CharClass kind) { return (kChars.of[static_cast<unsigned char>(c)] & kind) != 0; }
bool is_ident_start(char c) { return has(c, kIdentStart); }
// Dots belong to words so that a bare file name (morvelant.ico) is one token.
bool is_ident_char(char c) { return has(c, kIdentChar); }

// The first byte of s at or after `from` not of class `kind`, or npos.
size_t skip(std::string_view s, size_t from, CharClass kind) {
  while (from < s.size() && has(s[from], kind)) ++from;
  // Gives npos, not the size, when nothing is left, so callers can test for a blank rest with one
  // comparison.
  return from < s.size() ? from : std::string_view::npos;
}

// The first `c` in text[from, n), or n.
size_t find_byte(const char* text, size_t from, size_t n, char c) {
  const void* found = std::memchr(text + from, c, n - from);
  return found ? static_cast<size_t>(static_cast<const char*>(found) - text) : n;
}

// Replaces comments by blanks in place, keeping every newline so that line numbers
// hold; strings stay as they are. Goes from one '/' or '"' to the next.
bool strip_comments(std::string& text, const std::string& fileName, Failure& failure) {
  char* const data = text.data();
  const size_t n = text.size();
  // The next '/' and the next '"' from where they were last looked for.
  size_t slash = find_byte(data, 0, n, '/'), quote = find_byte(data, 0, n, '"');
  for (size_t i = 0;;) {
    // Each position is searched for again only once `i` has passed it. One that is absent stays at
    // `n` and is not looked for again, which keeps a text with many quotes and no slash from being
    // scanned to its end at each quote.
    if (slash < i) slash = find_byte(data, i, n, '/');
    if (quote < i) quote = find_byte(data, i, n, '"');
    i = std::min(slash, quote);
    if (i >= n) return true;
    if (data[i] == '"') {
      // The string as it is; the tokenizer reports one that does not end.
      for (++i; i < n && data[i] != '\n'; ++i) {
        // Steps over the escaped character, so that the quote in \" does not end the string. A
        // newline is never stepped over: an unclosed string affects its own line alone, and a "//"
        // on the next line is still seen as a comment.
        if (data[i] == '\\' && i + 1 < n && data[i + 1] != '\n') {
          ++i;
        } else if (data[i] == '"') {
          // A doubled quote needs no case here: the first closes the string and the second opens
          // another at once, so the text after it still counts as quoted.
          ++i;
          break;
        }
      }
      continue;
    }
    if (i + 1 < n && data[i + 1] == '/') {
      const size_t end = find_byte(data, i, n, '\n');
      std::memset(data + i, ' ', end - i);
      i = end;
      continue;
    }
    if (i + 1 < n && data[i + 1] == '*') {
      const void* close = memmem(data + i + 2, n - i - 2, "*/", 2);
      if (!close) {
        // Lines are counted only on this failure path, up to where the comment opens, since its
        // end does not exist to be named.
        int line = 1;
        for (size_t at = find_byte(data, 0, i, '\n'); at < i; at = find_byte(data, at + 1, i, '\n')) ++line;
        failure.set(Location{fileName, line}, "comment without an end");
        return false;
      }
      const size_t end = static_cast<size_t>(static_cast<const char*>(close) - data) + 2;
      for (size_t from = i; from < end;) {
        const size_t newline = find_byte(data, from, end, '\n');
        std::memset(data + from, ' ', newline - from);
        from = newline + 1;
      }
      i = end;
      continue;
    }
    // A lone '/' is left for the tokenizer, which takes it as punctuation.
    ++i;
  }
}

// Also serves decimal and octal numbers: the caller compares the result with its base, and -1
// means no digit at all.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Tokenizes one line of `file`. `pos` starts after whatever the caller has consumed.
bool tokenize(std::string_view s, size_t pos, const std::string* file, int line, std::vector<Token>& out,
              Failure& failure) {
  // Tokens found before the refusal stay in `out`; callers give up on false and do not use them.
  auto refuse = [&](std::string message) {
    failure.set(Location{*file, line}, std::move(message));
    return false;
  };
  while (pos < s.size()) {
    char c = s[pos];
    if (has(c, kBlank)) {
      ++pos;
      continue;
    }
    Token t;
    t.file = file;
    t.line = line;
    if (is_ident_start(c)) {
      size_t end = pos;
      while (end < s.size() && is_ident_char(s[end])) ++end;
      t.kind = Token::Kind::Identifier;
      t.text = s.substr(pos, end - pos);
      // Only a bare L directly before the quote is refused. With a blank between, it is an
      // ordinary word followed by a string.
      if (end < s.size() && s[end] == '"' && t.text == "L") return refuse("wide strings are not supported");
      pos = end;
    } else if (has(c, kDigit)) {
      size_t end = pos;
      while (end < s.size() && has(s[end], kAlnum)) ++end;
      // The whole run of letters and digits is taken as one number, so "12ab" is refused as
      // malformed instead of being split into 12 and a word. A file name that starts with a digit
      // therefore has to be quoted.
      std::string word(s.substr(pos, end - pos));
      std::string digits = word;
      // Suffixes are dropped in any number and order, and have no effect on the value. `word`
      // keeps them for the token's text and for messages.
      while (!digits.empty() &&
             (digits.back() == 'L' || digits.back() == 'l' || digits.back() == 'U' || digits.back() == 'u')) {
        digits.pop_back();
      }
      int base = 10;
      size_t first = 0;
      // More than two characters are required, so a bare "0x" falls to the octal case and is
      // refused at the 'x'. A single "0" stays decimal.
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
        // With base 8, "017" gives 1 * 8 + 7 = 15, while "08" is refused because 8 is not below
        // the base.
        if (d < 0 || d >= base) return refuse("malformed number '" + word + "'");
        value = value * base + d;
        // Checked after each digit, so `value` is below 2^32 before the next step and multiplying
        // by at most 16 cannot overflow 64 bits.
        if (value > 0xFFFFFFFFull) return refuse("number '" + word + "' does not fit in 32 bits");
      }
      if (digits.size() == first) return refuse("malformed number '" + word + "'");
      t.kind = Token::Kind::Number;
      t.text = word;
      t.value = static_cast<int64_t>(value);
      pos = end;
    } else if (c == '"') {
      t.kind = Token::Kind::String;
      ++pos;
      for (;;) {
        if (pos >= s.size()) return refuse("string without a closing quote");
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
        if (pos >= s.size()) return refuse("string without a closing quote");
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
          // At most two digits are taken: \x414 gives 'A' (0x41) followed by the character '4'.
          case 'x': {
            int value = 0, count = 0;
            while (pos < s.size() && count < 2 && hex_digit(s[pos]) >= 0)
              value = value * 16 + hex_digit(s[pos++]), ++count;
            if (count == 0) return refuse("\\x without hexadecimal digits");
            t.text += static_cast<char>(value);
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0', count = 1;
              while (pos < s.size() && count < 3 && s[pos] >= '0' && s[pos] <= '7')
                value = value * 8 + (s[pos++] - '0'), ++count;
              // Three octal digits can exceed a byte: \377 is 255 and passes, \400 is 256 and is
              // refused. Two hexadecimal digits cannot, so the case above has no such check.
              if (value > 0xFF) return refuse("octal escape out of range");
              t.text += static_cast<char>(value);
            } else {
              return refuse(std::string("unknown escape '\\") + e + "' in string");
            }
        }
      }
    } else if (has(c, kPunct)) {
      t.kind = Token::Kind::Punct;
      t.text = std::string(1, c);
      t.punct = c;
      ++pos;
    } else {
      // Printable characters are shown as they are; others by value, so that a control byte does
      // not end up in the message.
      if (std::isprint(static_cast<unsigned char>(c))) return refuse(std::string("unexpected character '") + c + "'");
      // In hexadecimal without leading zeros: 0x1, 0xff.
      static constexpr char kHex[] = "0123456789abcdef";
      const unsigned byte = static_cast<unsigned char>(c);
      std::string m = "unexpected byte 0x";
      if (byte >= 16) m += kHex[byte >> 4];
      m += kHex[byte & 15];
      return refuse(std::move(m));
    }
    out.push_back(std::move(t));
  }
  return true;
}

constexpr int kMaxExpansionDepth = 64;
// A real script makes a few thousand tokens.
constexpr size_t kMaxTokens = size_t{1} << 18;

// Holds the definition as tokens not yet expanded. Names in it are looked up when the macro is
// used, so they may be defined later than the macro itself. An empty body makes the name vanish
// from the output.
struct Macro {
  std::vector<Token> body;
};

// Serves one script and the files it includes. It keeps references to the options, the output list
// and the failure, so these must outlive it.
class Preprocessor {
 public:
  Preprocessor(const Options& options, std::vector<std::filesystem::path>* read, TokenList& out, Failure& failure)
      : options_(options), read_(read), list_(out), failure_(failure) {
    // Predefined as 1. Its token has no file, which is fine because `expand` writes the place of
    // use into each token it outputs.
    macros_["RC_INVOKED"].body.push_back(Token{Token::Kind::Number, "1", 1, nullptr, 0});
  }

  // False when the script is refused; failure_ says why.
  bool run(const std::filesystem::path& path, const Location& from, int depth) {
    // The script itself has depth 0, so 32 levels of includes below it are accepted. This is also
    // what stops a file that includes itself.
    if (depth > 32) return refuse(from, "#include nested too deeply");
    std::filesystem::path canonical = canonical_or_same(path, options_);
    // Comes before the read, so a skipped file is neither opened nor listed in `read_` a second
    // time.
    if (onceOnly_.count(canonical) != 0) return true;
    std::string text = read_input(path, from, options_);
    if (read_ != nullptr) read_->push_back(canonical);
    // The name lives on the heap under the list's ownership, because tokens keep a pointer to it.
    // Its address stays the same when `files` grows, but the tokens must not be used after the
    // list is gone.
    list_.files.push_back(std::make_unique<const std::string>(path.string()));
    const std::string* file = list_.files.back().get();
    const std::string& fileName = *file;
    if (!strip_comments(text, fileName, failure_)) return false;
    // Room for the script's tokens at a few bytes each, so that the list seldom
    // moves them all as it grows.
    if (depth == 0) list_.tokens.reserve(text.size() / 3 + 16);

    struct Conditional {
      bool active;  // this branch is taken (and so is every enclosing one)
      bool parentActive;
      bool seenElse;
      int line;
    };
    // Local to this call, so an #ifdef must be closed in the file that opened it, and an included
    // file cannot end a branch of its includer.
    std::vector<Conditional> conditionals;
    auto active = [&] { return conditionals.empty() || conditionals.back().active; };

    size_t next = 0;  // where the line after this one starts
    // With `<=`, a last line without a newline is still handled: for "a", newline, "b", the lines
    // start at 0 and 2, and `next` = 4 then ends the loop. A final newline merely adds one empty
    // line.
    for (size_t start = 0, n = 0; start <= text.size(); start = next, ++n) {
      const size_t lineEnd = std::min(text.find('\n', start), text.size());
      next = lineEnd + 1;
      const std::string_view line(text.data() + start, lineEnd - start);
      const int lineNumber = static_cast<int>(n + 1);
      size_t first = skip(line, 0, kBlank);
      if (first == std::string::npos) continue;
      if (line[first] != '#') {
        if (!active()) continue;
        // Sharing this buffer with nested calls of `run` is sound because an include is handled in
        // another branch, never while these tokens are being expanded.
        lineTokens_.clear();
        if (!tokenize(line, first, file, lineNumber, lineTokens_, failure_)) return false;
        for (Token& t : lineTokens_) {
          if (!expand(std::move(t), file, lineNumber, 0)) return false;
        }
        continue;
      }
      auto here = [&] { return Location{fileName, lineNumber}; };
      size_t p = skip(line, first + 1, kLineBlank);
      size_t e = p;
      while (e < line.size() && is_ident_char(line[e])) ++e;
      // A '#' with nothing after it has `p` and `e` at npos, which leaves both the directive and
      // the rest empty.
      const std::string directive(p == std::string::npos ? std::string_view() : line.substr(p, e - p));
      const std::string_view rest = e < line.size() ? line.substr(e) : std::string_view();

      if (directive == "ifdef" || directive == "ifndef") {
        std::string name;
        if (!single_name(rest, file, lineNumber, directive, name)) return false;
        bool defined = macros_.count(name) != 0;
        // Conditionals are tracked in skipped text too, so that each #endif there closes its own
        // #ifdef and not the outer one.
        bool taken = active() && (directive == "ifdef" ? defined : !defined);
        conditionals.push_back({taken, active(), false, lineNumber});
        continue;
      }
      if (directive == "else") {
        if (conditionals.empty()) return refuse(here(), "#else without #if");
        Conditional& c = conditionals.back();
        if (c.seenElse) return refuse(here(), "second #else");
        c.seenElse = true;
        // `parentActive` keeps an #else inside a skipped branch from switching text back on: there
        // it is false, so the result is false whatever `active` was.
        c.active = c.parentActive && !c.active;
        continue;
      }
      if (directive == "endif") {
        if (conditionals.empty()) return refuse(here(), "#endif without #if");
        conditionals.pop_back();
        continue;
      }
      // Must stay below the conditionals and above the rest: skipped text may hold unknown
      // directives or missing includes without being refused.
      if (!active()) continue;

      if (directive == "include") {
        size_t q = skip(rest, 0, kLineBlank);
        if (q == std::string::npos || (rest[q] != '"' && rest[q] != '<'))
          return refuse(here(), "#include expects \"file\" or <file>");
        char close = rest[q] == '"' ? '"' : '>';
        size_t end = rest.find(close, q + 1);
        if (end == std::string::npos) return refuse(here(), "#include file name without an end");
        std::string name(rest.substr(q + 1, end - q - 1));
        // The quoted form looks beside the including file first; the angle form searches just the
        // include folders.
        std::filesystem::path found = close == '"' ? find_file(name, path, options_) : find_in_dirs(name);
        if (found.empty()) return refuse(here(), "cannot find include file '" + name + "'");
        if (!run(found, here(), depth + 1)) return false;
      } else if (directive == "define") {
        size_t q = skip(rest, 0, kLineBlank);
        if (q == std::string::npos || !is_ident_start(rest[q])) return refuse(here(), "#define expects a name");
        size_t end = q;
        while (end < rest.size() && (has(rest[end], kAlnum) || rest[end] == '_')) ++end;
        std::string name(rest.substr(q, end - q));
        // Only a '(' directly after the name means parameters. `#define A (1)` is accepted, with
        // the body "(1)".
        if (end < rest.size() && rest[end] == '(') return refuse(here(), "macros with parameters are not supported");
        Macro m;
        if (!tokenize(rest, end, file, lineNumber, m.body, failure_)) return false;
        // A second definition replaces the first without complaint.
        macros_[name] = std::move(m);
      } else if (directive == "undef") {
        std::string name;
        if (!single_name(rest, file, lineNumber, directive, name)) return false;
        macros_.erase(name);
      } else if (directive == "pragma") {
        std::vector<Token> words;
        if (!tokenize(rest, 0, file, lineNumber, words, failure_)) return false;
        if (words.size() == 1 && words[0].text == "once") onceOnly_.insert(canonical);
      } else if (directive.empty()) {
        return refuse(here(), "expected a directive after '#'");
      } else {
        return refuse(here(), "unsupported directive #" + directive);
      }
    }
    // Names the innermost one still open, at the line where it began.
    if (!conditionals.empty()) return refuse(Location{fileName, conditionals.back().line}, "#if without #endif");
    return true;
  }

 private:
  bool refuse(const Location& at, std::string message) {
    failure_.set(at, std::move(message));
    return false;
  }

  bool single_name(std::string_view rest, const std::string* file, int line, const std::string& directive,
                   std::string& name) {
    std::vector<Token> words;
    if (!tokenize(rest, 0, file, line, words, failure_)) return false;
    if (words.size() != 1 || words[0].kind != Token::Kind::Identifier)
      return refuse(Location{*file, line}, "#" + directive + " expects one name");
    name = std::move(words[0].text);
    return true;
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
  // out of time or memory. Every token takes the place of the name in the text.
  bool expand(Token t, const std::string* file, int line, int depth) {
    std::vector<Token>& out = list_.tokens;
    if (out.size() >= kMaxTokens) {
      return refuse(Location{*file, line}, "the script makes more than " + std::to_string(kMaxTokens) + " tokens" +
                                               (depth > 0 ? " (expanding '" + outermost_ + "')" : ""));
    }
    if (t.kind == Token::Kind::Identifier) {
      auto found = macros_.find(t.text);
      // A name already being expanded is output as it stands, which ends circular definitions:
      // with A defined as B and B as A, the text "A" goes to B, then to A, and that A is kept.
      if (found != macros_.end() && expanding_.count(t.text) == 0) {
        if (depth == 0) outermost_ = t.text;
        if (depth > kMaxExpansionDepth)
          return refuse(Location{*file, line}, "definition of '" + t.text + "' nested too deeply");
        expanding_.insert(t.text);
        // Each token is passed as a copy, since the body is needed again at the next use. No
        // directive runs during an expansion, so `found` stays valid.
        for (const Token& b : found->second.body) {
          if (!expand(b, file, line, depth + 1)) return false;
        }
        // Leaves the name free for its next use, even later in the same line. The early returns
        // skip this, as a refused script is not continued.
        expanding_.erase(t.text);
        return true;
      }
    }
    // Tokens from a body carry the place of the #define until here; messages about them should
    // name the line that used the macro.
    t.file = file;
    t.line = line;
    out.push_back(std::move(t));
    return true;
  }

  const Options& options_;
  std::vector<std::filesystem::path>* read_;
  TokenList& list_;
  Failure& failure_;
  std::map<std::string, Macro> macros_;
  std::set<std::string> expanding_;
  std::string outermost_;  // the name in the text whose expansion is running
  std::set<std::filesystem::path> onceOnly_;
  std::vector<Token> lineTokens_;  // one line's, before expansion; kept for its capacity
};

}  // namespace

// Looks beside the file `besides` first, then in the include folders in their given order, and the
// first match wins. An absolute name is tried as it is and nowhere else. An empty path means not
// found.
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

bool preprocess(const std::filesystem::path& script, const Options& options, std::vector<std::filesystem::path>* read,
                TokenList& out, Failure& failure) {
  Preprocessor pp(options, read, out, failure);
  return pp.run(script, Location{script.string(), 0}, 0);
}

}  // namespace rc
