// The saver's executable as the outside sees it: the module's five entry points and
// nothing else of the system's among its dynamic symbols, the description in the
// section and note named after the module, and the compiled resources inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "elf_image.h"
#include "module_checks.h"
#include "rc.h"

namespace {

// Examines the linked executable as a file, without running it. Each test loads its own image and
// stops if it is not valid, so the tests share nothing but this path and can run in any order.
// Exports and description are read directly first and then compared with what binutils prints,
// while the resources are compiled afresh from the script and searched for in the file's bytes.
const char kExecutable[] = MORVELANT_EXECUTABLE;

TEST(MorvelantExecutable, ExportsExactlyTheFiveEntryPoints) {
  elf_test::Image image(kExecutable);
  ASSERT_TRUE(image.valid()) << kExecutable;
  std::vector<std::string> expected(std::begin(module_test::kEntryPoints), std::end(module_test::kEntryPoints));
  // Both export lists come back sorted by name, so kEntryPoints has to stay in alphabetical order
  // for this to match.
  EXPECT_EQ(module_test::system_exports(image), expected);
  // Skipping comes after the direct check, so a machine without nm still tests the exports.
  if (!module_test::have_tool("nm")) GTEST_SKIP() << "no nm to cross-check with";
  EXPECT_EQ(module_test::nm_system_exports(kExecutable), expected);
}

TEST(MorvelantExecutable, CarriesTheDescription) {
  elf_test::Image image(kExecutable);
  ASSERT_TRUE(image.valid()) << kExecutable;
  // sizeof counts the terminating zero, so the section and the note must hold 20 bytes, not just
  // the 19 characters.
  const std::string description(module_test::kDescription, sizeof module_test::kDescription);
  auto section = image.contents(".MORVELANT");
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(std::string(section->begin(), section->end()), description);
  const std::vector<elf_test::Note> notes = image.notes();
  bool noted = std::any_of(notes.begin(), notes.end(), [&](const elf_test::Note& n) {
    return n.owner == "MORVELANT" && std::string(n.description.begin(), n.description.end()) == description;
  });
  EXPECT_TRUE(noted);
  if (!module_test::have_tool("readelf")) GTEST_SKIP() << "no readelf to cross-check with";
  EXPECT_EQ(module_test::readelf_strings(kExecutable, ".MORVELANT"),
            std::vector<std::string>{module_test::kDescription});
}

TEST(MorvelantExecutable, HoldsEveryCompiledResource) {
  elf_test::Image image(kExecutable);
  ASSERT_TRUE(image.valid()) << kExecutable;
  std::string_view file(reinterpret_cast<const char*>(image.bytes().data()), image.bytes().size());
  for (const rc::Resource& r : rc::compile_file(MODULE_DIR "/morvelant.rc", {})) {
    std::string_view data(reinterpret_cast<const char*>(r.data.data()), r.data.size());
    // The search covers the whole file, so it shows that the bytes are there in one piece, not
    // where they are or how they are registered.
    EXPECT_NE(file.find(data), std::string_view::npos) << "resource " << r.name.number << " of type " << r.type.number;
  }
}

}  // namespace
