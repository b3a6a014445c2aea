// morvelant-rc [-I dir]... [--def module.def --dynamic-list out.list] -o out.cpp script.rc
//
// Compiles the resource script into C++ that registers the resources with the kernel;
// given the module definition, also embeds its description and writes the linker's
// list of exported symbols. Errors go to stderr as "file:line: message", exit 1.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "options.h"
#include "rc.h"
#include "source.h"
#include "standard_streams.h"

namespace {

const options::Program kProgram = {
    "morvelant-rc",
    "[-I DIR]... [--def MODULE.def --dynamic-list OUT.list] -o OUT.cpp SCRIPT.rc",
    "Compiles the resource script into C++ that registers the resources with the kernel.",
    options::project_version(),
};

int usage(const std::string& problem) { return options::usage_error(kProgram, problem); }

// Writes through a temporary file, so a failed run never leaves half an output.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
  startup::open_standard_descriptors(kProgram.name);
  rc::Options rcOptions;
  std::filesystem::path script, output, defFile, listFile;
  enum { kInclude = 'I', kOutput = 'o', kDef = 256, kList };
  const std::vector<options::Option> known = {
      {"include", 'I', options::Takes::Value, "DIR", "a folder to look in for included files", kInclude},
      {"output", 'o', options::Takes::Value, "OUT.cpp", "the C++ to write", kOutput},
      {"def", 0, options::Takes::Value, "MODULE.def", "the module definition", kDef},
      {"dynamic-list", 0, options::Takes::Value, "OUT.list", "the exported symbols for the linker (needs --def)",
       kList},
  };
  options::Result parsed = options::parse(kProgram, known, argc, argv);
  if (parsed.exit_status >= 0) return parsed.exit_status;
  for (const options::Given& given : parsed.given) {
    if (given.id == kInclude) rcOptions.includeDirs.emplace_back(given.value);
    if (given.id == kOutput) output = given.value;
    if (given.id == kDef) defFile = given.value;
    if (given.id == kList) listFile = given.value;
  }
  if (parsed.operands.size() > 1) return usage("more than one script given");
  if (!parsed.operands.empty()) script = parsed.operands[0];
  if (script.empty()) return usage("no resource script given");
  if (output.empty()) return usage("no output given (-o OUT.cpp)");
  if (!listFile.empty() && defFile.empty()) return usage("--dynamic-list needs --def");

  try {
    if (!rc::is_file(script)) {
      std::cerr << script.string() << ": no such resource script\n";
      return 1;
    }
    std::vector<rc::Resource> resources = rc::compile_file(script, rcOptions);
    std::optional<rc::ModuleDefinition> module;
    if (!defFile.empty()) module = rc::read_module_definition(defFile);
    std::string code = rc::generate_cpp(resources, module ? &*module : nullptr, script.filename().string());
    if (!listFile.empty()) write_file(listFile, rc::dynamic_list(*module));
    write_file(output, code);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
