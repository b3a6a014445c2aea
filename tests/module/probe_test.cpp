// A small executable that morvelant_module_executable makes into the module, as it
// does the saver: it carries the compiled resources, exports the definition's entry
// points and embeds the description. Its own kernel::add_resource records what the
// generated code registers before main.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "elf_image.h"
#include "kernel/resources.h"
#include "module_checks.h"
#include "rc.h"

// Stand-ins for the saver's five entry points.
extern "C" EXPORT __attribute__((used)) int WNDPROC() { return 1; }
extern "C" EXPORT __attribute__((used)) int CNEWTON() { return 2; }
extern "C" EXPORT __attribute__((used)) int LINES() { return 3; }
extern "C" EXPORT __attribute__((used)) int CLEARSCREEN() { return 4; }
extern "C" EXPORT __attribute__((used)) int POLY() { return 5; }
// Visible by its attribute but not named in the definition: it must stay inside.
extern "C" EXPORT __attribute__((used)) int UNLISTED() { return 6; }

namespace {

struct Registered {
  const void* data;
  size_t size;
};

std::string key(LPCSTR id) {
  if (IS_INTRESOURCE(id)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(id));
  return id;
}

std::map<std::pair<std::string, std::string>, std::vector<Registered>>& registry() {
  static std::map<std::pair<std::string, std::string>, std::vector<Registered>> r;
  return r;
}

}  // namespace

namespace kernel {
void add_resource(LPCSTR type, LPCSTR name, const void* data, size_t size) {
  registry()[{key(type), key(name)}].push_back({data, size});
}
}  // namespace kernel

namespace {

// The test's own file; "/proc/self/exe" would name the shell's in nm's command line.
std::string self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(ModuleProbe, RegistersEachCompiledResourceOnceBeforeMain) {
  // What the compiler makes of the script, against what reached the kernel.
  std::vector<rc::Resource> compiled = rc::compile_file(MODULE_DIR "/morvelant.rc", {});
  ASSERT_EQ(registry().size(), compiled.size());
  for (const rc::Resource& r : compiled) {
    ASSERT_TRUE(r.type.isNumber && r.name.isNumber);
    auto found = registry().find({"#" + std::to_string(r.type.number), "#" + std::to_string(r.name.number)});
    ASSERT_NE(found, registry().end()) << "type " << r.type.number << " name " << r.name.number;
    ASSERT_EQ(found->second.size(), 1u);
    const Registered& got = found->second[0];
    ASSERT_EQ(got.size, r.data.size());
    EXPECT_EQ(
        std::vector<uint8_t>(static_cast<const uint8_t*>(got.data), static_cast<const uint8_t*>(got.data) + got.size),
        r.data);
  }
  for (const char* resource : {"#5:#2003", "#14:#102", "#3:#1", "#6:#63"}) {
    std::string s = resource;
    EXPECT_EQ(registry().count({s.substr(0, s.find(':')), s.substr(s.find(':') + 1)}), 1u) << resource;
  }
}

TEST(ModuleProbe, ExportsExactlyTheDefinitionsEntryPoints) {
  elf_test::Image image(self());
  ASSERT_TRUE(image.valid());
  std::vector<std::string> expected(std::begin(module_test::kEntryPoints), std::end(module_test::kEntryPoints));
  EXPECT_EQ(module_test::system_exports(image), expected);
  for (const auto& s : image.dynamic_symbols()) {
    if (std::find(expected.begin(), expected.end(), s.name) == expected.end()) continue;
    EXPECT_TRUE(s.defined) << s.name;
    EXPECT_EQ(s.type, STT_FUNC) << s.name;
    EXPECT_EQ(s.binding, STB_GLOBAL) << s.name;
  }
  if (!module_test::have_tool("nm")) GTEST_SKIP() << "no nm to cross-check with";
  EXPECT_EQ(module_test::nm_system_exports(self()), expected);
}

TEST(ModuleProbe, CarriesTheDescriptionInItsSectionAndNote) {
  elf_test::Image image(self());
  ASSERT_TRUE(image.valid());
  const std::string description(module_test::kDescription, sizeof module_test::kDescription);  // with its zero
  auto section = image.contents(".MORVELANT");
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(std::string(section->begin(), section->end()), description);

  int found = 0;
  for (const auto& note : image.notes()) {
    if (note.owner != "MORVELANT") continue;
    ++found;
    EXPECT_EQ(note.type, 1u);
    EXPECT_EQ(std::string(note.description.begin(), note.description.end()), description);
  }
  EXPECT_EQ(found, 1);

  if (!module_test::have_tool("readelf")) GTEST_SKIP() << "no readelf to cross-check with";
  EXPECT_EQ(module_test::readelf_strings(self(), ".MORVELANT"), std::vector<std::string>{module_test::kDescription});
}

}  // namespace
