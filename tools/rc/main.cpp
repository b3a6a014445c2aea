// morvelant-rc [-I dir]... [--def module.def --dynamic-list out.list] -o out.cpp script.rc
//
// Compiles the resource script into C++ that registers the resources with the kernel;
// given the module definition, also embeds its description and writes the linker's
// list of exported symbols. Errors go to stderr as "file:line: message", exit 1.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "rc.h"
#include "source.h"
#include "standard_streams.h"

namespace {

int usage() {
  std::cerr << "usage: morvelant-rc [-I dir]... [--def module.def --dynamic-list out.list] -o out.cpp script.rc\n";
  return 2;
}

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
  startup::open_standard_descriptors();
  rc::Options options;
  std::filesystem::path script, output, defFile, listFile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg);
      return argv[++i];
    };
    try {
      if (arg == "-I") {
        options.includeDirs.emplace_back(value());
      } else if (arg.rfind("-I", 0) == 0) {
        options.includeDirs.emplace_back(arg.substr(2));
      } else if (arg == "-o") {
        output = value();
      } else if (arg == "--def") {
        defFile = value();
      } else if (arg == "--dynamic-list") {
        listFile = value();
      } else if (!arg.empty() && arg[0] == '-') {
        return usage();
      } else if (script.empty()) {
        script = arg;
      } else {
        return usage();
      }
    } catch (const std::invalid_argument&) {
      return usage();
    }
  }
  if (script.empty() || output.empty() || (!listFile.empty() && defFile.empty())) return usage();

  try {
    if (!rc::is_file(script)) {
      std::cerr << script.string() << ": no such resource script\n";
      return 1;
    }
    std::vector<rc::Resource> resources = rc::compile_file(script, options);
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
