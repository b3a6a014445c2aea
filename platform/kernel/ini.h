// Profile-file text: lookups and edits over the bytes of an INI file, with no
// file system. profile.cpp reads the file, asks here, and writes the edit back.
//
// A line whose first non-blank character is '[' opens a section named by what
// lies between it and the first ']' (or the line's end). ';' starts a comment
// line. Any other line with a '=' is a key: the name before the first '=', the
// value after it. Names and values lose their surrounding blanks; names match
// without regard to ASCII case; the first matching section, and in it the first
// matching key, is the one that counts. Lines end at LF; a CR before the LF
// belongs to the line ending. Every byte, NUL included, is ordinary text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::ini {

std::string_view trim(std::string_view text);
bool same_name(std::string_view a, std::string_view b);

std::optional<std::string_view> find_value(std::string_view text, std::string_view section, std::string_view key);
// Each name once, in file order. Empty when the section is absent.
std::vector<std::string_view> key_names(std::string_view text, std::string_view section);
std::vector<std::string_view> section_names(std::string_view text);

// Replace old[begin, end) with `text`. An edit is a list of splices in order,
// none overlapping.
struct Splice {
  size_t begin;
  size_t end;
  std::string text;
};
using Edit = std::vector<Splice>;

// Sets `key` of `section` to `value`: in place when the key exists, else as a
// new line after the section's last non-blank line, else in a new section at the
// end. New lines take the file's line ending (CRLF when its first line ends so).
// An empty edit means the text already says so.
Edit set_value(std::string_view text, std::string_view section, std::string_view key, std::string_view value);
// Removes every line of `key` in the section.
Edit delete_key(std::string_view text, std::string_view section, std::string_view key);
// Removes the section's header and its lines, up to the next section.
Edit delete_section(std::string_view text, std::string_view section);

std::string apply(std::string_view text, const Edit& edit);

}  // namespace kernel::ini
