// Profile files: lookup rules, edits that keep every other byte, atomic
// replacement, the Windows directory, and files that are hostile or out of reach.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernel/trace.h"
#include "temp_config.h"
#include "windows.h"

using namespace std::string_literals;
using kernel_test::ScopedEnv;
using kernel_test::slurp;
using kernel_test::spit;
using kernel_test::TempDir;

namespace {

// Puts known bytes in control.ini, calls the profile functions, and compares the returned values,
// the file's bytes and the folder's entries with what is expected. The fixture directs
// XDG_CONFIG_HOME into a temporary folder but does not create the config folder itself, so tests
// can check that reads and refused writes create nothing. put makes the folder and the file, slurp
// reads the bytes back, and folder_entries shows whether a save left a temporary file behind.
// Later tests add the size limit, lost permissions, the messages shown on failure, and several
// processes saving at once.
class ProfileFile : public ::testing::Test {
 protected:
  ProfileFile() : config_(temp_.path() / "config"), env_("XDG_CONFIG_HOME", config_.c_str()) {}

  std::filesystem::path folder() const { return config_ / "morvelant"; }
  std::filesystem::path ini() const { return folder() / "control.ini"; }
  void put(const std::string& bytes) {
    std::filesystem::create_directories(folder());
    spit(ini(), bytes);
  }
  // The order of a directory listing is unspecified: callers expect a single name or sort first.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder())) names.push_back(entry.path().filename());
    return names;
  }

  // The order of these three members matters: config_ is built from temp_'s path and env_ from
  // config_'s, and members are initialised in the order of declaration.
  TempDir temp_;
  std::filesystem::path config_;
  ScopedEnv env_;
};

// The buffer starts full of 'Z', so a missing terminator shows. The result is built from the
// returned count, not up to the first zero, which keeps the zeros between the names of a list.
// size must be at least 1.
std::string read_string(LPCSTR section, LPCSTR key, LPCSTR fallback, int size = 256) {
  std::vector<char> buffer(size, 'Z');
  int count = GetPrivateProfileString(section, key, fallback, buffer.data(), size, "control.ini");
  EXPECT_GE(count, 0);
  EXPECT_LT(count, size);
  EXPECT_EQ(buffer[count], '\0');
  return std::string(buffer.data(), count);
}

enum class Op { ReadString, ReadInt, Write };

// One row of the Semantics table. ReadInt rows leave value null, as their default is the 7 passed
// in the loop.
struct Case {
  const char* what;
  std::optional<std::string> before;  // the file; nullopt: there is none
  Op op;
  const char* section;
  const char* key;
  const char* value;   // the value written, or the default of ReadString
  std::string expect;  // ReadString: the text; ReadInt: decimal; Write: the whole file after
  bool ok = true;      // Write's result
};

TEST_F(ProfileFile, Semantics) {
  // The comment, the blank lines and the uneven spaces around "me" are there to be kept: a save
  // that tidied the file would fail the byte comparison.
  const std::string layout = "; settings\n[Other]\nx=1\n\n[Morvelant]\nDelay=10\nKeep = me \n\n[Last]\ny=2\n";
  // A list result counts each name's zero but not the final one, so keys a and B give "a\0B\0",
  // four characters; B and b are one key, listed once in its first spelling. Integers are cut to
  // 16 bits: 70000 gives 4464 and -5 gives 65531. A new key goes after the section's last filled
  // line, ahead of the blank lines that part it from the next section. Replacing a value drops
  // whatever followed it on its line, as "10 ; old" becomes "0".
  const Case cases[] = {
      // Lookups.
      {"absent file", std::nullopt, Op::ReadString, "Morvelant", "Delay", "dflt", "dflt"},
      {"absent file, int", std::nullopt, Op::ReadInt, "Morvelant", "Delay", nullptr, "7"},
      {"absent section", "[Other]\nDelay=5\n", Op::ReadInt, "Morvelant", "Delay", nullptr, "7"},
      {"absent key", "[Morvelant]\nOther=5\n", Op::ReadString, "Morvelant", "Delay", "", ""},
      {"key of another section", "[A]\nk=1\n[B]\nj=2\n", Op::ReadString, "B", "k", "none", "none"},
      {"case of section and key", "[morVELant]\ndELAY=250\n", Op::ReadInt, "MORVELANT", "delay", nullptr, "250"},
      {"blanks trimmed", "  [ Morvelant ]  \n \t Delay  =   some text \t \n", Op::ReadString, " Morvelant ", "Delay ",
       "", "some text"},
      {"first section, first key", "[M]\nk=1\nk=2\n[m]\nk=3\n", Op::ReadString, "M", "k", "", "1"},
      {"comment is no key", "[M]\n;k=1\nk=2\n", Op::ReadString, "M", "k", "", "2"},
      {"CRLF read", "[M]\r\nk=v\r\n", Op::ReadString, "M", "k", "", "v"},
      {"all keys", "[M]\na=1\n;c=0\nB=2\nb=3\n\n[N]\nz=1\n", Op::ReadString, "M", nullptr, "", "a\0B\0"s},
      {"all sections", "[A]\n[M]\nk=1\n[a]\n", Op::ReadString, nullptr, nullptr, "", "A\0M\0"s},
      {"all keys, no section", "[A]\nx=1\n", Op::ReadString, "M", nullptr, "", ""},
      {"int 250", "[M]\nk=250\n", Op::ReadInt, "M", "k", nullptr, "250"},
      {"int 3000", "[M]\nk=3000\n", Op::ReadInt, "M", "k", nullptr, "3000"},
      {"int blanks", "[M]\nk= 42 \n", Op::ReadInt, "M", "k", nullptr, "42"},
      {"int stops at non-digit", "[M]\nk=12abc\n", Op::ReadInt, "M", "k", nullptr, "12"},
      {"int no digits", "[M]\nk=abc\n", Op::ReadInt, "M", "k", nullptr, "7"},
      {"int empty", "[M]\nk=\n", Op::ReadInt, "M", "k", nullptr, "7"},
      {"int wraps at 16 bits", "[M]\nk=70000\n", Op::ReadInt, "M", "k", nullptr, "4464"},
      {"int negative", "[M]\nk=-5\n", Op::ReadInt, "M", "k", nullptr, "65531"},
      {"int sign alone", "[M]\nk=-\n", Op::ReadInt, "M", "k", nullptr, "7"},
      // Writes.
      {"creates the file", std::nullopt, Op::Write, "Morvelant", "Delay", "250", "[Morvelant]\nDelay=250\n"},
      {"replaces in place", layout, Op::Write, "Morvelant", "Delay", "1500",
       "; settings\n[Other]\nx=1\n\n[Morvelant]\nDelay=1500\nKeep = me \n\n[Last]\ny=2\n"},
      {"replaces in place, the file's spelling kept", "[MORVELANT]\ndelay = 10 ; old\nz=1", Op::Write, "Morvelant",
       "Delay", "0", "[MORVELANT]\ndelay = 0\nz=1"},
      {"appends the key to its section", layout, Op::Write, "Other", "New", "v",
       "; settings\n[Other]\nx=1\nNew=v\n\n[Morvelant]\nDelay=10\nKeep = me \n\n[Last]\ny=2\n"},
      {"appends the section", layout, Op::Write, "Fresh", "k", "v", layout + "\n[Fresh]\nk=v\n"},
      {"appends to a last line without newline", "[M]\na=1", Op::Write, "M", "b", "2", "[M]\na=1\nb=2\n"},
      {"appends a section after a line without newline", "[A]\na=1", Op::Write, "M", "b", "2",
       "[A]\na=1\n\n[M]\nb=2\n"},
      {"key into an empty section", "[M]\n\n[N]\n", Op::Write, "m", "k", "1", "[M]\nk=1\n\n[N]\n"},
      {"CRLF kept, in place", "[M]\r\nDelay=1\r\nx=2\r\n", Op::Write, "M", "Delay", "5", "[M]\r\nDelay=5\r\nx=2\r\n"},
      {"CRLF kept, new key", "[M]\r\nx=2\r\n\r\n", Op::Write, "M", "Delay", "5", "[M]\r\nx=2\r\nDelay=5\r\n\r\n"},
      {"CRLF kept, new section", "[A]\r\nx=2\r\n", Op::Write, "M", "Delay", "5",
       "[A]\r\nx=2\r\n\r\n[M]\r\nDelay=5\r\n"},
      // An editor's byte-order mark before the first section does not hide it.
      {"BOM before the first section, read", "\xEF\xBB\xBF[Morvelant]\r\nDelay = 250 ; by hand\r\n", Op::ReadInt,
       "Morvelant", "Delay", nullptr, "250"},
      {"BOM kept, in place", "\xEF\xBB\xBF[M]\nDelay=1\n", Op::Write, "M", "Delay", "5", "\xEF\xBB\xBF[M]\nDelay=5\n"},
      {"binary bytes elsewhere kept", "[Bin]\nx=\0\xff\x01\n\xfe\0\n[M]\nk=1\n"s, Op::Write, "M", "k", "2",
       "[Bin]\nx=\0\xff\x01\n\xfe\0\n[M]\nk=2\n"s},
      {"deletes a key", "[M]\na=1\nDelay=5\nb=2\n", Op::Write, "M", "delay", nullptr, "[M]\na=1\nb=2\n"},
      {"deletes a section", "[A]\nx=1\n[M]\nDelay=5\n\n[B]\ny=2\n", Op::Write, "m", nullptr, nullptr,
       "[A]\nx=1\n[B]\ny=2\n"},
      {"deleting what is absent", "[A]\nx=1\n", Op::Write, "M", "k", nullptr, "[A]\nx=1\n"},
      {"refuses a line break in the value", "[M]\nk=1\n", Op::Write, "M", "k", "2\n[Evil]", "[M]\nk=1\n", false},
      {"refuses '=' in the key", "[M]\nk=1\n", Op::Write, "M", "a=b", "2", "[M]\nk=1\n", false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows share one folder, so it is removed first; a row without a file then starts without the
    // folder too.
    std::filesystem::remove_all(folder());
    if (c.before) put(*c.before);
    switch (c.op) {
      case Op::ReadString: EXPECT_EQ(read_string(c.section, c.key, c.value), c.expect); break;
      case Op::ReadInt:
        EXPECT_EQ(std::to_string(GetPrivateProfileInt(c.section, c.key, 7, "control.ini")), c.expect);
        break;
      case Op::Write:
        EXPECT_EQ(WritePrivateProfileString(c.section, c.key, c.value, "control.ini"), c.ok ? TRUE : FALSE);
        // Compared after refused writes as well: those must leave the bytes alone.
        EXPECT_EQ(slurp(ini()), c.expect);
        break;
    }
  }
}

TEST_F(ProfileFile, ReadsCutToTheBuffer) {
  put("[M]\nk=control.ini\na=1\nbb=2\n");
  // Five bytes hold four characters and the terminator.
  EXPECT_EQ(read_string("M", "k", "", 5), "cont");
  // The default is cut by the same rule as a value found in the file.
  EXPECT_EQ(read_string("M", "absent", "default", 4), "def");
  // A list that does not fit is cut and still ends in two zeros.
  char list[6];
  std::memset(list, 'Z', sizeof list);
  // The full list, k, a and bb, needs 8 bytes. With 6, the last two are kept for the closing
  // zeros, which leaves 4 for names: "k\0a\0", and bb is dropped.
  EXPECT_EQ(GetPrivateProfileString("M", nullptr, "", list, sizeof list, "control.ini"), 4);
  EXPECT_EQ(std::string(list, sizeof list), "k\0a\0\0\0"s);
  char one = 'Z';
  EXPECT_EQ(GetPrivateProfileString("M", "k", "", &one, 1, "control.ini"), 0);
  EXPECT_EQ(one, '\0');
  // With size 0 there is no room even for a terminator.
  EXPECT_EQ(GetPrivateProfileString("M", "k", "", &one, 0, "control.ini"), 0);
}

TEST_F(ProfileFile, ReplacesTheFileAtomically) {
  put("[Morvelant]\nDelay=10\n");
  // Set explicitly, whatever the umask, so that the check below can tell a mode carried over from
  // a default one.
  ASSERT_EQ(chmod(ini().c_str(), 0640), 0);
  struct stat before, after;
  ASSERT_EQ(stat(ini().c_str(), &before), 0);

  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "20", "control.ini"));
  ASSERT_EQ(stat(ini().c_str(), &after), 0);
  // The old file exists until the new one takes its name, so the two cannot share an inode number;
  // an equal number would mean the bytes were overwritten in place.
  EXPECT_NE(before.st_ino, after.st_ino) << "written in place, not replaced";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(slurp(ini()), "[Morvelant]\nDelay=20\n");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});

  // A link stays a link; the file it names is the one replaced.
  std::filesystem::path real = temp_.path() / "dotfiles.ini";
  std::filesystem::rename(ini(), real);
  // The rename must land on the link's target. Done on the link's own name, it would put a plain
  // file there and leave the target with the old setting.
  std::filesystem::create_symlink(real, ini());
  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "30", "control.ini"));
  EXPECT_TRUE(std::filesystem::is_symlink(ini()));
  EXPECT_EQ(slurp(real), "[Morvelant]\nDelay=30\n");
}

TEST_F(ProfileFile, WindowsDirectoryFollowsXdg) {
  // XDG_CONFIG_HOME, folders created on the first write only, private to the user.
  ScopedEnv nested("XDG_CONFIG_HOME", (temp_.path() / "a" / "b").c_str());
  char dir[512];
  UINT length = GetWindowsDirectory(dir, sizeof dir);
  EXPECT_EQ(std::string(dir, length), (temp_.path() / "a/b/morvelant").string());
  // A buffer of exactly length bytes lacks room for the terminator, so the answer is the length
  // plus one.
  EXPECT_EQ(GetWindowsDirectory(dir, length), length + 1) << "too small a buffer learns the size it needs";
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 3, "control.ini"), 3);
  // Checked after a read and before the first write: asking for the path or for a value must not
  // create folders.
  EXPECT_FALSE(std::filesystem::exists(temp_.path() / "a"));
  ASSERT_TRUE(WritePrivateProfileString("M", "k", "4", "control.ini"));
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 3, "control.ini"), 4);
  struct stat st;
  ASSERT_EQ(stat((temp_.path() / "a/b/morvelant").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Unset or relative: $HOME/.config.
  ScopedEnv home("HOME", temp_.path().c_str());
  for (const char* xdg : {static_cast<const char*>(nullptr), "relative/config"}) {
    ScopedEnv config("XDG_CONFIG_HOME", xdg);
    length = GetWindowsDirectory(dir, sizeof dir);
    EXPECT_EQ(std::string(dir, length), (temp_.path() / ".config/morvelant").string());
  }
  // No HOME either: the password database's home folder.
  ScopedEnv no_config("XDG_CONFIG_HOME", nullptr);
  // With both variables gone, the path has to come from the user's password entry.
  ScopedEnv no_home("HOME", nullptr);
  length = GetWindowsDirectory(dir, sizeof dir);
  EXPECT_EQ(std::string(dir, length), std::string(getpwuid(getuid())->pw_dir) + "/.config/morvelant");
}

TEST_F(ProfileFile, FileNames) {
  // A name with a slash is a path as given.
  std::string path = (temp_.path() / "elsewhere.ini").string();
  // The path lies outside the config folder, which lets the last check of this test demand that
  // the folder was not made.
  ASSERT_TRUE(WritePrivateProfileString("M", "k", "5", path.c_str()));
  EXPECT_EQ(slurp(path), "[M]\nk=5\n");
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 0, path.c_str()), 5);

  // A bare name may not climb out of the folder; nothing is written anywhere.
  for (const char* bad : {"", "..", ".", "..control.ini", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(bad ? bad : "(null)");
    // "..control.ini" would not leave the folder, yet it is refused with the others.
    EXPECT_FALSE(WritePrivateProfileString("M", "k", "5", bad));
    EXPECT_EQ(GetPrivateProfileInt("M", "k", 9, bad), 9);
  }
  EXPECT_FALSE(std::filesystem::exists(config_));
}

TEST_F(ProfileFile, BadInput) {
  // Binary noise, NULs and lone CRs included, around a good section.
  std::string noise;
  // A fixed formula rather than random bytes, so a failure can be repeated. The largest product,
  // 65535 * 7919, still fits in an int.
  for (int i = 0; i < 65536; ++i) noise += static_cast<char>((i * 7919) >> 3);
  put(noise + "\n[Morvelant]\nDelay=250\n" + noise);
  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini"), 250);
  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "300", "control.ini"));
  // The noise on both sides must come back byte for byte, though it holds zeros and stray line
  // ends.
  EXPECT_EQ(slurp(ini()), noise + "\n[Morvelant]\nDelay=300\n" + noise);

  // A megabyte-long line: a value cut to the buffer, a megabyte of digits wraps.
  std::string megabyte(1 << 20, 'x');
  std::string digits(1 << 20, '9');
  put("[M]\nbig=" + megabyte + "\nnum=" + digits + "\nk=1\n");
  // 64 bytes of buffer leave 63 for text.
  EXPECT_EQ(read_string("M", "big", "", 64), std::string(63, 'x'));
  // The key after both long lines must still be found.
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 0, "control.ini"), 1);
  UINT wrapped = 0;
  // Works out the expected number digit by digit, cut to UINT at each step, as a million nines fit
  // no integer type.
  for (size_t i = 0; i < digits.size(); ++i) wrapped = static_cast<UINT>(wrapped * 10 + 9);
  EXPECT_EQ(GetPrivateProfileInt("M", "num", 0, "control.ini"), wrapped);

  // Not a file: a folder or a FIFO in its place reads as absent, is never replaced, never waited on.
  std::filesystem::remove(ini());
  std::filesystem::create_directory(ini());
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 6, "control.ini"), 6);
  // Refused even though the folder is empty and could be removed.
  EXPECT_FALSE(WritePrivateProfileString("M", "k", "1", "control.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(ini()));
  std::filesystem::remove(ini());
  // A plain open for reading on a FIFO blocks until a writer comes, and none does here: a reader
  // that waited would hang the test.
  ASSERT_EQ(mkfifo(ini().c_str(), 0600), 0);
  EXPECT_EQ(GetPrivateProfileInt("M", "k", 6, "control.ini"), 6);
  EXPECT_FALSE(WritePrivateProfileString("M", "k", "1", "control.ini"));
}

TEST_F(ProfileFile, LargestFileTheLimitAllows) {
  // Just under the 4 MiB limit: long junk lines with the section at the very end.
  std::string line(1023, 'j');
  line += '\n';
  std::string bytes;
  bytes.reserve(4u << 20);
  while (bytes.size() + line.size() + 64 < (4u << 20)) bytes += line;
  const size_t junk = bytes.size();
  bytes += "[Morvelant]\nDelay=250\n";
  put(bytes);

  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini"), 250);
  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "1500", "control.ini"));
  std::string after = slurp(ini());
  // 1500 has one digit more than 250, so the file grows by a single byte.
  ASSERT_EQ(after.size(), bytes.size() + 1);
  EXPECT_EQ(after.compare(0, junk, bytes, 0, junk), 0);
  EXPECT_EQ(after.substr(junk), "[Morvelant]\nDelay=1500\n");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});
}

// Exactly 4 MiB is within the limit: read, and saved when the save keeps the
// size (one byte more is refused; see OversizedFileIsNeitherReadNorReplaced).
TEST_F(ProfileFile, AFileOfExactlyTheLimitIsReadAndSaved) {
  const std::string tail = "[Morvelant]\nDelay=250\n";
  // Filler sized so that, with the tail, the file comes to 4 MiB exactly.
  std::string bytes((4u << 20) - tail.size(), 'j');
  for (size_t i = 1023; i < bytes.size(); i += 1024) bytes[i] = '\n';
  // The filler's length is no multiple of 1024, so its last byte is made a newline by hand;
  // otherwise the section header would not start a line.
  bytes[bytes.size() - 1] = '\n';
  const size_t junk = bytes.size();
  bytes += tail;
  ASSERT_EQ(bytes.size(), size_t{4} << 20);
  put(bytes);

  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini"), 250);
  // 300 is as long as 250, so the saved file is again exactly at the limit and must still be
  // readable.
  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "300", "control.ini"));
  const std::string after = slurp(ini());
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_EQ(after.compare(0, junk, bytes, 0, junk), 0);
  EXPECT_EQ(after.substr(junk), "[Morvelant]\nDelay=300\n");
  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini"), 300);
}

TEST_F(ProfileFile, OutOfReach) {
  // Root is not held back by mode bits, so the refusals below can be seen just as an ordinary
  // user.
  kernel_test::WithoutPrivileges ordinary_user;
  if (!ordinary_user.active()) GTEST_SKIP() << "cannot give up root's file privileges here";
  const std::string kept = "[Morvelant]\nDelay=250\n";

  // An unreadable file: reads give the default, a write must not replace what it could not read.
  put(kept);
  ASSERT_EQ(chmod(ini().c_str(), 0), 0);
  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 5, "control.ini"), 5);
  EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "1", "control.ini"));
  // Made readable again so that the test itself can compare the bytes.
  ASSERT_EQ(chmod(ini().c_str(), 0600), 0);
  EXPECT_EQ(slurp(ini()), kept);

  // An unwritable folder: the write fails and leaves the old file and no temporary file.
  ASSERT_EQ(chmod(folder().c_str(), 0500), 0);
  // 0500 still lets the folder be listed and its files read, but no name can be added, so a
  // temporary file cannot be made.
  EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "1", "control.ini"));
  EXPECT_EQ(slurp(ini()), kept);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});

  // A Windows directory that cannot be created.
  std::filesystem::path locked = temp_.path() / "locked";
  std::filesystem::create_directory(locked);
  ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
  ScopedEnv config("XDG_CONFIG_HOME", locked.c_str());
  EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "1", "control.ini"));
  EXPECT_FALSE(std::filesystem::exists(locked / "morvelant"));
}

// The texts the hard-error handler was given: what a person would be shown.
class HardErrors {
 public:
  HardErrors() {
    texts().clear();
    // Installed for the object's lifetime; the destructor takes it out again, so later tests do
    // not record into this list.
    kernel::set_hard_error_handler([](const char* text) { texts().push_back(text); });
  }
  ~HardErrors() { kernel::set_hard_error_handler(nullptr); }
  // The handler is a lambda without captures and has no object to write to, so the list is static.
  // The objects share it, and each new one empties it: keep one alive at a time.
  static std::vector<std::string>& texts() {
    static std::vector<std::string> seen;
    return seen;
  }
};

// A save that would take the file past the limit is refused, as a file past it is
// never read again: the old file stays whole and readable, and the person is told.
TEST_F(ProfileFile, ASaveThatWouldPassTheLimitKeepsTheOldFile) {
  const std::string tail = "[Morvelant]\nDelay=250\n";
  std::string bytes((4u << 20) - tail.size(), 'j');
  for (size_t i = 1023; i < bytes.size(); i += 1024) bytes[i] = '\n';
  bytes[bytes.size() - 1] = '\n';
  bytes += tail;
  put(bytes);

  HardErrors errors;
  // 2500 is one digit longer than 250, which would make the file 4 MiB plus one byte.
  EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "2500", "control.ini"));
  ASSERT_EQ(errors.texts().size(), 1u);
  EXPECT_NE(errors.texts()[0].find("larger than 4 MiB; it was left as it is"), std::string::npos) << errors.texts()[0];
  // Comparing all the bytes shows that the refusal came before anything was cut or written.
  EXPECT_EQ(slurp(ini()), bytes);
  EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 0, "control.ini"), 250);
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});
}

// A file beyond the limit (here mostly a hole, as a hostile one would be) is not
// read, and a save leaves it exactly as it was and says so.
TEST_F(ProfileFile, OversizedFileIsNeitherReadNorReplaced) {
  const std::string head = "[Morvelant]\nDelay=250\n";
  // The shift is done before the |, so the first size is 4194305, one byte past the limit. The
  // second is 4 GiB, which would turn into 0 if the size were ever held in 32 bits, and so pass
  // for an empty file.
  for (off_t size : {off_t{4} << 20 | 1, off_t{4} << 30}) {
    SCOPED_TRACE(size);
    put(head);
    // Growing a file with truncate adds a hole that reads as zeros, so even 4 GiB takes up almost
    // no disk.
    ASSERT_EQ(truncate(ini().c_str(), size), 0);
    struct stat before, after;
    ASSERT_EQ(stat(ini().c_str(), &before), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(GetPrivateProfileInt("Morvelant", "Delay", 7, "control.ini"), 7u);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("larger than 4 MiB; it is not read"), std::string::npos) << said;
    // One newline means one message for the one read.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    HardErrors errors;
    EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "300", "control.ini"));
    ASSERT_EQ(errors.texts().size(), 1u);
    EXPECT_NE(errors.texts()[0].find("larger than 4 MiB; it was left as it is"), std::string::npos);
    ASSERT_EQ(stat(ini().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, size);
    // Unchanged blocks show that the hole was not filled in by a copy.
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});
  }
}

// The reason in the message is the one that stopped the save, not whatever errno
// an earlier call happened to leave.
TEST_F(ProfileFile, FailureNamesItsOwnReason) {
  struct Planted {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    // '%' marks where the path of control.ini goes, as it is known only at run time. The device
    // row has none, since its message names the link's target.
    const char* reason;
  } cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "cannot read the settings file %: it is a folder, not a file; the setting was not saved"},
      {"a FIFO", [](const std::filesystem::path& p) { mkfifo(p.c_str(), 0600); },
       "cannot read the settings file %: it is not a regular file; the setting was not saved"},
      {"a link to a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/null", p); },
       "cannot read the settings file /dev/null: it is not a regular file; the setting was not saved"},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(folder());
    c.plant(ini());
    HardErrors errors;
    EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "1", "control.ini"));
    std::string expected = c.reason;
    if (size_t at = expected.find('%'); at != std::string::npos) expected.replace(at, 1, ini().string());
    // Compares the whole list, so a second message would fail as surely as a wrong one.
    EXPECT_EQ(errors.texts(), std::vector<std::string>{expected});
    // For the link this removes the link alone, not the device.
    std::filesystem::remove_all(ini());
  }

  kernel_test::WithoutPrivileges ordinary_user;
  if (!ordinary_user.active()) GTEST_SKIP() << "cannot give up root's file privileges here";
  put("[Morvelant]\nDelay=2\n");
  ASSERT_EQ(chmod(folder().c_str(), 0500), 0);
  HardErrors errors;
  EXPECT_FALSE(WritePrivateProfileString("Morvelant", "Delay", "1", "control.ini"));
  // The text after the colon is the system's message for EACCES, here from a folder that takes no
  // new names.
  EXPECT_EQ(errors.texts(), std::vector<std::string>{"cannot write the settings file " + ini().string() +
                                                     ": Permission denied; the setting was not saved"});
}

// A save killed before its rename leaves its temporary file; the next save removes
// it, but never one that a live writer still holds, nor a name not of our making.
TEST_F(ProfileFile, SaveRemovesTemporariesOfKilledSaves) {
  put("[Morvelant]\nDelay=1\n");
  // Each name misses the rule for removal in one way: the first is locked, the second has seven
  // characters after the last dot instead of six, the third belongs to another file, and the
  // fourth lacks the leading dot.
  const std::vector<std::string> kept_names = {".control.ini.Held01", ".control.ini.toolong", ".other.ini.AbC123",
                                               "control.ini.AbC123"};
  for (const std::string& name : kept_names) spit(folder() / name, "x");
  spit(folder() / ".control.ini.AbC123", "a whole copy");
  spit(folder() / ".control.ini.zz9ZZ9", "another");
  // Reading rights are enough for flock. The lock belongs to this open of the file, so it also
  // holds off another open in the same process, and one process can play both writers.
  int held = open((folder() / ".control.ini.Held01").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  ASSERT_TRUE(WritePrivateProfileString("Morvelant", "Delay", "2", "control.ini"));
  std::vector<std::string> expected = kept_names;
  expected.push_back("control.ini");
  std::vector<std::string> entries = folder_entries();
  std::sort(entries.begin(), entries.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries, expected);
  // Closed after the check, because closing drops the lock that kept Held01 in place.
  close(held);
  EXPECT_EQ(slurp(ini()), "[Morvelant]\nDelay=2\n");
}

// Saves from several processes at once, each of its own key: every one lands.
TEST_F(ProfileFile, WritersAtOnceAllLand) {
  const std::string other = "[Other]\nkeep=this\n";
  put(other);
  // Each writer saves 1 to 40 under a key of its own, all in one section. A save reads the file,
  // changes it and puts it back, so two that overlapped without waiting would lose one writer's
  // key or return it to an older number.
  constexpr int kWriters = 4, kSaves = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string key = "K" + std::to_string(w);
      for (int i = 1; i <= kSaves; ++i)
        if (!WritePrivateProfileString("Morvelant", key.c_str(), std::to_string(i).c_str(), "control.ini")) _exit(1);
      // _exit skips the destructors and exit handlers the child inherited, among them the
      // temporary folder's, which the parent and the other writers still need.
      _exit(0);
    }
    children.push_back(child);
  }
  // Waiting starts after all the forks, so the writers can run side by side.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int w = 0; w < kWriters; ++w)
    EXPECT_EQ(GetPrivateProfileInt("Morvelant", ("K" + std::to_string(w)).c_str(), 0, "control.ini"),
              static_cast<UINT>(kSaves))
        << "writer " << w << "'s last save was lost";
  // The section that no writer touched must have come through all 160 saves.
  EXPECT_EQ(read_string("Other", "keep", ""), "this");
  EXPECT_EQ(folder_entries(), std::vector<std::string>{"control.ini"});
}

}  // namespace
