// morvelant-rc on small scripts: the bytes of dialog templates and string tables
// against the 16-bit layouts written out by hand, the script language's corners,
// and the errors it reports by file and line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "rc.h"
#include "windows.h"

namespace {

// Gives each test a directory of its own, so that scripts, headers and icons are real files and
// relative names resolve there.
class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's id in the name too: two builds' suites may run at once on one machine.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("rc_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(getpid()));
    // Cleared before use as well as after: process ids are reused, so a run that died before
    // TearDown() may have left files that an include or icon lookup would find.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode keeps line ends and raw bytes as given. The unnamed stream is destroyed at the end
  // of its statement, which closes the file before the path is used.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  // The script is stored as t.rc on each call, which is why expected errors name that file, and a
  // second call in a test overwrites the first script.
  std::vector<rc::Resource> compile(const std::string& script) { return rc::compile_file(write("t.rc", script), {}); }
  // The message of the error compiling `script`, or "" when it compiles.
  std::string error_of(const std::string& script) {
    try {
      compile(script);
    } catch (const rc::Error& e) {
      return e.what();
    }
    return "";
  }
  // path("") gives the directory with its separator at the end, so a file name can be appended to
  // it directly, as ErrorsNameTheFileAndLine does.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// An icon file of one 2 x 2 one-bit-per-pixel image (at byte 22), with the
// directory's planes and bit count at 0 as many files leave them.
std::string tiny_icon() {
  // A 40-byte bitmap header: width 2, height 4, one plane, one bit per pixel. The height is double
  // the image's 2 rows because an icon's header counts the colour rows and the mask rows together.
  std::string image = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0};
  // After the header come 8 bytes for two palette entries, 8 for two colour rows and 8 for two
  // mask rows, since each one-bit row of 2 pixels is padded to 4 bytes. That makes 64 bytes.
  image.resize(40 + 8 + 8 + 8, 0);
  // A 6-byte header and one 16-byte directory entry put the image at byte 22, the offset written
  // in the entry's last four bytes.
  std::string file = {0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 0, 0, 0, 0, static_cast<char>(image.size()), 0, 0, 0, 22, 0, 0, 0};
  return file + image;
}

// Returns the first match, or null when there is none. The pointer goes into `all`, so the vector
// must outlive it.
const rc::Resource* find(const std::vector<rc::Resource>& all, uint16_t type, const rc::Id& name) {
  for (const rc::Resource& r : all) {
    if (r.type == rc::Id::of(type) && r.name == name) return &r;
  }
  return nullptr;
}

TEST_F(Script, DialogTemplateInThe16BitLayout) {
  write("ids.h", "#define ID_GO 0x101   // go\n#define LEFT (1 + 2)\n");
  // LEFT - 2 must come out as 3 - 2 = 1 for x, so the header's macro has to be expanded inside
  // coordinates. Doubled quotes in the caption stand for one quote.
  auto out = compile(R"(#include "ids.h"
/* a dialog
   over several lines */
7 DIALOG PRELOAD LEFT - 2, 2, 100, 0x20
STYLE WS_POPUP | DS_MODALFRAME | 0x100
CAPTION "Hi ""there""\t!"
FONT 10, "Tms Rmn"
MENU 5
{
  CONTROL "&Go", ID_GO, "Button", BS_PUSHBUTTON | WS_TABSTOP, 3, 4, 50, 14
  CONTROL "", -1, "MyClass", 0, 0, 0, 1, 1
  ICON "SMILE", -1, 10, 20
  EDITTEXT 300, 1, 2, 3, 4, WS_DISABLED
  icon 12, 9, 0, 0, 0, 0
}
)");
  // Words are little-endian. The style starts as WS_POPUP | 0x80 | 0x100 = 0x80000180; WS_CAPTION
  // (0x00C00000) and DS_SETFONT (0x40) make it 0x80C001C0, stored C0 01 C0 80. Controls gain
  // WS_CHILD | WS_VISIBLE, so the style 0 of MyClass becomes 0x50000000, and WS_DISABLED on the
  // EDITTEXT joins its border and tab stop as 0x58810000. Identifier -1 is stored as FF FF and 300
  // as 2C 01.
  const std::vector<uint8_t> expected = {
      0xC0,
      0x01,
      0xC0,
      0x80,  // style: given, plus WS_CAPTION for CAPTION and DS_SETFONT for FONT
      5,     // items
      1,
      0,
      2,
      0,
      100,
      0,
      0x20,
      0,  // x y cx cy
      0xFF,
      5,
      0,  // menu 5
      0,  // standard class
      'H',
      'i',
      ' ',
      '"',
      't',
      'h',
      'e',
      'r',
      'e',
      '"',
      '\t',
      '!',
      0,  // caption
      10,
      0,
      'T',
      'm',
      's',
      ' ',
      'R',
      'm',
      'n',
      0,  // font
      // CONTROL, class by name
      3,
      0,
      4,
      0,
      50,
      0,
      14,
      0,
      0x01,
      0x01,
      0x00,
      0x00,
      0x01,
      0x50,
      0x80,
      '&',
      'G',
      'o',
      0,
      0,
      // CONTROL, class of its own
      0,
      0,
      0,
      0,
      1,
      0,
      1,
      0,
      0xFF,
      0xFF,
      0x00,
      0x00,
      0x00,
      0x50,
      'M',
      'y',
      'C',
      'l',
      'a',
      's',
      's',
      0,
      0,
      0,
      // ICON by name, size left out
      10,
      0,
      20,
      0,
      0,
      0,
      0,
      0,
      0xFF,
      0xFF,
      0x03,
      0x00,
      0x00,
      0x50,
      0x82,
      'S',
      'M',
      'I',
      'L',
      'E',
      0,
      0,
      // EDITTEXT with a style added to its own
      1,
      0,
      2,
      0,
      3,
      0,
      4,
      0,
      0x2C,
      0x01,
      0x00,
      0x00,
      0x81,
      0x58,
      0x81,
      0,
      0,
      // ICON by number, keywords in lower case: the text is 0xFF and the number as a word
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      9,
      0,
      0x03,
      0x00,
      0x00,
      0x50,
      0x82,
      0xFF,
      12,
      0,
      0,
  };
  const rc::Resource* dialog = find(out, 5, rc::Id::of(7));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->data, expected);
  EXPECT_EQ(dialog->flags, rc::kPreload) << "PRELOAD written alone replaces the defaults";
}

// The ICON control's three-byte ordinal text, read the way the dialog manager reads
// a template: after the one-byte class, 0xFF says a WORD follows in place of a string.
// Products keep their low 32 bits, also of operands whose full product would not
// fit in 64 signed bits.
TEST_F(Script, ProductsWrapAt32Bits) {
  // The third product is exactly 2^32 and leaves 0, so the OR gives 2. In the last, three times
  // 0x7FFFFFFF is 0x17FFFFFFD; 0xFFFFFFFF acts as -1 modulo 2^32, and negating the low half,
  // 0x7FFFFFFD, gives 0x80000003.
  const std::pair<const char*, uint32_t> cases[] = {
      {"0xFFFFFFFF * 0xFFFFFFFF", 1},
      {"~0 * ~0 * 3", 3},
      {"(0x10000 * 0x10000) | 2", 2},
      {"-1 * 0x80000000", 0x80000000u},
      {"(0x7FFFFFFF + 0x7FFFFFFF + 0x7FFFFFFF) * 0xFFFFFFFF", 0x80000003u},
  };
  for (const auto& [expression, style] : cases) {
    auto out = compile(std::string("1 DIALOG 0, 0, 1, 1 STYLE ") + expression + " {}\n");
    const rc::Resource* dialog = find(out, 5, rc::Id::of(1));
    ASSERT_NE(dialog, nullptr) << expression;
    ASSERT_GE(dialog->data.size(), 4u);
    const uint32_t got =
        dialog->data[0] | dialog->data[1] << 8 | dialog->data[2] << 16 | static_cast<uint32_t>(dialog->data[3]) << 24;
    EXPECT_EQ(got, style) << expression;
  }
}

TEST_F(Script, IconControlNamesItsIconByNumber) {
  auto out = compile(
      "1 DIALOG 0, 0, 40, 40\nBEGIN\n  ICON 0x1234, 7, 1, 2\n  ICON 65535, 8, 3, 4, 5, 6\n"
      "  ICON \"#102\", 9, 5, 6\nEND\n");
  const rc::Resource* dialog = find(out, 5, rc::Id::of(1));
  ASSERT_NE(dialog, nullptr);
  const std::vector<uint8_t>& d = dialog->data;
  // style, count, x, y, cx, cy, no menu, the standard class, no caption
  size_t at = 4 + 1 + 8 + 3;
  struct Item {
    uint16_t id;
    std::vector<uint8_t> text;
  } items[] = {{7, {0xFF, 0x34, 0x12}}, {8, {0xFF, 0xFF, 0xFF}}, {9, {'#', '1', '0', '2', 0}}};
  // Each item holds four position words, the identifier at byte 8, the style at 10, the class byte
  // at 14, its text from 15 and a final length byte for creation data. With texts of 3, 3 and 5
  // bytes the items start at 16, 35 and 54 and end at 75.
  for (const Item& item : items) {
    SCOPED_TRACE("control " + std::to_string(item.id));
    ASSERT_LE(at + 15 + item.text.size() + 1, d.size());
    EXPECT_EQ(d[at + 8] | d[at + 9] << 8, item.id);
    EXPECT_EQ(d[at + 14], 0x82) << "STATIC";
    std::vector<uint8_t> text(d.begin() + (long)at + 15, d.begin() + (long)(at + 15 + item.text.size()));
    EXPECT_EQ(text, item.text);
    EXPECT_EQ(d[at + 15 + item.text.size()], 0) << "no creation data";
    at += 15 + item.text.size() + 1;
  }
  EXPECT_EQ(at, d.size());
}

// Options written after the name replace the defaults; none leaves them.
TEST_F(Script, MemoryOptionsReplaceTheDefaults) {
  write("tiny.ico", tiny_icon());
  // The image inside an icon defaults to the same set without kPure, hence the separate column
  // below; once options are written, both get the same flags.
  const uint16_t kDefaults = rc::kMoveable | rc::kPure | rc::kDiscardable;
  // DISCARDABLE brings kMoveable with it, and a later FIXED takes both away again, so "DISCARDABLE
  // FIXED IMPURE" ends at 0. LOADONCALL adds no flag: it is the absence of kPreload.
  struct Case {
    const char* options;
    uint16_t flags;       // the dialog's, the string block's and the icon group's
    uint16_t imageFlags;  // the icon's image
  } cases[] = {
      {"", kDefaults, rc::kMoveable | rc::kDiscardable},
      {"PRELOAD", rc::kPreload, rc::kPreload},
      {"FIXED", 0, 0},
      {"MOVEABLE", rc::kMoveable, rc::kMoveable},
      {"DISCARDABLE", rc::kMoveable | rc::kDiscardable, rc::kMoveable | rc::kDiscardable},
      {"PURE LOADONCALL", rc::kPure, rc::kPure},
      {"PRELOAD MOVEABLE PURE DISCARDABLE", kDefaults | rc::kPreload, kDefaults | rc::kPreload},
      {"DISCARDABLE FIXED IMPURE", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("options '") + c.options + "'");
    auto out = compile(std::string("1 DIALOG ") + c.options + " 0, 0, 1, 1 {}\nSTRINGTABLE " + c.options +
                       " { 1, \"x\" }\n2 ICON " + c.options + " tiny.ico\n");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(find(out, 5, rc::Id::of(1))->flags, c.flags);
    EXPECT_EQ(find(out, 6, rc::Id::of(1))->flags, c.flags);
    EXPECT_EQ(find(out, 14, rc::Id::of(2))->flags, c.flags);
    EXPECT_EQ(find(out, 3, rc::Id::of(1))->flags, c.imageFlags);
  }
}

TEST_F(Script, DialogDefaultsAndNames) {
  auto out = compile("Setup DIALOG 0, 0, 10, 10\nBEGIN\nEND\n");
  // No STYLE: WS_POPUP | WS_BORDER | WS_SYSMENU; no FONT, so no font fields.
  const std::vector<uint8_t> expected = {0x00, 0x00, 0x88, 0x80, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0};
  const rc::Resource* dialog = find(out, 5, rc::Id::of(std::string("SETUP")));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->data, expected);
}

TEST_F(Script, StringTablesInBlocksOfSixteen) {
  // String n belongs to block n / 16 + 1 at place n % 16: 17 is place 1 of block 2, and 31 is its
  // place 15. String 2 comes from another table yet must land in block 1 beside string 1. The
  // comma after a number is optional.
  auto out = compile(R"(
STRINGTABLE
BEGIN
  1, "one"
  17 "a\x41\101\n"
  31, "x"
  0x12 + 2, ""
END
STRINGTABLE DISCARDABLE { 2 "two" }
)");
  ASSERT_EQ(out.size(), 2u);
  const rc::Resource* first = find(out, 6, rc::Id::of(1));   // strings 0 to 15
  const rc::Resource* second = find(out, 6, rc::Id::of(2));  // strings 16 to 31
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // A block has sixteen entries, each a length byte followed by that many characters, with no
  // terminator; a missing string is a single 0.
  const std::vector<uint8_t> expectedFirst = {0, 3, 'o', 'n', 'e', 3, 't', 'w', 'o', 0, 0,
                                              0, 0, 0,   0,   0,   0, 0,   0,   0,   0, 0};
  // 0x12 + 2 is 20, and its empty string stores the same lone 0 as an undefined one. The escapes
  // \x41 and \101 are both 'A', so string 17 has 4 bytes.
  const std::vector<uint8_t> expectedSecond = {0, 4, 'a', 'A', 'A', '\n', 0, 0, 0, 0,  0,
                                               0, 0, 0,   0,   0,   0,    0, 0, 1, 'x'};
  EXPECT_EQ(first->data, expectedFirst);
  EXPECT_EQ(second->data, expectedSecond);
}

TEST_F(Script, IconFileBecomesAGroupAndImages) {
  const std::string image = tiny_icon().substr(22);
  write("tiny.ico", tiny_icon());
  // Naming one file twice, without quotes and with them, must work and gives two separate images,
  // numbered 1 and 2 across the script.
  auto out = compile("5 ICON tiny.ico\n6 ICON \"tiny.ico\"\n");
  const rc::Resource* group5 = find(out, 14, rc::Id::of(5));
  const rc::Resource* group6 = find(out, 14, rc::Id::of(6));
  ASSERT_NE(group5, nullptr);
  ASSERT_NE(group6, nullptr);
  // A group entry is 14 bytes: the file's 4-byte offset is replaced by a 2-byte image number.
  // Planes and bit count read 1 and 1 although the directory has 0, so they must come from the
  // image's own header.
  const std::vector<uint8_t> expected5 = {0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 1, 0};
  const std::vector<uint8_t> expected6 = {0, 0, 1, 0, 1, 0, 2, 2, 2, 0, 1, 0, 1, 0, 64, 0, 0, 0, 2, 0};
  EXPECT_EQ(group5->data, expected5);
  EXPECT_EQ(group6->data, expected6);
  ASSERT_NE(find(out, 3, rc::Id::of(1)), nullptr);
  EXPECT_EQ(find(out, 3, rc::Id::of(2))->data, std::vector<uint8_t>(image.begin(), image.end()));
}

TEST_F(Script, ConditionalsAndUndefine) {
  write("guard.h", "#ifndef GUARD\n#define GUARD\n#define N 3\n#endif\n");
  // The guard makes the second include add nothing. The script does not define RC_INVOKED, so the
  // compiler must supply it. N is 3 in the first table and 4 after #undef: a macro counts with its
  // value at the point of use.
  auto out = compile(R"(#include "guard.h"
#include "guard.h"
#ifdef RC_INVOKED
STRINGTABLE { N, "yes" }
#else
STRINGTABLE { N, "no" }
#endif
#undef N
#define N 4
STRINGTABLE { N, "four" }
)");
  ASSERT_EQ(out.size(), 1u);
  const std::vector<uint8_t> expected = {0, 0, 0, 3, 'y', 'e', 's', 4, 'f', 'o', 'u', 'r',
                                         0, 0, 0, 0, 0,   0,   0,   0, 0,   0,   0};
  EXPECT_EQ(out[0].data, expected);
}

// The same files compile alike from disk and from memory; in memory the files given
// are all there are, the disk beside them included.
TEST_F(Script, FilesFromMemoryCompileAsFromDisk) {
  // ids.h defines N as M, whose value comes from the file it includes, so N is 7 in the script.
  // "../sub/more.h" starts from the including file's directory and must be reduced to sub/more.h
  // to match its key.
  const std::map<std::string, std::string> files = {
      {"t.rc", "#include \"sub/ids.h\"\nSTRINGTABLE { N, \"n\" }\n2 ICON tiny.ico\n"},
      {"sub/ids.h", "#include \"../sub/more.h\"\n#define N M\n"},
      {"sub/more.h", "#pragma once\n#define M 7\n"},
      {"tiny.ico", tiny_icon()}};
  std::filesystem::create_directories(dir_ / "sub");
  for (const auto& [name, text] : files) write(name, text);
  const std::vector<rc::Resource> fromDisk = rc::compile_file(dir_ / "t.rc", {});
  rc::Options memory;
  memory.files = &files;
  std::vector<std::filesystem::path> read;
  const std::vector<rc::Resource> fromMemory = rc::compile_file("t.rc", memory, &read);
  ASSERT_EQ(fromMemory.size(), 3u);
  ASSERT_EQ(fromMemory.size(), fromDisk.size());
  for (size_t i = 0; i < fromDisk.size(); ++i) {
    EXPECT_TRUE(fromMemory[i].type == fromDisk[i].type && fromMemory[i].name == fromDisk[i].name) << i;
    EXPECT_EQ(fromMemory[i].flags, fromDisk[i].flags) << i;
    EXPECT_EQ(fromMemory[i].data, fromDisk[i].data) << i;
    EXPECT_EQ(fromMemory[i].origin.line, fromDisk[i].origin.line) << i;
  }
  const std::vector<std::filesystem::path> expected = {"t.rc", "sub/ids.h", "sub/more.h", "tiny.ico"};
  EXPECT_EQ(read, expected);

  // disk.h really exists beside the script's path, so a compiler that fell back to the disk would
  // find it and compile; the error shows that the map alone is searched.
  write("disk.h", "#define N 1\n");
  const std::map<std::string, std::string> alone = {{path("t.rc"), "#include \"disk.h\"\n"}};
  memory.files = &alone;
  try {
    rc::compile_file(path("t.rc"), memory);
    ADD_FAILURE() << "a file only on disk was found";
  } catch (const rc::Error& e) {
    EXPECT_EQ(e.what(), path("t.rc") + ":1: cannot find include file 'disk.h'");
  }
}

// Comments stand for blanks: they part tokens, end nothing inside a string, and
// leave the lines after them numbered as written.
TEST_F(Script, CommentsAreBlanks) {
  auto out = compile("#define N/**/4 // four\nSTRINGTABLE { N, \"a // b /* c */\" /* two\nlines */ 5,\"x\"/**/ }\n");
  ASSERT_EQ(out.size(), 1u);
  std::vector<uint8_t> expected = {0, 0, 0, 0, 14};
  for (char c : std::string("a // b /* c */")) expected.push_back(static_cast<uint8_t>(c));
  expected.insert(expected.end(), {1, 'x'});
  expected.resize(expected.size() + 10, 0);
  EXPECT_EQ(out[0].data, expected);
  EXPECT_EQ(error_of("/* one\ntwo */ 1 DIALOG 0,0,10 // x\nBEGIN\nEND\n"),
            path("t.rc") + ":3: expected ',' after the dialog's width, found 'BEGIN'");
}

// Each refusal twice: as compile_file's rc::Error and as try_compile_file's text,
// which must say the same.
TEST_F(Script, ErrorsNameTheFileAndLine) {
  write("bad.h", "#define X 1\n#bogus\n");
  // `n` definitions, each of the next `uses` times over: Dn-1 is 1.
  auto chain = [](int n, const char* use, int uses) {
    // chain(20, " D", 2) doubles at each level, so D0 would grow to 2^20 = 1048576 numbers, past
    // the limit of 262144. chain(70, " D", 1) stays one token wide and tests depth instead.
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += "#define D" + std::to_string(i);
      for (int u = 0; u < uses; ++u) text += i + 1 < n ? use + std::to_string(i + 1) : std::string(" 1");
      text += "\n";
    }
    return text;
  };
  struct Case {
    std::string script;
    const char* where;  // file:line, the file relative to the test's directory
    const char* message;
  };
  // An unclosed comment or dialog is reported where it begins, a missing comma at the token found
  // instead. Text starting with 0xFF is refused, as a raw byte and as the escape \377, because a
  // template reads that byte as the mark of an ordinal. The 3000 open parentheses must be parsed
  // to the end, while self-inclusion and runaway macros must stop at their limits.
  const Case cases[] = {
      {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "t.rc:2", "expected ',' after the dialog's width, found 'BEGIN'"},
      {"STRINGTABLE\nBEGIN\n 1, \"abc\nEND\n", "t.rc:3", "string without a closing quote"},
      {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\", NOPE, 0,0,1,1\nEND\n", "t.rc:3", "undefined name 'NOPE'"},
      {"1 DIALOG 0,0,10,10\nBEGIN\n  SLIDER \"x\", 1, 0,0,1,1\nEND\n", "t.rc:3", "unknown control statement 'SLIDER'"},
      {"1 DIALOG 0,0,10,10\nBEGIN\n  LTEXT \"x\", 1, 0,0,1,1\n", "t.rc:1", "dialog without END"},
      {"\n/* not closed\n\n", "t.rc:2", "comment without an end"},
      {"STRINGTABLE {\n 1, \"a\"\n 1, \"b\"\n}\n", "t.rc:3", "string 1 is already defined at "},
      {"1 DIALOG 0,0,1,1 {}\n1 DIALOG 0,0,1,1 {}\n", "t.rc:2", "resource 1 is already defined at "},
      {"#include \"bad.h\"\n", "bad.h:2", "unsupported directive #bogus"},
      {"#include \"missing.h\"\n", "t.rc:1", "cannot find include file 'missing.h'"},
      {"1 BITMAP \"x.bmp\"\n", "t.rc:1", "unknown resource type 'BITMAP'"},
      {"\n1 ICON nothere.ico\n", "t.rc:2", "cannot find icon file 'nothere.ico'"},
      {"1 ICON \"t.rc\"\n", "t.rc:1", "t.rc: not an icon file"},
      {"1 DIALOG 0,0,1,1 STYLE DS_SETFONT {}\n", "t.rc:1", "DS_SETFONT without a FONT statement"},
      {"1 DIALOG 0,0,1,1 {\n LTEXT \"x\", 70000, 0,0,1,1\n}\n", "t.rc:2", "control identifier 70000 is out of range"},
      {"STRINGTABLE {\n 1, 2\n}\n", "t.rc:2", "expected the string in quotes, found number 2"},
      {"#define F(x) x\n", "t.rc:1", "macros with parameters are not supported"},
      {"#ifdef X\n", "t.rc:1", "#if without #endif"},
      {"1 DIALOG 0,0,1,1 {\n LTEXT \"x\" 1, 0,0,1,1\n}\n", "t.rc:2", "expected ',' after the text, found number 1"},
      {"1 DIALOG 0,0,1,1 $\n", "t.rc:1", "unexpected character '$'"},
      {"1 DIALOG 0,0,1,1 {\n LTEXT \"ok\", 1, 0,0,1,1\n LTEXT \"\xFF\x66\", 2, 0,0,1,1\n}\n", "t.rc:3",
       "a control's text cannot begin with the byte 0xFF"},
      {"1 DIALOG 0,0,1,1 {\n CONTROL \"\\377f\", 2, \"STATIC\", 0, 0,0,1,1\n}\n", "t.rc:2",
       "a control's text cannot begin with the byte 0xFF"},
      {"1 DIALOG 0,0,1,1 {\n ICON \"\xFFx\", 2, 0, 0\n}\n", "t.rc:2",
       "a control's text cannot begin with the byte 0xFF"},
      // Refused deep in the recursion of expressions, includes and definitions.
      {"1 DIALOG " + std::string(3000, '(') + "1", "t.rc:1", "expected ')' to close '(', found the end of the file"},
      {"1 DIALOG 0, -~(2 + 3 * (4 / (1 - 1))), 1, 1 {}\n", "t.rc:1", "division by zero"},
      {"\n#include \"t.rc\"\n", "t.rc:2", "#include nested too deeply"},
      {chain(20, " D", 2) + "1 DIALOG D0\n", "t.rc:21", "the script makes more than 262144 tokens (expanding 'D0')"},
      {chain(70, " D", 1) + "1 DIALOG D0\n", "t.rc:71", "definition of 'D65' nested too deeply"},
      {"1 DIALOG 0,0,1,1 {\n \x01", "t.rc:2", "unexpected byte 0x1"},
      {"1 DIALOG 0,0,1,1 {\n \xFF", "t.rc:2", "unexpected byte 0xff"},
  };
  for (const Case& c : cases) {
    std::string expected = path("") + c.where + ": " + c.message;
    std::string got = error_of(c.script);
    // Compares just the beginning, because "is already defined at " is followed by a place that
    // the table leaves out.
    EXPECT_EQ(got.substr(0, expected.size()), expected) << "script:\n" << c.script;
    std::string refusal;
    EXPECT_FALSE(rc::try_compile_file(write("t.rc", c.script), {}, refusal)) << c.script;
    EXPECT_EQ(refusal, got) << "script:\n" << c.script;
  }
  std::string refusal = "untouched";
  auto compiled = rc::try_compile_file(write("t.rc", "1 DIALOG 0,0,1,1 {}\n"), {}, refusal);
  ASSERT_TRUE(compiled);
  EXPECT_EQ(compiled->size(), 1u);
  EXPECT_EQ(refusal, "untouched");
}

TEST_F(Script, BuiltinNamesAgreeWithThePlatformHeaders) {
  struct Known {
    const char* name;
    int64_t value;
  };
  // The # keeps the name unexpanded for the text, while the second use expands to its value. Going
  // through int32_t first turns WS_POPUP, 0x80000000, into -2147483648 before widening, so
  // builtin_value() must give 32-bit values with their sign extended.
  const Known known[] = {
#define KNOWN(n) {#n, static_cast<int64_t>(static_cast<int32_t>(n))}
      KNOWN(WS_OVERLAPPED),
      KNOWN(WS_POPUP),
      KNOWN(WS_CHILD),
      KNOWN(WS_MINIMIZE),
      KNOWN(WS_VISIBLE),
      KNOWN(WS_DISABLED),
      KNOWN(WS_CLIPSIBLINGS),
      KNOWN(WS_CLIPCHILDREN),
      KNOWN(WS_MAXIMIZE),
      KNOWN(WS_CAPTION),
      KNOWN(WS_BORDER),
      KNOWN(WS_DLGFRAME),
      KNOWN(WS_VSCROLL),
      KNOWN(WS_HSCROLL),
      KNOWN(WS_SYSMENU),
      KNOWN(WS_THICKFRAME),
      KNOWN(WS_GROUP),
      KNOWN(WS_TABSTOP),
      KNOWN(WS_MINIMIZEBOX),
      KNOWN(WS_MAXIMIZEBOX),
      KNOWN(WS_POPUPWINDOW),
      KNOWN(WS_OVERLAPPEDWINDOW),
      KNOWN(DS_ABSALIGN),
      KNOWN(DS_SYSMODAL),
      KNOWN(DS_LOCALEDIT),
      KNOWN(DS_SETFONT),
      KNOWN(DS_MODALFRAME),
      KNOWN(DS_NOIDLEMSG),
      KNOWN(BS_PUSHBUTTON),
      KNOWN(BS_DEFPUSHBUTTON),
      KNOWN(BS_CHECKBOX),
      KNOWN(BS_GROUPBOX),
      KNOWN(SS_LEFT),
      KNOWN(SS_CENTER),
      KNOWN(SS_RIGHT),
      KNOWN(SS_ICON),
      KNOWN(SS_NOPREFIX),
      KNOWN(ES_LEFT),
      KNOWN(ES_CENTER),
      KNOWN(ES_RIGHT),
      KNOWN(ES_MULTILINE),
      KNOWN(ES_AUTOHSCROLL),
      KNOWN(IDOK),
      KNOWN(IDCANCEL),
#undef KNOWN
  };
  for (const Known& k : known) {
    auto value = rc::builtin_value(k.name);
    ASSERT_TRUE(value.has_value()) << k.name;
    EXPECT_EQ(*value, k.value) << k.name;
  }
}

// ---- The module definition ----

TEST(ModuleDefinitionReader, ReadsStatementsAndExports) {
  // The module name is written in lower case and must come back as DEMO, while export names keep
  // their case. Double quotes let the description hold an apostrophe.
  rc::ModuleDefinition def = rc::parse_module_definition(R"(; a comment
name   demo   WINDOWAPI
DESCRIPTION "demo: it's quoted"
EXETYPE WINDOWS
HEAPSIZE 0x400
STACKSIZE 8192 ; trailing comment
EXPORTS
  First @3 RESIDENTNAME
  Second=ImplSecond @1 NODATA 2
  Third
)",
                                                         "d.def");
  EXPECT_EQ(def.name, "DEMO");
  EXPECT_EQ(def.description, "demo: it's quoted");
  EXPECT_EQ(def.exeType, "WINDOWS");
  EXPECT_EQ(def.heapSize, 1024u);
  EXPECT_EQ(def.stackSize, 8192u);
  ASSERT_EQ(def.exports.size(), 3u);
  EXPECT_EQ(def.exports[0].name, "First");
  EXPECT_EQ(def.exports[0].ordinal, 3);
  EXPECT_TRUE(def.exports[0].residentName);
  EXPECT_EQ(def.exports[1].internal, "ImplSecond");
  EXPECT_EQ(def.exports[1].ordinal, 1);
  EXPECT_TRUE(def.exports[1].noData);
  // An export without @ reads as ordinal 0, a number that is refused when written out, so 0 can
  // stand for none given.
  EXPECT_EQ(def.exports[2].ordinal, 0);
  // The list follows the order of the statements, not the ordinals, and names Second by its
  // internal name ImplSecond.
  EXPECT_EQ(rc::dynamic_list(def),
            "/* The entry points that DEMO exports. */\n{\n  First;\n  ImplSecond;\n  Third;\n};\n");
}

TEST(ModuleDefinitionReader, ErrorsNameTheFileAndLine) {
  // F and f clash because exports are compared without regard to case, and the message names the
  // line of the earlier one. 70000 exceeds the 65536 bytes of a segment, and 0x1FFFFFFFF does not
  // fit in 32 bits.
  const std::pair<const char*, const char*> cases[] = {
      {"NAME A\nEXPORTS\n F @1\n G @1\n", "d.def:4: ordinal 1 is already given to an export at line 3"},
      {"NAME A\nEXPORTS\n F\n f\n", "d.def:4: f is already exported at line 3"},
      {"NAME A\nDESCRIPTION 'open\n", "d.def:2: text without a closing '"},
      {"NAME A\nHEAPSIZE lots\n", "d.def:2: HEAPSIZE must be a number, not 'lots'"},
      {"NAME A\nSTACKSIZE 70000\n", "d.def:2: STACKSIZE 70000 does not fit a 64 KB segment"},
      {"NAME A\nSEGMENT _TEXT\n", "d.def:2: unknown statement 'SEGMENT'"},
      {"DESCRIPTION 'x'\n", "d.def:1: no NAME or LIBRARY statement"},
      {"NAME A\nCODE MOVEABLE SPARKLY\n", "d.def:2: unknown segment attribute 'SPARKLY'"},
      {"NAME A\nEXPORTS\n F @0\n", "d.def:3: ordinal 0 is out of range"},
      {"NAME A\nEXPORTS\n F @0x1FFFFFFFF\n", "d.def:3: the ordinal 0x1FFFFFFFF is too large"},
      {"NAME A\nNAME B\n", "d.def:2: NAME or LIBRARY given twice"},
      // The last line counts without its newline; an empty one after the last does not.
      {"NAME A\r\n\nBOGUS", "d.def:3: unknown statement 'BOGUS'"},
      {"\n\n", "d.def:2: no NAME or LIBRARY statement"},
  };
  for (const auto& [text, message] : cases) {
    try {
      rc::parse_module_definition(text, "d.def");
      ADD_FAILURE() << "no error for:\n" << text;
    } catch (const rc::Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // The same refusal without the throw.
    std::string refusal;
    EXPECT_FALSE(rc::try_parse_module_definition(text, "d.def", refusal)) << text;
    EXPECT_EQ(refusal, message);
  }
}

// ---- The command line, as the build runs it ----

int run(const std::string& command) {
  int status = std::system(command.c_str());
  // A process ended by a signal has no exit code and gives -1, which differs from the code 1 that
  // a refused script must return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(Script, CommandFailsWithFileAndLineAndWritesNothing) {
  auto script = write("broken.rc", "STRINGTABLE\nBEGIN\n  1 \"fine\"\n  2 oops\nEND\n");
  auto out = dir_ / "out.cpp";
  auto err = dir_ / "err.txt";
  EXPECT_EQ(run(std::string(MORVELANT_RC) + " -o " + out.string() + " " + script.string() + " 2>" + err.string()), 1);
  EXPECT_EQ(slurp(err), script.string() + ":4: expected the string in quotes, found 'oops'\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Script, CommandWritesTheSourceAndTheDynamicList) {
  auto script = write("ok.rc", "STRINGTABLE { 1 \"fine\" }\n");
  auto def = write("ok.def", "NAME OK\nDESCRIPTION 'Okay'\nEXPORTS\n  ENTRY @1\n");
  auto out = dir_ / "out.cpp";
  auto list = dir_ / "out.list";
  ASSERT_EQ(run(std::string(MORVELANT_RC) + " --def " + def.string() + " --dynamic-list " + list.string() + " -o " +
                out.string() + " " + script.string()),
            0);
  EXPECT_EQ(slurp(list), "/* The entry points that OK exports. */\n{\n  ENTRY;\n};\n");
  std::string code = slurp(out);
  // The call registers the string block: type 6, name 1, and 20 bytes, which are sixteen length
  // bytes plus the four characters of "fine".
  EXPECT_NE(code.find("kernel::add_resource(MAKEINTRESOURCE(6), MAKEINTRESOURCE(1), kResource0, 20);"),
            std::string::npos);
  // Section and note take their names from the NAME statement of ok.def. They are searched for
  // separately, so the text around them may change without breaking the test.
  EXPECT_NE(code.find("gnu::section(\".OK\")"), std::string::npos);
  EXPECT_NE(code.find(".pushsection .note.OK"), std::string::npos);
}

}  // namespace
