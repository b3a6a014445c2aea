// The module-definition file of the 16-bit linker:
//
//   NAME modulename [WINDOWAPI]          or LIBRARY name
//   DESCRIPTION 'text'
//   EXETYPE WINDOWS [version]
//   PROTMODE | REALMODE
//   STUB 'file'
//   CODE attributes...                   DATA attributes...
//   HEAPSIZE bytes                       STACKSIZE bytes
//   EXPORTS
//     name [=internal] [@ordinal [RESIDENTNAME | NONAME]] [NODATA] [words]
//   IMPORTS
//     [internal=]module.entry
//
// Keywords match without regard to case; a semicolon starts a comment.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "rc.h"
#include "source.h"

namespace rc {

namespace {

// Turns the text of a module definition into a ModuleDefinition, one line at a time. parse() has
// split() cut each line into words, then the first word decides whether the line is a statement or
// an entry of the list opened above it. A word remembers whether it was quoted, because a quoted
// word is never taken as a keyword, a separator or a number. The first refusal is recorded in a
// Failure and travels up as false; the entry points at the end turn it into an Error or into text.
struct Word {
  std::string text;
  bool quoted = false;
};

// The words of a line into `words`; false, with `failure` set, when it is refused.
bool split(std::string_view line, const Location& at, std::vector<Word>& words, Failure& failure) {
  // The caller reuses one vector for all lines, so the words of the previous line must go first.
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    // Reached only between words, so a semicolon inside quotes stays part of the text.
    if (c == ';') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      // The closing quote must be the same character as the opening one, so "it's" in double
      // quotes is one word. There is no escape: 'a''b' gives two words, a and b.
      size_t end = line.find(c, i + 1);
      if (end == std::string::npos) {
        failure.set(at, std::string("text without a closing ") + c);
        return false;
      }
      words.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
      i = end + 1;
      continue;
    }
    // These two are words of their own even without spaces around them: Foo=Bar@5 becomes Foo, =,
    // Bar, @, 5.
    if (c == '=' || c == '@') {
      words.push_back({std::string(1, c), false});
      ++i;
      continue;
    }
    // The checks above have ruled out every character that stops this loop, so the word has at
    // least one character and the outer loop moves on.
    size_t end = i;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '=' &&
           line[end] != '@' && line[end] != ';' && line[end] != '\'' && line[end] != '"') {
      ++end;
    }
    words.push_back({std::string(line.substr(i, end - i)), false});
    i = end;
  }
  return true;
}

std::string upper(std::string s) {
  // The cast matters: toupper on a negative char is undefined, and bytes above 0x7F are negative
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool is_name(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  }
  return true;
}

// The number a word writes, in `value`; false, with `failure` set, when it is none.
bool number(const Word& w, const Location& at, const std::string& what, uint32_t& value, Failure& failure) {
  const std::string& s = w.text;
  int base = 10;
  size_t first = 0;
  // The size check leaves a bare "0x" to the decimal branch, where the x is refused as a digit.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    first = 2;
  }
  auto refuse = [&](std::string message) {
    failure.set(at, std::move(message));
    return false;
  };
  if (w.quoted || s.size() == first) return refuse(what + " must be a number, not '" + s + "'");
  uint64_t v = 0;
  for (size_t i = first; i < s.size(); ++i) {
    // A character that is no digit in either base becomes 99, which the check against the base
    // refuses. So does a hex letter in a decimal number: A is 10, not below 10.
    int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
            : std::isxdigit(static_cast<unsigned char>(s[i]))
                ? std::toupper(static_cast<unsigned char>(s[i])) - 'A' + 10
                : 99;
    if (d >= base) return refuse(what + " must be a number, not '" + s + "'");
    v = v * base + d;
    // Checked after each digit, so v enters the next step as at most 0xFFFFFFFF and the 64-bit
    // product cannot wrap, however long the word is. For example 0x1F goes 1, then 1 * 16 + 15 =
    // 31.
    if (v > 0xFFFFFFFFu) return refuse(what + " " + s + " is too large");
  }
  value = static_cast<uint32_t>(v);
  return true;
}

// An unquoted first word from this set ends an open list, so an export with such a name, DATA for
// instance, cannot begin an entry line.
const std::set<std::string> kStatements = {"NAME",      "LIBRARY", "DESCRIPTION", "EXETYPE",  "PROTMODE",
                                           "REALMODE",  "STUB",    "CODE",        "DATA",     "HEAPSIZE",
                                           "STACKSIZE", "EXPORTS", "IMPORTS",     "SEGMENTS", "APPLOADER"};

// Only membership is checked; attributes that contradict each other, such as MOVEABLE FIXED, both
// pass and are kept as written.
const std::set<std::string> kSegmentAttributes = {
    "MOVEABLE",    "MOVABLE",     "FIXED",  "PRELOAD", "LOADONCALL", "DISCARDABLE",  "NONDISCARDABLE", "SHARED",
    "NONSHARED",   "PURE",        "IMPURE", "SINGLE",  "MULTIPLE",   "NONE",         "READONLY",       "READWRITE",
    "EXECUTEONLY", "EXECUTEREAD", "IOPL",   "NOIOPL",  "CONFORMING", "NONCONFORMING"};

}  // namespace

namespace {

// The definition in `def`; false, with `failure` set, when it is refused. A refusal
// returns from here without a throw.
bool parse(const std::string& text, const std::string& fileName, ModuleDefinition& def, Failure& failure) {
  int lineNumber = 0;
  enum class Section { None, Exports, Imports, Segments } section = Section::None;
  // These three span the whole text, not one list: a second EXPORTS list is still checked against
  // the first. The locations let a refusal name the line of the earlier entry.
  std::set<std::string> seen;
  std::map<uint16_t, Location> ordinals;
  std::map<std::string, Location> names;

  auto refuse = [&](const Location& at, std::string message) {
    failure.set(at, std::move(message));
    return false;
  };
  // True the first time a keyword is seen. Otherwise refuse() supplies the false, so callers can
  // return at once.
  auto once = [&](const std::string& keyword, const Location& at) {
    return seen.insert(keyword).second || refuse(at, keyword + " given twice");
  };

  std::vector<Word> w;
  // The lines as std::getline gives them: a last line without its newline counts,
  // an empty one after the last newline does not.
  for (size_t start = 0, next = 0; start < text.size(); start = next) {
    const void* newline = std::memchr(text.data() + start, '\n', text.size() - start);
    const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data()) : text.size();
    next = end + 1;
    std::string_view line(text.data() + start, end - start);
    // Counted before blank and comment lines are skipped, so messages give the line as an editor
    // shows it.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    Location at{fileName, lineNumber};
    if (!split(line, at, w, failure)) return false;
    if (w.empty()) continue;
    // The empty keyword matches no statement: a quoted first word is a list entry inside a list
    // and an unknown statement outside one.
    std::string keyword = w[0].quoted ? "" : upper(w[0].text);

    // Lines under SEGMENTS also come this way, but neither branch below takes them, so they are
    // passed over unchecked.
    if (kStatements.count(keyword) == 0 && section != Section::None) {
      if (section == Section::Exports) {
        Export e;
        e.origin = at;
        if (!is_name(w[0].text) || w[0].quoted) return refuse(at, "'" + w[0].text + "' is not a name to export");
        e.name = w[0].text;
        // The default when no "=internal" follows. The index i then walks the optional parts in
        // their fixed order: =internal, @ordinal, options.
        e.internal = e.name;
        size_t i = 1;
        if (i < w.size() && w[i].text == "=" && !w[i].quoted) {
          if (i + 1 >= w.size() || !is_name(w[i + 1].text)) return refuse(at, "expected the internal name after '='");
          e.internal = w[i + 1].text;
          i += 2;
        }
        if (i < w.size() && w[i].text == "@" && !w[i].quoted) {
          if (i + 1 >= w.size()) return refuse(at, "expected the ordinal after '@'");
          uint32_t ordinal = 0;
          if (!number(w[i + 1], at, "the ordinal", ordinal, failure)) return false;
          // number() accepts 32 bits, so the range is checked before the cast: 65536 would become
          // 0, which in Export means that no ordinal was given.
          if (ordinal == 0 || ordinal > 0xFFFF) return refuse(at, "ordinal " + w[i + 1].text + " is out of range");
          e.ordinal = static_cast<uint16_t>(ordinal);
          i += 2;
        }
        for (; i < w.size(); ++i) {
          std::string option = upper(w[i].text);
          if (option == "RESIDENTNAME") {
            e.residentName = true;
          } else if (option == "NODATA") {
            e.noData = true;
          } else if (option == "NONAME") {
          } else if (!w[i].quoted &&
                     std::all_of(option.begin(), option.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // the count of parameter words, for call gates; nothing here needs it
          } else {
            return refuse(at, "unknown export option '" + w[i].text + "'");
          }
        }
        // Exports without an ordinal all hold 0 and must not collide with one another.
        if (e.ordinal != 0) {
          auto [it, fresh] = ordinals.try_emplace(e.ordinal, at);
          if (!fresh) {
            return refuse(at, "ordinal " + std::to_string(e.ordinal) + " is already given to an export at line " +
                                  std::to_string(it->second.line));
          }
        }
        // Keyed in upper case, so Foo and FOO count as the same export, though e.name keeps its
        // spelling. The entry is moved into the definition only after this, since the message
        // still reads its name.
        auto [it, fresh] = names.try_emplace(upper(e.name), at);
        if (!fresh) return refuse(at, e.name + " is already exported at line " + std::to_string(it->second.line));
        def.exports.push_back(std::move(e));
      } else if (section == Section::Imports) {
        // Imports are kept word by word without a check of their form: Foo=KERNEL.1 adds three
        // entries, Foo, = and KERNEL.1.
        for (const Word& word : w) def.imports.push_back(word.text);
      }
      continue;
    }

    // Any statement closes the open list; only the branch for EXPORTS, IMPORTS and SEGMENTS opens
    // one again.
    section = Section::None;
    // Joins the words from index `from` in upper case with single spaces: EXETYPE Windows   3.10
    // is stored as WINDOWS 3.10.
    auto rest = [&](size_t from) {
      std::string s;
      for (size_t i = from; i < w.size(); ++i) s += (s.empty() ? "" : " ") + upper(w[i].text);
      return s;
    };
    if (keyword == "NAME" || keyword == "LIBRARY") {
      // Both keywords share one key, so NAME followed by LIBRARY is refused as well.
      if (!once("NAME or LIBRARY", at)) return false;
      if (w.size() < 2 || !is_name(w[1].text)) return refuse(at, keyword + " expects the module's name");
      def.name = upper(w[1].text);
      def.isLibrary = keyword == "LIBRARY";
      for (size_t i = 2; i < w.size(); ++i) {
        std::string option = upper(w[i].text);
        if (option != "WINDOWAPI" && option != "WINDOWCOMPAT" && option != "NOTWINDOWCOMPAT") {
          return refuse(at, "unknown " + keyword + " option '" + w[i].text + "'");
        }
      }
    } else if (keyword == "DESCRIPTION") {
      if (!once(keyword, at)) return false;
      // The size check comes first and guards w[1]; text split into two quoted pieces is refused,
      // not joined.
      if (w.size() != 2 || !w[1].quoted) return refuse(at, "DESCRIPTION expects one text in quotes");
      def.description = w[1].text;
    } else if (keyword == "EXETYPE") {
      if (!once(keyword, at)) return false;
      if (w.size() < 2) return refuse(at, "EXETYPE expects the target system");
      def.exeType = rest(1);
    } else if (keyword == "PROTMODE" || keyword == "REALMODE") {
      if (w.size() != 1) return refuse(at, keyword + " takes no arguments");
      // Not limited to one use: when both modes are given, the last one wins.
      def.protectedMode = keyword == "PROTMODE";
    } else if (keyword == "STUB") {
      if (!once(keyword, at)) return false;
      if (w.size() != 2 || !w[1].quoted) return refuse(at, "STUB expects a file name in quotes");
      def.stub = w[1].text;
    } else if (keyword == "CODE" || keyword == "DATA") {
      if (!once(keyword, at)) return false;
      for (size_t i = 1; i < w.size(); ++i) {
        if (kSegmentAttributes.count(upper(w[i].text)) == 0) {
          return refuse(at, "unknown segment attribute '" + w[i].text + "'");
        }
      }
      (keyword == "CODE" ? def.codeAttributes : def.dataAttributes) = rest(1);
    } else if (keyword == "HEAPSIZE" || keyword == "STACKSIZE") {
      if (!once(keyword, at)) return false;
      if (w.size() != 2) return refuse(at, keyword + " expects a number of bytes");
      uint32_t bytes = 0;
      if (!number(w[1], at, keyword, bytes, failure)) return false;
      // 65535 is the largest size accepted, and 0 passes.
      if (bytes > 0xFFFF) return refuse(at, keyword + " " + w[1].text + " does not fit a 64 KB segment");
      (keyword == "HEAPSIZE" ? def.heapSize : def.stackSize) = bytes;
    } else if (keyword == "EXPORTS" || keyword == "IMPORTS" || keyword == "SEGMENTS") {
      if (w.size() != 1) return refuse(at, keyword + " starts a list; put its entries on the lines below");
      section = keyword == "EXPORTS" ? Section::Exports : keyword == "IMPORTS" ? Section::Imports : Section::Segments;
    } else if (keyword == "APPLOADER") {
    } else {
      return refuse(at, "unknown statement '" + w[0].text + "'");
    }
  }
  // is_name() refuses an empty name, so an empty one here means that neither statement appeared.
  // The refusal carries the number of the last line, or 0 for empty text.
  if (def.name.empty()) return refuse(Location{fileName, lineNumber}, "no NAME or LIBRARY statement");
  return true;
}

}  // namespace

ModuleDefinition parse_module_definition(const std::string& text, const std::string& fileName) {
  ModuleDefinition def;
  Failure failure;
  if (!parse(text, fileName, def, failure)) throw Error(failure.at.file, failure.at.line, failure.message);
  return def;
}

// Leaves `refusal` untouched when the definition is accepted, so callers should test the result,
// not the text.
std::optional<ModuleDefinition> try_parse_module_definition(const std::string& text, const std::string& fileName,
                                                            std::string& refusal) {
  ModuleDefinition def;
  Failure failure;
  if (parse(text, fileName, def, failure)) return def;
  refusal = failure.what();
  return std::nullopt;
}

ModuleDefinition read_module_definition(const std::filesystem::path& file) {
  return parse_module_definition(read_input(file, Location{file.string(), 0}), file.string());
}

}  // namespace rc
