#include "ini.h"

#include <cstring>

namespace kernel::ini {
namespace {

// By table, not by comparisons: every byte of a profile goes through these a few
// times a call, and a fuzzing build traces every comparison.
struct ByteTables {
  bool blank[256] = {};
  char lower[256] = {};
  constexpr ByteTables() {
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (unsigned char c : {' ', '\t', '\r', '\v', '\f'}) blank[c] = true;
  }
};
constexpr ByteTables kBytes;

bool is_blank(char c) { return kBytes.blank[static_cast<unsigned char>(c)]; }

char lower(char c) { return kBytes.lower[static_cast<unsigned char>(c)]; }

// Names seen so far, each once without regard to ASCII case: an open-addressed
// table of views into the text, so a name costs no allocation of its own.
class NameSet {
 public:
  // True when `name` is new.
  bool insert(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    if (!place(slots_, name)) return false;
    ++count_;
    return true;
  }

 private:
  static size_t hash(std::string_view name) {
    size_t h = 14695981039346656037ull;
    for (char c : name) h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    return h;
  }
  // Puts `name` in the first free slot of its chain, unless it is there already.
  static bool place(std::vector<std::optional<std::string_view>>& slots, std::string_view name) {
    const size_t mask = slots.size() - 1;
    for (size_t i = hash(name) & mask;; i = (i + 1) & mask) {
      if (!slots[i]) {
        slots[i] = name;
        return true;
      }
      if (same_name(*slots[i], name)) return false;
    }
  }
  void grow() {
    std::vector<std::optional<std::string_view>> bigger(slots_.empty() ? 16 : slots_.size() * 2);
    for (const auto& slot : slots_) {
      if (slot) place(bigger, *slot);
    }
    slots_.swap(bigger);
  }

  std::vector<std::optional<std::string_view>> slots_;
  size_t count_ = 0;
};

// One line: text[begin, end) without its line ending; the next line starts at `next`.
struct Line {
  size_t begin;
  size_t end;
  size_t next;
  bool has_newline() const { return next > end; }
};

class Lines {
 public:
  Lines(std::string_view text, size_t from = 0, size_t to = std::string_view::npos)
      : text_(text), pos_(from), to_(to < text.size() ? to : text.size()) {}

  bool next(Line& line) {
    if (pos_ >= to_) return false;
    line.begin = pos_;
    const void* found = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
    if (found) {
      line.end = static_cast<size_t>(static_cast<const char*>(found) - text_.data());
      line.next = line.end + 1;
      if (line.end > line.begin && text_[line.end - 1] == '\r') --line.end;
    } else {
      line.end = line.next = text_.size();
    }
    pos_ = line.next;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_;
  size_t to_;
};

// A byte-order mark that an editor put at the start of the file is no part of the
// first line's name; it stays in the file as it is.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The helpers below run for every line, a few times a call: they slice the text by
// hand (substr may throw, and so is a call of its own in a sanitized build).
std::string_view slice(std::string_view text, size_t begin, size_t end) {
  return std::string_view(text.data() + begin, end - begin);
}

size_t first_nonblank(std::string_view text, const Line& line) {
  size_t i = line.begin;
  if (i == 0 && line.end >= kUtf8Bom.size() && std::memcmp(text.data(), kUtf8Bom.data(), kUtf8Bom.size()) == 0)
    i = kUtf8Bom.size();
  while (i < line.end && is_blank(text[i])) ++i;
  return i;
}

// The section a header line names, or nothing when the line is no header.
std::optional<std::string_view> header_name(std::string_view text, const Line& line) {
  size_t i = first_nonblank(text, line);
  if (i == line.end || text[i] != '[') return std::nullopt;
  const void* close = std::memchr(text.data() + i + 1, ']', line.end - i - 1);
  size_t end = close ? static_cast<size_t>(static_cast<const char*>(close) - text.data()) : line.end;
  return trim(slice(text, i + 1, end));
}

struct KeyLine {
  std::string_view name;
  std::string_view value;
  size_t value_begin;  // where a new value goes: after the '=' and the blanks behind it
};

std::optional<KeyLine> key_line(std::string_view text, const Line& line) {
  size_t i = first_nonblank(text, line);
  if (i == line.end || text[i] == '[' || text[i] == ';') return std::nullopt;
  const void* found = std::memchr(text.data() + i, '=', line.end - i);
  if (!found) return std::nullopt;
  size_t equals = static_cast<size_t>(static_cast<const char*>(found) - text.data());
  KeyLine key{trim(slice(text, i, equals)), trim(slice(text, equals + 1, line.end)), equals + 1};
  while (key.value_begin < line.end && (text[key.value_begin] == ' ' || text[key.value_begin] == '\t'))
    ++key.value_begin;
  return key;
}

struct Section {
  size_t header;  // start of the header line
  size_t body;    // start of the line after it
  size_t end;     // start of the next header, or the end of the text
};

// The first header line that starts at or after `from`, itself the start of a
// line, and its name. Only lines with a '[' can be headers, so the search goes
// from one '[' to the next (memchr, not a loop over every line and byte).
bool next_header(std::string_view text, size_t from, Line& line, std::string_view& name) {
  while (from < text.size()) {
    const void* bracket = std::memchr(text.data() + from, '[', text.size() - from);
    if (!bracket) return false;
    size_t at = static_cast<size_t>(static_cast<const char*>(bracket) - text.data());
    const void* newline = at > from ? memrchr(text.data() + from, '\n', at - from) : nullptr;
    size_t begin = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1 : from;
    Lines lines(text, begin);
    lines.next(line);
    if (auto header = header_name(text, line)) {
      name = *header;
      return true;
    }
    from = line.next;
  }
  return false;
}

std::optional<Section> find_section(std::string_view text, std::string_view name) {
  Line line;
  std::string_view header;
  for (size_t from = 0; next_header(text, from, line, header); from = line.next) {
    if (!same_name(header, name)) continue;
    Section section{line.begin, line.next, text.size()};
    Line after;
    if (next_header(text, line.next, after, header)) section.end = after.begin;
    return section;
  }
  return std::nullopt;
}

std::string_view line_ending(std::string_view text) {
  size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

std::string_view trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return slice(text, begin, end);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::optional<std::string_view> find_value(std::string_view text, std::string_view section, std::string_view key) {
  auto found = find_section(text, section);
  if (!found) return std::nullopt;
  Lines lines(text, found->body, found->end);
  Line line;
  while (lines.next(line)) {
    auto entry = key_line(text, line);
    if (entry && same_name(entry->name, key)) return entry->value;
  }
  return std::nullopt;
}

std::vector<std::string_view> key_names(std::string_view text, std::string_view section) {
  std::vector<std::string_view> names;
  auto found = find_section(text, section);
  if (!found) return names;
  NameSet seen;
  Lines lines(text, found->body, found->end);
  Line line;
  while (lines.next(line)) {
    auto entry = key_line(text, line);
    if (entry && seen.insert(entry->name)) names.push_back(entry->name);
  }
  return names;
}

std::vector<std::string_view> section_names(std::string_view text) {
  std::vector<std::string_view> names;
  NameSet seen;
  Line line;
  std::string_view header;
  for (size_t from = 0; next_header(text, from, line, header); from = line.next) {
    if (seen.insert(header)) names.push_back(header);
  }
  return names;
}

Edit set_value(std::string_view text, std::string_view section, std::string_view key, std::string_view value) {
  std::string_view eol = line_ending(text);
  std::string entry = std::string(key) + "=" + std::string(value);

  auto found = find_section(text, section);
  if (!found) {
    std::string added;
    if (!text.empty()) {
      if (text.back() != '\n') added += eol;
      // A blank line between the last section and the new one, unless one is there.
      size_t last_end = text.back() == '\n' ? text.size() - 1 : text.size();
      size_t last_begin = 0;
      if (const void* newline = last_end == 0 ? nullptr : memrchr(text.data(), '\n', last_end))
        last_begin = static_cast<size_t>(static_cast<const char*>(newline) - text.data()) + 1;
      if (!trim(text.substr(last_begin, last_end - last_begin)).empty()) added += eol;
    }
    added += "[" + std::string(section) + "]" + std::string(eol) + entry + std::string(eol);
    return {Splice{text.size(), text.size(), added}};
  }

  // The header line, or the section's last line that is not blank: the new key goes after it.
  Line after{found->header, found->body, found->body};
  {
    Lines header(text, found->header);
    header.next(after);
  }
  Lines lines(text, found->body, found->end);
  Line line;
  while (lines.next(line)) {
    auto existing = key_line(text, line);
    if (existing && same_name(existing->name, key)) {
      if (text.substr(existing->value_begin, line.end - existing->value_begin) == value) return {};
      return {Splice{existing->value_begin, line.end, std::string(value)}};
    }
    if (first_nonblank(text, line) < line.end) after = line;
  }
  std::string added = after.has_newline() ? "" : std::string(eol);
  added += entry + std::string(eol);
  return {Splice{after.next, after.next, added}};
}

Edit delete_key(std::string_view text, std::string_view section, std::string_view key) {
  Edit edit;
  auto found = find_section(text, section);
  if (!found) return edit;
  Lines lines(text, found->body, found->end);
  Line line;
  while (lines.next(line)) {
    auto entry = key_line(text, line);
    if (entry && same_name(entry->name, key)) edit.push_back(Splice{line.begin, line.next, ""});
  }
  return edit;
}

Edit delete_section(std::string_view text, std::string_view section) {
  auto found = find_section(text, section);
  if (!found) return {};
  return {Splice{found->header, found->end, ""}};
}

std::string apply(std::string_view text, const Edit& edit) {
  std::string out;
  size_t size = text.size();
  for (const Splice& s : edit) size += s.text.size() - (s.end - s.begin);
  out.reserve(size);
  size_t pos = 0;
  for (const Splice& s : edit) {
    out.append(text.substr(pos, s.begin - pos));
    out.append(s.text);
    pos = s.end;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace kernel::ini
