// A small reader of 64-bit little-endian ELF files, enough to see what a linked
// module exports and what it carries in its sections and notes.
#pragma once

#include <elf.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace elf_test {

// Loads a whole ELF file into memory once, checks its identity and section table, and answers
// questions from that copy. The constructor fills the bytes, the header and the section list, and
// settles validity last. The accessors then find sections by name or type and cut strings,
// contents, symbols and notes out of the bytes. Callers test valid() first, because looking up a
// name indexes the section list by the header's string table index.
struct DynamicSymbol {
  std::string name;
  bool defined = false;
  bool versioned = false;  // carries a version of a shared library (name@LIB_1.0)
  unsigned char binding = 0;
  unsigned char type = 0;
};

struct Note {
  std::string owner;
  uint32_t type = 0;
  std::vector<uint8_t> description;
};

class Image {
 public:
  // Each failed check returns early with valid_ still false, so a missing or too short file shows
  // up through valid() alone.
  explicit Image(const std::string& path) {
    // Opened at the end so that tellg gives the size to allocate before the read starts over from
    // 0.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    bytes_.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    if (!in) bytes_.clear();
    if (bytes_.size() < sizeof(Elf64_Ehdr)) return;
    std::memcpy(&header_, bytes_.data(), sizeof header_);
    if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0 || header_.e_ident[EI_CLASS] != ELFCLASS64) return;
    if (header_.e_shoff == 0 || header_.e_shentsize != sizeof(Elf64_Shdr)) return;
    if (header_.e_shoff + header_.e_shnum * sizeof(Elf64_Shdr) > bytes_.size()) return;
    sections_.resize(header_.e_shnum);
    std::memcpy(sections_.data(), bytes_.data() + header_.e_shoff, header_.e_shnum * sizeof(Elf64_Shdr));
    valid_ = header_.e_shstrndx < sections_.size();
  }

  bool valid() const { return valid_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  std::string section_name(const Elf64_Shdr& s) const { return string_at(sections_[header_.e_shstrndx], s.sh_name); }

  // The first section of that name, or null; the pointer goes into sections_ and lives no longer
  // than the image.
  const Elf64_Shdr* section(const std::string& name) const {
    for (const Elf64_Shdr& s : sections_) {
      if (section_name(s) == name) return &s;
    }
    return nullptr;
  }

  // The section's bytes as the file holds them (none for SHT_NOBITS).
  std::optional<std::vector<uint8_t>> contents(const std::string& name) const {
    const Elf64_Shdr* s = section(name);
    // No value means absent or without file bytes; a present section of size 0 gives an empty
    // vector instead.
    if (s == nullptr || s->sh_type == SHT_NOBITS || s->sh_offset + s->sh_size > bytes_.size()) return std::nullopt;
    return std::vector<uint8_t>(bytes_.begin() + s->sh_offset, bytes_.begin() + s->sh_offset + s->sh_size);
  }

  std::vector<DynamicSymbol> dynamic_symbols() const {
    std::vector<DynamicSymbol> out;
    const Elf64_Shdr* dynsym = nullptr;
    const Elf64_Shdr* versym = nullptr;
    for (const Elf64_Shdr& s : sections_) {
      if (s.sh_type == SHT_DYNSYM) dynsym = &s;
      if (s.sh_type == SHT_GNU_versym) versym = &s;
    }
    // For a symbol table, sh_link is the index of the section that holds its names.
    if (dynsym == nullptr || dynsym->sh_link >= sections_.size()) return out;
    const Elf64_Shdr& strings = sections_[dynsym->sh_link];
    size_t count = dynsym->sh_size / sizeof(Elf64_Sym);
    // Entry 0 of an ELF symbol table is the reserved null symbol.
    for (size_t i = 1; i < count; ++i) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes_.data() + dynsym->sh_offset + i * sizeof sym, sizeof sym);
      DynamicSymbol d;
      d.name = string_at(strings, sym.st_name);
      d.defined = sym.st_shndx != SHN_UNDEF;
      d.binding = ELF64_ST_BIND(sym.st_info);
      d.type = ELF64_ST_TYPE(sym.st_info);
      if (versym != nullptr) {
        uint16_t version;
        // The version table runs parallel to the symbols, two bytes each, so the same index serves
        // both.
        std::memcpy(&version, bytes_.data() + versym->sh_offset + i * sizeof version, sizeof version);
        // The top bit only marks a version as hidden. Indices 0 and 1 are local and global, so
        // 0x8001 is unversioned and 0x8002 is versioned.
        d.versioned = (version & 0x7FFF) > VER_NDX_GLOBAL;
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  std::vector<Note> notes() const {
    std::vector<Note> out;
    for (const Elf64_Shdr& s : sections_) {
      if (s.sh_type != SHT_NOTE) continue;
      size_t at = s.sh_offset, end = s.sh_offset + s.sh_size;
      while (at + 12 <= end && end <= bytes_.size()) {
        uint32_t nameSize, descSize, type;
        std::memcpy(&nameSize, &bytes_[at], 4);
        std::memcpy(&descSize, &bytes_[at + 4], 4);
        std::memcpy(&type, &bytes_[at + 8], 4);
        size_t name = at + 12;
        // Name and description are each padded to four bytes: "MORVELANT" with its zero is 10
        // bytes and takes 12.
        size_t desc = name + ((nameSize + 3) & ~3u);
        size_t next = desc + ((descSize + 3) & ~3u);
        if (next > end) break;
        Note n;
        // The stored size counts the terminating zero, which the owner leaves off.
        n.owner.assign(reinterpret_cast<const char*>(&bytes_[name]), nameSize ? nameSize - 1 : 0);
        n.type = type;
        n.description.assign(bytes_.begin() + desc, bytes_.begin() + desc + descSize);
        out.push_back(std::move(n));
        at = next;
      }
    }
    return out;
  }

 private:
  // Stops at the first zero, the table's end or the file's end, whichever comes first.
  std::string string_at(const Elf64_Shdr& table, size_t offset) const {
    size_t at = table.sh_offset + offset;
    if (at >= bytes_.size()) return {};
    size_t end = at;
    while (end < bytes_.size() && end < table.sh_offset + table.sh_size && bytes_[end] != 0) ++end;
    return std::string(reinterpret_cast<const char*>(&bytes_[at]), end - at);
  }

  std::vector<uint8_t> bytes_;
  Elf64_Ehdr header_{};
  std::vector<Elf64_Shdr> sections_;
  bool valid_ = false;
};

}  // namespace elf_test
