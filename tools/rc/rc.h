// morvelant-rc: the resource compiler and module-definition reader of the build.
//
//   main.cpp       command line: morvelant-rc [-I dir] [--def file.def --dynamic-list out] -o out.cpp in.rc
//   source.cpp     the preprocessor and tokenizer (#include, #define, comments, strings)
//   script.cpp     the resource statements: ICON, DIALOG and its controls, STRINGTABLE
//   formats.cpp    the 16-bit binary layouts of string blocks, dialog templates and icons
//   moduledef.cpp  the .def reader
//   codegen.cpp    the generated C++ that registers the resources and embeds the description
//
// Every error is an rc::Error whose what() reads "file:line: message" (try_compile_file
// hands the same text back instead).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

class Error : public std::runtime_error {
 public:
  Error(const std::string& file, int line, const std::string& message);
};

// Where a token or statement came from.
struct Location {
  std::string file;
  int line = 0;
};

[[noreturn]] void fail(const Location& at, const std::string& message);

// A resource type or name: an integer identifier or an (upper-case) string.
struct Id {
  bool isNumber = true;
  uint16_t number = 0;
  std::string name;

  static Id of(uint16_t n) { return Id{true, n, {}}; }
  static Id of(std::string s) { return Id{false, 0, std::move(s)}; }
  bool operator==(const Id&) const = default;
};

// Memory attributes of a resource, as the 16-bit resource table stores them.
enum MemoryFlags : uint16_t {
  kMoveable = 0x0010,
  kPure = 0x0020,
  kPreload = 0x0040,
  kDiscardable = 0x1000,
};
std::string describe_flags(uint16_t flags);

struct Resource {
  Id type;
  Id name;
  uint16_t flags = 0;
  std::vector<uint8_t> data;
  Location origin;
};

struct Options {
  std::vector<std::filesystem::path> includeDirs;
  // When set, these are the only files there are, by their lexically normal path:
  // a script compiles from memory without touching the disk (tests, fuzzing).
  const std::map<std::string, std::string>* files = nullptr;
};

// Compiles a resource script. `read` lists every file read (script, headers, icons).
std::vector<Resource> compile_file(const std::filesystem::path& script, const Options& options,
                                   std::vector<std::filesystem::path>* read = nullptr);
// The same without a throw: nothing, and in `refusal` what the rc::Error would say.
std::optional<std::vector<Resource>> try_compile_file(const std::filesystem::path& script, const Options& options,
                                                      std::string& refusal,
                                                      std::vector<std::filesystem::path>* read = nullptr);

// The value of a name that scripts may use without defining it (WS_POPUP, IDOK, ...).
std::optional<int32_t> builtin_value(const std::string& name);

// ---- Module definition --------------------------------------------------------
struct Export {
  std::string name;      // the exported name
  std::string internal;  // the symbol that implements it (the name unless "name=internal")
  uint16_t ordinal = 0;  // 0 when the definition gives none
  bool residentName = false;
  bool noData = false;
  Location origin;
};

struct ModuleDefinition {
  std::string name;  // NAME or LIBRARY
  bool isLibrary = false;
  std::string description;  // DESCRIPTION
  std::string exeType;      // EXETYPE, e.g. "WINDOWS 3.10"
  bool protectedMode = false;
  std::string stub;
  std::string codeAttributes;  // CODE, e.g. "MOVEABLE PRELOAD DISCARDABLE"
  std::string dataAttributes;  // DATA
  uint32_t heapSize = 0;
  uint32_t stackSize = 0;
  std::vector<Export> exports;
  std::vector<std::string> imports;
};

ModuleDefinition read_module_definition(const std::filesystem::path& file);
ModuleDefinition parse_module_definition(const std::string& text, const std::string& fileName);
// The same without a throw: nothing, and in `refusal` what the rc::Error would say.
std::optional<ModuleDefinition> try_parse_module_definition(const std::string& text, const std::string& fileName,
                                                            std::string& refusal);

// ---- Output -------------------------------------------------------------------
// C++ source that registers every resource with the kernel at static-initialisation
// time and, given a module definition, embeds its description in a section named
// after the module and in an ELF note owned by the module's name.
std::string generate_cpp(const std::vector<Resource>& resources, const ModuleDefinition* module,
                         const std::string& scriptName);

// A linker --dynamic-list naming the exported entry points' symbols.
std::string dynamic_list(const ModuleDefinition& module);

}  // namespace rc
