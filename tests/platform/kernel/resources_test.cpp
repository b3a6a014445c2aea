// Resources registered the way the resource compiler's generated code does it:
// from a static initialiser, before main().
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/handles.h"
#include "kernel/resources.h"
#include "kernel/task.h"
#include "windows.h"

namespace {

// Ids 1000 to 1015 form block 63: 1001 is "control.ini", 1002 a longer text, the rest empty.
std::vector<unsigned char> string_block() {
  std::vector<unsigned char> block;
  auto add = [&](const std::string& text) {
    block.push_back(static_cast<unsigned char>(text.size()));
    block.insert(block.end(), text.begin(), text.end());
  };
  for (int i = 0; i < 16; ++i) add(i == 9 ? "control.ini" : i == 10 ? "a longer string of text" : "");
  return block;
}
const std::vector<unsigned char> kBlock63 = string_block();
// Block 2 (ids 16 to 31) is cut short: entry 17 claims 5 characters and has 1.
const unsigned char kShortBlock[] = {3, 'a', 'b', 'c', 5, 'x'};
const char kDialog[] = "dialog bytes";
const char kCustom[] = {1, 2, 3};

struct Register {
  Register() {
    kernel::add_resource(RT_STRING, MAKEINTRESOURCE(63), kBlock63.data(), kBlock63.size());
    kernel::add_resource(RT_STRING, MAKEINTRESOURCE(2), kShortBlock, sizeof kShortBlock);
    kernel::add_resource(RT_DIALOG, MAKEINTRESOURCE(2003), kDialog, sizeof kDialog);
    kernel::add_resource("Custom", "MyData", kCustom, sizeof kCustom);
  }
} registered;

std::string load(HINSTANCE instance, UINT id, int size, int* count) {
  std::vector<char> buffer(static_cast<size_t>(size), 'Z');
  *count = LoadString(instance, id, buffer.data(), size);
  EXPECT_EQ(buffer[static_cast<size_t>(*count)], '\0');
  return std::string(buffer.data(), static_cast<size_t>(*count));
}

TEST(LoadString, CutsAndTerminates) {
  struct Row {
    UINT id;
    int size;
    const char* expect;
  };
  const Row rows[] = {
      {1001, 14, "control.ini"},
      {1001, 12, "control.ini"},
      {1001, 11, "control.in"},
      {1001, 1, ""},
      {1002, 8, "a longe"},
      {1000, 14, ""},  // an empty entry of an existing block
      {1015, 14, ""},
      {5, 14, ""},  // no block
      {16, 14, "abc"},
      {18, 14, ""},  // past the end of a short block
  };
  for (HINSTANCE instance : {static_cast<HINSTANCE>(nullptr), kernel::module_instance()}) {
    for (const Row& row : rows) {
      int count = -1;
      EXPECT_EQ(load(instance, row.id, row.size, &count), row.expect) << row.id << " in " << row.size;
      EXPECT_EQ(count, static_cast<int>(std::strlen(row.expect)));
    }
  }
  int count = -1;
  EXPECT_LE(load(nullptr, 17, 14, &count).size(), 1u) << "a length past the block's end is not followed";

  // Nothing is written past the buffer, nor into one of no size.
  char buffer[8];
  std::memset(buffer, 'Z', sizeof buffer);
  EXPECT_EQ(LoadString(nullptr, 1001, buffer, 4), 3);
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("con\0ZZZZ", 8));
  EXPECT_EQ(LoadString(nullptr, 1001, buffer + 4, 0), 0);
  EXPECT_EQ(buffer[4], 'Z');

  // Not an instance: nothing found, the buffer left empty.
  HINSTANCE bogus = kernel::make_handle<HINSTANCE>(0x1234);
  EXPECT_EQ(LoadString(bogus, 1001, buffer, 8), 0);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(ResourceHandles, FindLoadLockFree) {
  HRSRC dialog = FindResource(nullptr, MAKEINTRESOURCE(2003), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(FindResource(kernel::module_instance(), "#2003", "#5"), dialog);
  EXPECT_EQ(SizeofResource(nullptr, dialog), sizeof kDialog);
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(2004), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResource(nullptr, MAKEINTRESOURCE(2003), RT_STRING), nullptr);

  HRSRC custom = FindResource(nullptr, "mydata", "CUSTOM");
  ASSERT_NE(custom, nullptr);
  EXPECT_NE(custom, dialog);
  EXPECT_EQ(SizeofResource(nullptr, custom), 3u);

  // Loading twice counts two uses of one handle; the second free ends it.
  HGLOBAL loaded = LoadResource(nullptr, dialog);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(LoadResource(nullptr, dialog), loaded);
  EXPECT_EQ(LockResource(loaded), static_cast<const void*>(kDialog));
  EXPECT_FALSE(UnlockResource(loaded));
  EXPECT_FALSE(FreeResource(loaded));
  EXPECT_EQ(LockResource(loaded), static_cast<const void*>(kDialog));
  EXPECT_FALSE(FreeResource(loaded));
  EXPECT_EQ(LockResource(loaded), nullptr) << "the handle of a freed resource is void";
  EXPECT_TRUE(FreeResource(loaded)) << "the original reports a failed free with TRUE";

  // Wrong kinds and dead handles fail, never crash.
  HGLOBAL again = LoadResource(nullptr, dialog);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(LockResource(reinterpret_cast<HGLOBAL>(dialog)), nullptr);
  EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(again)), nullptr);
  EXPECT_EQ(SizeofResource(nullptr, reinterpret_cast<HRSRC>(again)), 0u);
  EXPECT_EQ(SizeofResource(kernel::make_handle<HINSTANCE>(0x1234), dialog), 0u);
  EXPECT_EQ(FindResource(nullptr, nullptr, RT_DIALOG), nullptr);
  EXPECT_FALSE(FreeResource(again));
}

}  // namespace
