#include "host/host.h"
#include "support/escaped.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/hostile_files.h"
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

#ifndef _WIN32

// A scratch folder in the system's temporary folder, removed again afterwards. Paths are built with
// raw bytes so that names which are not valid UTF-8 can be made.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-host-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    char* real = ::realpath(pattern.c_str(), nullptr);
    root_ = real;
    std::free(real);
  }
  ~TempTree() { std::filesystem::remove_all(root_); }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Absolute path without trailing slash.
  const std::string& root() const { return root_; }
  // The folder as the program spells it: with its delimiter at the end.
  std::string programFolder() const { return root_ + "/"; }

  void Dir(const std::string& rel) const {
    ASSERT_EQ(::mkdir((root_ + "/" + rel).c_str(), 0755), 0) << Escaped(rel);
  }
  void File(const std::string& rel) const {
    const int fd = ::open((root_ + "/" + rel).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    ASSERT_GE(fd, 0) << Escaped(rel);
    ::close(fd);
  }
  void Link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(::symlink(target.c_str(), (root_ + "/" + rel).c_str()), 0) << Escaped(rel);
  }

 private:
  std::string root_;
};

// Restores the current folder when a test changed it.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : saved_(host::GetCurrentDir()) {}
  ~CurrentDirGuard() { (void)::chdir(saved_.c_str()); }

 private:
  std::string saved_;
};

// --- MapPath -----------------------------------------------------------------

class MapPathTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree_ = new TempTree;
    const TempTree& t = *tree_;
    // A disc copied in other letter case.
    t.Dir("SOFTWARE");
    t.Dir("SOFTWARE/ArcExplorer2");
    t.File("SOFTWARE/ArcExplorer2/AE2SETUP.EXE");
    // Two folders that differ only in case.
    t.Dir("Data");
    t.File("Data/Index.txt");
    t.Dir("DATA");
    t.File("DATA/Index.txt");
    t.Dir("mix");
    t.File("mix/readme.TXT");
    t.File("mix/README.txt");
    t.File("mix/ReadMe.txt");
    // Raw Windows-1252 bytes, as a copied disc may store them.
    t.File("R\xe9sum\xe9.pdf");
    // UTF-8 names.
    t.File("R\xc3\xa9sum\xc3\xa9-utf8.pdf");
    t.File("\xc5\xb8les.txt");   // Ÿles.txt
    t.File("Gro\xc3\x9f.txt");   // Groß.txt
    t.File("\xce\xa9mega.txt");  // Ωmega.txt, Ω is not in Windows-1252
  }
  static void TearDownTestSuite() {
    delete tree_;
    tree_ = nullptr;
  }
  static TempTree* tree_;
};
TempTree* MapPathTest::tree_ = nullptr;

struct MapCase {
  const char* program;   // relative to the program folder, as the program writes it
  const char* expected;  // relative to the tree
};

TEST_F(MapPathTest, FindsStoredNames) {
  const MapCase cases[] = {
      {"software\\arcexplorer2\\ae2setup.exe", "SOFTWARE/ArcExplorer2/AE2SETUP.EXE"},
      {"SOFTWARE\\ArcExplorer2\\AE2SETUP.EXE", "SOFTWARE/ArcExplorer2/AE2SETUP.EXE"},
      {"software\\", "SOFTWARE/"},
      // The exact name wins over the byte-wise smaller "DATA".
      {"Data\\index.txt", "Data/Index.txt"},
      {"data\\index.txt", "DATA/Index.txt"},
      {"mix\\readme.txt", "mix/README.txt"},
      {"MIX\\rEADME.tXT", "mix/README.txt"},
      // Stored as raw Windows-1252: handed back as stored.
      {"R\xe9sum\xe9.pdf", "R\xe9sum\xe9.pdf"},
      {"r\xc9SUM\xc9.PDF", "R\xe9sum\xe9.pdf"},
      {"r\xc3\xa9sum\xc3\xa9.PDF", "R\xe9sum\xe9.pdf"},
      // Windows-1252 program text, UTF-8 stored name.
      {"R\xe9sum\xe9-utf8.pdf", "R\xc3\xa9sum\xc3\xa9-utf8.pdf"},
      {"R\xc9SUM\xc9-UTF8.PDF", "R\xc3\xa9sum\xc3\xa9-utf8.pdf"},
      {"r\xc3\x89sum\xc3\x89-UTF8.pdf", "R\xc3\xa9sum\xc3\xa9-utf8.pdf"},
      {"\xffLES.TXT", "\xc5\xb8les.txt"},  // ÿ folds to Ÿ
      {"GRO\xdf.TXT", "Gro\xc3\x9f.txt"},
      {"\xce\xa9MEGA.TXT", "\xce\xa9mega.txt"},
      // ω is not in the code page, so it is not folded onto Ω.
      {"\xcf\x89MEGA.TXT", "\xcf\x89MEGA.TXT"},
      // No match: that component and the rest kept as written, in UTF-8.
      {"software\\missing\\Sub\\f\xe9.txt", "SOFTWARE/missing/Sub/f\xc3\xa9.txt"},
      {"nothing\xe9\\software", "nothing\xc3\xa9/software"},
      // Doubled separators, "." and ".." are kept.
      {"software\\\\arcexplorer2\\.\\..\\arcexplorer2\\ae2setup.exe",
       "SOFTWARE//ArcExplorer2/./../ArcExplorer2/AE2SETUP.EXE"},
      // A file is no folder: nothing is found inside it.
      {"software\\arcexplorer2\\ae2setup.exe\\x", "SOFTWARE/ArcExplorer2/AE2SETUP.EXE/x"},
  };
  for (const MapCase& c : cases) {
    const std::string mapped = host::MapPath(tree_->programFolder() + c.program);
    EXPECT_EQ(Escaped(mapped), Escaped(tree_->programFolder() + c.expected))
        << "program path: " << Escaped(c.program);
  }
}

TEST_F(MapPathTest, SeveralCaseMatchesGiveTheSmallestWhateverTheOrderOfCreation) {
  std::array<std::string, 3> names = {"readme.TXT", "ReadMe.txt", "README.txt"};
  std::sort(names.begin(), names.end());
  int folder = 0;
  do {
    const std::string dir = "order" + std::to_string(folder++);
    tree_->Dir(dir);
    for (const std::string& name : names) tree_->File(dir + "/" + name);
    for (int repeat = 0; repeat < 3; ++repeat) {
      EXPECT_EQ(host::MapPath(tree_->programFolder() + dir + "\\readme.txt"),
                tree_->programFolder() + dir + "/README.txt");
    }
  } while (std::next_permutation(names.begin(), names.end()));
}

TEST_F(MapPathTest, RelativePathStaysRelative) {
  CurrentDirGuard guard;
  ASSERT_EQ(::chdir(tree_->root().c_str()), 0);
  EXPECT_EQ(host::MapPath("software\\arcexplorer2\\ae2setup.exe"),
            "SOFTWARE/ArcExplorer2/AE2SETUP.EXE");
  EXPECT_EQ(host::MapPath(".\\software\\..\\mix\\readme.txt"), "./SOFTWARE/../mix/README.txt");
  EXPECT_EQ(host::MapPath("missing.txt"), "missing.txt");
  EXPECT_EQ(host::MapPath(""), "");
}

TEST_F(MapPathTest, RootFolderAsProgramFolder) {
  // ExtractFilePath("/TesselCD") is "/"; the walk then starts at the root.
  // The scratch tree's top folder (e.g. "tmp") is named in upper case.
  const std::string& root = tree_->root();
  const std::size_t slash = root.find('/', 1);
  ASSERT_NE(slash, std::string::npos) << Escaped(root);
  const std::string top = root.substr(1, slash - 1);
  std::string upper = top;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct stat st;
  if (upper == top || ::lstat(("/" + upper).c_str(), &st) == 0) {
    GTEST_SKIP() << "/" << upper << " is not a distinct, absent name";
  }
  std::string rest = root.substr(slash + 1);
  for (char& c : rest) if (c == '/') c = '\\';
  const std::string folder = host::ExtractFilePath("/TesselCD");
  ASSERT_EQ(folder, "/");
  EXPECT_EQ(host::MapPath(folder + upper + "\\" + rest + "\\software\\arcexplorer2\\ae2setup.exe"),
            root + "/SOFTWARE/ArcExplorer2/AE2SETUP.EXE");
  EXPECT_EQ(host::MapPath(folder + "tessel-no-such-entry\\readme.txt"),
            "/tessel-no-such-entry/readme.txt");
}

// --- existence, folders ------------------------------------------------------

TEST(FileServicesTest, FileAndDirectoryExists) {
  TempTree t;
  t.Dir("Docs");
  t.Dir("Docs/manual.pdf");  // a folder where a file should be
  t.File("Docs/guide.pdf");
  t.Link("guide.pdf", "Docs/link.pdf");
  t.Link("gone.pdf", "Docs/dangling.pdf");
  t.Link(".", "Docs/self");
  const std::string p = t.programFolder();
  struct Case {
    std::string program;
    bool file;
    bool directory;
  };
  const Case cases[] = {
      {p + "docs\\manual.pdf", false, true},
      {p + "docs\\GUIDE.PDF", true, false},
      {p + "docs\\link.pdf", true, false},
      {p + "docs\\dangling.pdf", false, false},
      {p + "docs\\self", false, true},
      {p + "docs\\missing.pdf", false, false},
      {p + "DOCS", false, true},
      {p + "DOCS\\", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::FileExists(c.program), c.file) << c.program;
    EXPECT_EQ(host::DirectoryExists(c.program), c.directory) << c.program;
  }
}

// Only regular files are read: a named pipe is refused at once (not waited
// on), a device too, links to regular files are followed, and the size limit
// and the caller's storage are honoured.
TEST(FileServicesTest, WholeFileReaderReadsRegularFilesOnly) {
  TempTree t;
  t.File("empty.jpg");
  {
    const int fd = ::open((t.root() + "/ten.jpg").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
  }
  t.Link("ten.jpg", "link.jpg");
  t.Link("loop.jpg", "loop.jpg");
  t.Dir("folder.jpg");
  MakeFifo(t.root() + "/pipe.jpg");
  MakeLink("/dev/zero", t.root() + "/zero.jpg");
  MakeLink("/dev/urandom", t.root() + "/random.jpg");
  MakeLink("pipe.jpg", t.root() + "/to-pipe.jpg");
  using Code = host::ReadStatus::Code;
  struct Case {
    const char* name;
    std::size_t limit;
    Code code;
    std::string bytes;
  };
  const Case cases[] = {
      {"ten.jpg", 100, Code::kOk, "0123456789"},
      {"ten.jpg", 10, Code::kOk, "0123456789"},
      {"link.jpg", 100, Code::kOk, "0123456789"},
      {"empty.jpg", 100, Code::kOk, ""},
      {"ten.jpg", 9, Code::kTooLarge, ""},
      {"pipe.jpg", 100, Code::kNotRegular, ""},
      {"to-pipe.jpg", 100, Code::kNotRegular, ""},
      {"zero.jpg", 100, Code::kNotRegular, ""},
      {"random.jpg", 100, Code::kNotRegular, ""},
      {"folder.jpg", 100, Code::kCannotOpen, ""},
      {"loop.jpg", 100, Code::kCannotOpen, ""},
      {"missing.jpg", 100, Code::kCannotOpen, ""},
  };
  const HangGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got = "untouched";
    const host::ReadStatus status =
        host::ReadWholeFile(t.root() + "/" + c.name, c.limit, [&](std::size_t size) {
          got.assign(size, '\0');
          return reinterpret_cast<std::uint8_t*>(got.data());
        });
    EXPECT_EQ(status.code, c.code) << status.Describe();
    EXPECT_EQ(got, c.code == Code::kOk ? c.bytes : std::string("untouched"));
  }
  EXPECT_EQ(host::ReadWholeFile(t.root() + "/missing.jpg", 100, nullptr).systemError, ENOENT);
  EXPECT_EQ(host::ReadStatus{Code::kNotRegular}.Describe(), "not a regular file");

  // Storage that cannot be had is the reader's own failure, not an escape.
  const host::ReadStatus noRoom = host::ReadWholeFile(
      t.root() + "/ten.jpg", 100, [](std::size_t) -> std::uint8_t* { throw std::bad_alloc(); });
  EXPECT_EQ(noRoom.code, Code::kOutOfMemory);

  // Opened for reading in pieces.
  host::RegularFile file;
  ASSERT_TRUE(file.Open(t.root() + "/link.jpg").ok());
  EXPECT_EQ(file.Size(), 10u);
  char buffer[4];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "0123");
  EXPECT_EQ(file.Open(t.root() + "/pipe.jpg").code, Code::kNotRegular);
}

TEST(FileServicesTest, CurrentDirectoryIsSetThroughMapping) {
  TempTree t;
  t.Dir("SOFTWARE");
  t.Dir("SOFTWARE/ArcExplorer2");
  CurrentDirGuard guard;
  EXPECT_TRUE(host::SetCurrentDir(t.programFolder() + "software\\arcexplorer2"));
  EXPECT_EQ(host::GetCurrentDir(), t.root() + "/SOFTWARE/ArcExplorer2");
  EXPECT_TRUE(host::SetCurrentDir(".."));
  EXPECT_EQ(host::GetCurrentDir(), t.root() + "/SOFTWARE");
  EXPECT_FALSE(host::SetCurrentDir(t.programFolder() + "missing"));
  EXPECT_EQ(host::GetCurrentDir(), t.root() + "/SOFTWARE");
  EXPECT_TRUE(host::SetCurrentDir("/"));
  EXPECT_EQ(host::GetCurrentDir(), "/");
}

TEST(FileServicesTest, ExeNameIsThisTest) {
  const std::string exe = host::ExeName();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_EQ(exe.substr(host::ExtractFilePath(exe).size()), "host_test");
  EXPECT_TRUE(host::FileExists(exe));
}

// What differs between hosts, as seen here: the separator, the execute bits,
// and names that a program path cannot spell.
TEST(FileServicesTest, HostDifferences) {
  EXPECT_EQ(host::PathDelimiter(), '/');

  TempTree t;
  t.File("plain");
  t.File("program");
  ASSERT_EQ(::chmod((t.root() + "/program").c_str(), 0750), 0);
  EXPECT_FALSE(host::HasExecutePermission(t.root() + "/plain"));
  EXPECT_TRUE(host::HasExecutePermission(t.root() + "/program"));
  EXPECT_TRUE(host::HasExecutePermission(t.root() + "/missing"));  // nothing to say

  EXPECT_TRUE(host::ProgramPathCanName("Report 1.pdf"));
  EXPECT_FALSE(host::ProgramPathCanName("a\\b.pdf"));
}

TEST(FileServicesTest, ListDirectorySeesEveryStoredName) {
  TempTree t;
  t.Dir("pics");
  t.File("pics/b.jpg");
  t.File("pics/.hidden");
  t.File("pics/R\xe9sum\xe9.jpg");
  t.Dir("pics/Sub");
  t.Dir("pics/.cache");
  t.Link("Sub", "pics/to-sub");
  t.Link("b.jpg", "pics/to-b");

  std::vector<host::DirEntry> entries;
  ASSERT_TRUE(host::ListDirectory(t.root() + "/pics", entries));
  struct Expected {
    const char* name;
    bool directory;
    bool hidden;
  };
  const Expected expected[] = {
      {".cache", true, true},  {".hidden", false, true}, {"R\xe9sum\xe9.jpg", false, false},
      {"Sub", true, false},    {"b.jpg", false, false},  {"to-b", false, false},
      {"to-sub", true, false},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Escaped(entries[i].name), Escaped(expected[i].name)) << i;
    EXPECT_EQ(entries[i].isDirectory, expected[i].directory) << expected[i].name;
    EXPECT_EQ(entries[i].isHidden, expected[i].hidden) << expected[i].name;
  }

  // In the system's order: the same entries.
  std::vector<host::DirEntry> asListed;
  ASSERT_TRUE(host::ListDirectory(t.root() + "/pics", asListed, host::ListOrder::kAsListed));
  std::sort(asListed.begin(), asListed.end(),
            [](const host::DirEntry& a, const host::DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(asListed.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(asListed[i].name, entries[i].name);
    EXPECT_EQ(asListed[i].isDirectory, entries[i].isDirectory) << entries[i].name;
    EXPECT_EQ(asListed[i].isHidden, entries[i].isHidden) << entries[i].name;
  }

  entries.push_back({"stale", false, false});
  EXPECT_FALSE(host::ListDirectory(t.root() + "/missing", entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(host::ListDirectory(t.root() + "/pics/b.jpg", entries));
}

#else  // _WIN32

namespace fs = std::filesystem;

// A path the test made, as program text: UTF-8.
std::string ProgramText(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// A scratch folder in the system's temporary folder, removed again afterwards.
// Entries are made through wide paths, so their names do not depend on the
// conversions under test.
class TempTree {
 public:
  TempTree() {
    static int made = 0;
    root_ =
        fs::temp_directory_path() / (L"tessel-host-" + std::to_wstring(::GetCurrentProcessId()) +
                                     L"-" + std::to_wstring(++made));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  // The folder as the program spells it: with its delimiter at the end.
  std::string programFolder() const { return ProgramText(root_) + "\\"; }

  void Dir(const fs::path& rel) const { fs::create_directories(root_ / rel); }
  void File(const fs::path& rel, std::string_view bytes = {}) const {
    std::ofstream out(root_ / rel, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << ProgramText(rel);
  }

 private:
  fs::path root_;
};

// Restores the current folder when a test changed it.
class CurrentDirGuard {
 public:
  CurrentDirGuard() : saved_(fs::current_path()) {}
  ~CurrentDirGuard() {
    std::error_code ec;
    fs::current_path(saved_, ec);
  }

 private:
  fs::path saved_;
};

// Each component is decoded by itself: UTF-8 when it is valid UTF-8,
// Windows-1252 otherwise; separators and the rest stay as written.
TEST(WindowsPathTest, ProgramTextBecomesWideComponentByComponent) {
  struct Case {
    const char* program;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"", L""},
      {"D:\\Software\\AE2SETUP.EXE", L"D:\\Software\\AE2SETUP.EXE"},
      {"R\xe9sum\xe9.pdf", L"R\u00e9sum\u00e9.pdf"},
      {"R\xc3\xa9sum\xc3\xa9.pdf", L"R\u00e9sum\u00e9.pdf"},
      // A UTF-8 folder from the system, a Windows-1252 name from the disc.
      {"C:\\Zo\xc3\xab\\\xce\xa9/R\xe9sum\xe9 \x80\x99.pdf",
       L"C:\\Zo\u00eb\\\u03a9/R\u00e9sum\u00e9 \u20ac\u2122.pdf"},
      {"\xf0\x9f\x97\xba.txt", L"\U0001F5FA.txt"},  // beyond 16 bits: a surrogate pair
      {"\xc3", L"\u00c3"},                          // cut short: not UTF-8
      {"\x81\x8d", L"\u0081\u008d"},                // unassigned: C1 controls
      {"\\\\server\\\\share\\.\\..\\x\\", L"\\\\server\\\\share\\.\\..\\x\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ToWidePath(c.program), c.wide) << Escaped(c.program);
  }
}

TEST(WindowsPathTest, HostDifferences) {
  EXPECT_EQ(host::PathDelimiter(), '\\');
  EXPECT_TRUE(host::ProgramPathCanName("a\\b.pdf"));
  EXPECT_TRUE(host::HasExecutePermission("C:\\windows\\win.ini"));
  const char* unchanged[] = {"D:\\Software\\ArcExplorer2\\AE2SETUP.EXE", "docs\\R\xe9sum\xe9.pdf",
                             "a/b\\\\c\\", ""};
  for (const char* path : unchanged) EXPECT_EQ(host::MapPath(path), path) << Escaped(path);
}

TEST(WindowsFileServicesTest, FileAndDirectoryExists) {
  TempTree t;
  t.Dir(L"Software\\ArcExplorer2\\AE2SETUP.EXE");  // a folder at a setup program's path
  t.Dir(L"Docs");
  t.File(L"Docs\\guide.pdf");
  t.File(L"Docs\\R\u00e9sum\u00e9.pdf");
  t.Dir(L"\u03a9mega");
  t.File(L"\u03a9mega\\R\u00e9sum\u00e9.pdf");
  const std::string p = t.programFolder();
  struct Case {
    std::string program;
    bool file;
    bool directory;
  };
  const Case cases[] = {
      {p + "software\\arcexplorer2\\ae2setup.exe", false, true},
      {p + "Docs\\guide.pdf", true, false},
      {p + "DOCS\\GUIDE.PDF", true, false},  // the system ignores letter case
      {p + "Docs\\R\xe9sum\xe9.pdf", true, false},
      {p + "Docs\\R\xc3\xa9sum\xc3\xa9.pdf", true, false},
      {p + "\xce\xa9mega\\R\xe9sum\xe9.pdf", true, false},
      {p + "Docs\\missing.pdf", false, false},
      {p + "Missing\\guide.pdf", false, false},
      {p + "Docs", false, true},
      {p + "Docs\\", false, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::FileExists(c.program), c.file) << Escaped(c.program);
    EXPECT_EQ(host::DirectoryExists(c.program), c.directory) << Escaped(c.program);
  }
  // A drive root as the program folder.
  const std::string system = host::ExtractFilePath("C:\\TesselCD.exe");
  ASSERT_EQ(system, "C:\\");
  EXPECT_TRUE(host::DirectoryExists(system + "windows"));
  EXPECT_TRUE(host::FileExists(system + "windows\\win.ini"));
}

TEST(WindowsFileServicesTest, ListDirectoryGivesNamesAsUtf8) {
  TempTree t;
  t.Dir(L"pics\\Sub");
  t.File(L"pics\\b.jpg");
  t.File(L"pics\\\u00c9tude.pdf");
  t.File(L"pics\\\u03a9mega.txt");
  t.File(L"pics\\\U0001F5FA.txt");
  t.File(L"pics\\secret.txt");
  ASSERT_TRUE(
      ::SetFileAttributesW((t.root() / L"pics\\secret.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  t.Dir(L"empty");

  std::vector<host::DirEntry> entries;
  const std::string pics = t.programFolder() + "pics";
  ASSERT_TRUE(host::ListDirectory(pics, entries));
  struct Expected {
    const char* name;
    bool directory;
    bool hidden;
  };
  const Expected expected[] = {
      {"Sub", true, false},
      {"b.jpg", false, false},
      {"secret.txt", false, true},
      {"\xc3\x89tude.pdf", false, false},
      {"\xce\xa9mega.txt", false, false},
      {"\xf0\x9f\x97\xba.txt", false, false},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(Escaped(entries[i].name), Escaped(expected[i].name)) << i;
    EXPECT_EQ(entries[i].isDirectory, expected[i].directory) << expected[i].name;
    EXPECT_EQ(entries[i].isHidden, expected[i].hidden) << expected[i].name;
    // A listed name leads back to its entry.
    EXPECT_TRUE(host::FileExists(pics + "\\" + entries[i].name) || entries[i].isDirectory)
        << Escaped(entries[i].name);
  }

  // The same with a delimiter at the end, and the current folder as "".
  std::vector<host::DirEntry> again;
  ASSERT_TRUE(host::ListDirectory(pics + "\\", again));
  EXPECT_EQ(again.size(), entries.size());
  {
    CurrentDirGuard guard;
    fs::current_path(t.root() / L"pics");
    ASSERT_TRUE(host::ListDirectory("", again));
    EXPECT_EQ(again.size(), entries.size());
  }

  EXPECT_TRUE(host::ListDirectory(t.programFolder() + "empty", entries));
  EXPECT_TRUE(entries.empty());
  entries.push_back({"stale", false, false});
  EXPECT_FALSE(host::ListDirectory(t.programFolder() + "missing", entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(host::ListDirectory(pics + "\\b.jpg", entries));
}

TEST(WindowsFileServicesTest, CurrentDirectoryGoesBothWays) {
  TempTree t;
  t.Dir(L"R\u00e9sum\u00e9s\\Sub");
  CurrentDirGuard guard;
  EXPECT_TRUE(host::SetCurrentDir(t.programFolder() + "R\xe9sum\xe9s"));
  EXPECT_EQ(fs::current_path(), t.root() / L"R\u00e9sum\u00e9s");
  EXPECT_EQ(Escaped(host::GetCurrentDir()), Escaped(t.programFolder() + "R\xc3\xa9sum\xc3\xa9s"));
  EXPECT_TRUE(host::SetCurrentDir("Sub"));
  EXPECT_TRUE(host::SetCurrentDir(".."));
  EXPECT_FALSE(host::SetCurrentDir(t.programFolder() + "missing"));
  EXPECT_EQ(Escaped(host::GetCurrentDir()), Escaped(t.programFolder() + "R\xc3\xa9sum\xc3\xa9s"));
  EXPECT_TRUE(host::SetCurrentDir("C:\\"));
  EXPECT_EQ(host::GetCurrentDir(), "C:\\");
}

TEST(WindowsFileServicesTest, ExeNameIsThisTest) {
  const std::string exe = host::ExeName();
  ASSERT_GE(exe.size(), 3u);
  EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
  std::string name = exe.substr(host::ExtractFilePath(exe).size());
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(name, "host_test.exe");
  EXPECT_TRUE(host::FileExists(exe));
}

// Only regular files are read: a folder, a device and a pipe are refused
// (the pipe at once, not waited on), and the size limit and the caller's
// storage are honoured. Program paths with Windows-1252 names reach the file.
TEST(WindowsFileServicesTest, WholeFileReaderReadsRegularFilesOnly) {
  TempTree t;
  t.File(L"empty.jpg");
  t.File(L"ten.jpg", "0123456789");
  t.File(L"R\u00e9sum\u00e9 \u20ac.jpg", "cp1252");
  t.Dir(L"\u03a9");
  t.File(L"\u03a9\\\u00c9tude.jpg", "mixed");
  t.Dir(L"folder.jpg");
  const std::wstring pipeName =
      L"\\\\.\\pipe\\tessel-host-test-" + std::to_wstring(::GetCurrentProcessId());
  const HANDLE pipe =
      ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  const std::string p = t.programFolder();
  using Code = host::ReadStatus::Code;
  struct Case {
    std::string path;
    std::size_t limit;
    Code code;
    std::string bytes;
  };
  const Case cases[] = {
      {p + "ten.jpg", 100, Code::kOk, "0123456789"},
      {p + "ten.jpg", 10, Code::kOk, "0123456789"},
      {p + "empty.jpg", 100, Code::kOk, ""},
      {p + "R\xe9sum\xe9 \x80.jpg", 100, Code::kOk, "cp1252"},
      {p + "\xce\xa9\\\xc9tude.jpg", 100, Code::kOk, "mixed"},
      {p + "ten.jpg", 9, Code::kTooLarge, ""},
      {p + "folder.jpg", 100, Code::kCannotOpen, ""},
      {p + "missing.jpg", 100, Code::kCannotOpen, ""},
      {"NUL", 100, Code::kNotRegular, ""},
      {"\\\\.\\pipe\\tessel-host-test-" + std::to_string(::GetCurrentProcessId()), 100,
       Code::kNotRegular, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Escaped(c.path));
    std::string got = "untouched";
    const host::ReadStatus status = host::ReadWholeFile(c.path, c.limit, [&](std::size_t size) {
      got.assign(size, '\0');
      return reinterpret_cast<std::uint8_t*>(got.data());
    });
    EXPECT_EQ(status.code, c.code) << status.Describe();
    EXPECT_EQ(got, c.code == Code::kOk ? c.bytes : std::string("untouched"));
  }
  ::CloseHandle(pipe);

  const host::ReadStatus missing = host::ReadWholeFile(p + "missing.jpg", 100, nullptr);
  EXPECT_EQ(missing.systemError, ERROR_FILE_NOT_FOUND);
  const host::ReadStatus noRoom = host::ReadWholeFile(
      p + "ten.jpg", 100, [](std::size_t) -> std::uint8_t* { throw std::bad_alloc(); });
  EXPECT_EQ(noRoom.code, Code::kOutOfMemory);

  // Opened for reading in pieces.
  host::RegularFile file;
  ASSERT_TRUE(file.Open(p + "ten.jpg").ok());
  EXPECT_EQ(file.Size(), 10u);
  char buffer[4];
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "0123");
  EXPECT_EQ(file.Open(p + "folder.jpg").code, Code::kCannotOpen);
  EXPECT_EQ(file.Size(), 0u);
}

// The system's text, in UTF-8 and without the line end and full stop it
// comes with; none for no error and for a number the system does not know.
TEST(WindowsFileServicesTest, SystemErrorText) {
  EXPECT_EQ(host::SystemErrorText(0), "");
  for (const int error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND}) {
    const std::string text = host::SystemErrorText(error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_TRUE(host::IsValidUtf8(text)) << Escaped(text);
    EXPECT_EQ(std::string_view(".\r\n ").find(text.back()), std::string_view::npos)
        << Escaped(text);
  }
  EXPECT_EQ(host::SystemErrorText(0x2fffffff), "");
  EXPECT_EQ(
      (host::ReadStatus{host::ReadStatus::Code::kCannotOpen, ERROR_FILE_NOT_FOUND}.Describe()),
      host::SystemErrorText(ERROR_FILE_NOT_FOUND));
}

#endif  // _WIN32

// --- ExtractFilePath ---------------------------------------------------------

struct PathCase {
  const char* path;
  const char* expected;
};

#ifndef _WIN32
TEST(ExtractFilePathTest, HostDelimiters) {
  const PathCase cases[] = {
      {"/opt/disc/TesselCD", "/opt/disc/"},
      {"/TesselCD", "/"},
      {"TesselCD", ""},
      {"", ""},
      {"/opt/disc/", "/opt/disc/"},
      {"software\\arcexplorer2\\ae2setup.exe", "software\\arcexplorer2\\"},
      {"a\\b/c", "a\\b/"},
      {"a/b\\c", "a/b\\"},
      {"D:TesselCD", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(host::ExtractFilePath(c.path), c.expected) << '"' << c.path << '"';
  }
}
#endif

// Windows' delimiters everywhere; on Windows the host's own are the same.
TEST(ExtractFilePathTest, WindowsDelimiters) {
  const PathCase cases[] = {
      {"D:\\TesselCD.exe", "D:\\"},
      {"D:TesselCD.exe", "D:"},
      {"D:\\Disc\\TesselCD.exe", "D:\\Disc\\"},
      {"\\\\server\\share\\TesselCD.exe", "\\\\server\\share\\"},
      {"/opt/disc/TesselCD", ""},
      {"TesselCD.exe", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(host::ExtractFilePathWindows(c.path), c.expected) << '"' << c.path << '"';
#ifdef _WIN32
    EXPECT_EQ(host::ExtractFilePath(c.path), c.expected) << '"' << c.path << '"';
#endif
  }
}

// --- Windows-1252 and UTF-8 --------------------------------------------------

TEST(Cp1252Test, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const std::string utf8 = host::Cp1252ToUtf8(one);
    EXPECT_TRUE(host::IsValidUtf8(utf8)) << b;
    std::string back;
    EXPECT_TRUE(host::Utf8ToCp1252(utf8, back)) << b;
    EXPECT_EQ(back, one) << b;
    EXPECT_EQ(host::Cp1252ByteOf(host::Cp1252CodePoint(static_cast<unsigned char>(b))), b);
    all += one;
  }
  std::string back;
  EXPECT_TRUE(host::Utf8ToCp1252(host::Cp1252ToUtf8(all), back));
  EXPECT_EQ(back, all);
}

TEST(Cp1252Test, KnownCharacters) {
  const PathCase cases[] = {
      {"A", "A"},
      {"\x80", "\xe2\x82\xac"},  // €
      {"\x81", "\xc2\x81"},      // unassigned: C1 control
      {"\x8d", "\xc2\x8d"},
      {"\x99", "\xe2\x84\xa2"},  // ™
      {"\x9f", "\xc5\xb8"},      // Ÿ
      {"\xa0", "\xc2\xa0"},
      {"\xe9", "\xc3\xa9"},
      {"\xff", "\xc3\xbf"},
      {"R\xe9sum\xe9 \x93Karte\x94", "R\xc3\xa9sum\xc3\xa9 \xe2\x80\x9cKarte\xe2\x80\x9d"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(Escaped(host::Cp1252ToUtf8(c.path)), Escaped(c.expected)) << Escaped(c.path);
  }
}

TEST(Cp1252Test, HighByteAnywhereInAsciiRun) {
  // Runs of ASCII are copied in blocks; a byte of another kind may sit at any
  // offset from the block start.
  for (std::size_t at = 0; at < 21; ++at) {
    std::string text(21, 'x');
    text[at] = '\xe9';
    std::string expected(text.substr(0, at) + "\xc3\xa9" + text.substr(at + 1));
    EXPECT_EQ(host::Cp1252ToUtf8(text), expected) << at;
    EXPECT_FALSE(host::IsValidUtf8(text)) << at;
    EXPECT_TRUE(host::IsValidUtf8(expected)) << at;
  }
}

TEST(Cp1252Test, Utf8WithoutWindows1252Form) {
  const PathCase cases[] = {
      {"x\xe4\xb8\xady", "x?y"},  // 中
      {"\xc2\x80", "?"},          // a C1 control the code page maps elsewhere
      {"\xc3", "?"},              // cut short
      {"a\x80z", "a?z"},          // stray continuation byte
      {"\xed\xa0\x80", "???"},    // surrogate: three stray bytes
      {"\xf0\x9f\x97\xba", "?"},  // 🗺
  };
  for (const PathCase& c : cases) {
    std::string out = "previous";
    EXPECT_FALSE(host::Utf8ToCp1252(c.path, out)) << Escaped(c.path);
    EXPECT_EQ(out, c.expected) << Escaped(c.path);
  }
}

TEST(Cp1252Test, UpperCaseTable) {
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {'`', '`'},
      {'5', '5'},   {0xE0, 0xC0}, {0xE9, 0xC9}, {0xFE, 0xDE}, {0xF7, 0xF7},  // ÷ is no letter
      {0xFF, 0x9F},                                                          // ÿ Ÿ
      {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E},                              // š œ ž
      {0xB5, 0xB5}, {0xDF, 0xDF},  // µ ß have no upper case here
      {0xC9, 0xC9}, {0x8A, 0x8A}, {0x9F, 0x9F}, {0x80, 0x80},
  };
  for (const auto& [lower, upper] : cases) {
    EXPECT_EQ(static_cast<unsigned char>(host::Cp1252Upper(static_cast<char>(lower))), upper)
        << "byte " << int{lower};
  }
  EXPECT_EQ(Escaped(host::Cp1252UpperCase("r\xe9sum\xe9 \xff\xb5\xdf\x9a.pdf")),
            Escaped("R\xc9SUM\xc9 \x9f\xb5\xdf\x8a.PDF"));
}

TEST(Cp1252Test, UpperCaseAgreesWithUnicodeWithinTheCodePage) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = host::Cp1252CodePoint(static_cast<unsigned char>(b));
    const auto unicodeUpper = static_cast<char32_t>(std::towupper(static_cast<wint_t>(cp)));
    const int upperByte = host::Cp1252ByteOf(unicodeUpper);
    const int expected = upperByte >= 0 ? upperByte : b;  // µ's upper case is Greek
    EXPECT_EQ(static_cast<unsigned char>(host::Cp1252Upper(static_cast<char>(b))), expected)
        << "byte " << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp1252Test, IsValidUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII text that is longer than a block", true},
      {std::string("nul\0inside", 10), true},
      {"R\xc3\xa9sum\xc3\xa9", true},
      {"R\xe9sum\xe9", false},      // Windows-1252
      {"\xc2\x80", true},           // U+0080
      {"\xdf\xbf", true},           // U+07FF
      {"\xe0\xa0\x80", true},       // U+0800
      {"\xed\x9f\xbf", true},       // U+D7FF
      {"\xee\x80\x80", true},       // U+E000
      {"\xef\xbf\xbf", true},       // U+FFFF
      {"\xf0\x90\x80\x80", true},   // U+10000
      {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
      {"\xc0\x80", false},          // overlong NUL
      {"\xc1\xbf", false},          // overlong
      {"\xe0\x9f\xbf", false},      // overlong
      {"\xf0\x8f\xbf\xbf", false},  // overlong
      {"\xed\xa0\x80", false},      // surrogate D800
      {"\xed\xbf\xbf", false},      // surrogate DFFF
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"\xff", false},
      {"\x80", false},  // lone continuation
      {"\xc3", false},  // cut short
      {"\xe2\x82", false},
      {"\xf0\x9f\x97", false},
      {"\xe2\x28\xa1", false},  // bad continuation
      {"abcdefgh\xc3\xa9ijklmnop\xc3", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::IsValidUtf8(c.bytes), c.valid) << Escaped(c.bytes);
  }
}

TEST(Cp1252Test, DisplayText) {
  EXPECT_EQ(host::ToDisplayUtf8("Karte 1"), "Karte 1");
  EXPECT_EQ(host::ToDisplayUtf8("R\xc3\xa9sum\xc3\xa9"), "R\xc3\xa9sum\xc3\xa9");
  EXPECT_EQ(host::ToDisplayUtf8("R\xe9sum\xe9 \x80"), "R\xc3\xa9sum\xc3\xa9 \xe2\x82\xac");
}

TEST(Cp1252Test, CaseFoldKey) {
  const PathCase same[] = {
      {"r\xe9sum\xe9.pdf", "R\xc3\x89SUM\xc3\x89.PDF"},  // mixed encodings
      {"\xff", "\xc5\xb8"},                              // ÿ Ÿ
      {"\x9a", "\xc5\xa0"},                              // š Š
      {"\xce\xa9x", "\xce\xa9X"},
  };
  for (const PathCase& c : same) {
    EXPECT_EQ(host::CaseFoldKey(c.path), host::CaseFoldKey(c.expected)) << Escaped(c.path);
  }
  const PathCase different[] = {
      {"\xdf", "SS"},            // ß
      {"\xb5", "\xce\x9c"},      // µ and Greek capital mu
      {"\xcf\x89", "\xce\xa9"},  // ω Ω: outside the code page
      {"a", "\xc3\xa1"},
  };
  for (const PathCase& c : different) {
    EXPECT_NE(host::CaseFoldKey(c.path), host::CaseFoldKey(c.expected)) << Escaped(c.path);
  }
}

#if !defined(_WIN32) && !defined(__APPLE__)
// --- the session bus ----------------------------------------------------------------

// One variable of the environment, put back as it was afterwards.
class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    if (value != nullptr) value_ = value;
  }
  ~SavedVariable() { Set(value_); }
  void Set(const std::optional<std::string>& value) const {
    if (value)
      ::setenv(name_, value->c_str(), 1);
    else
      ::unsetenv(name_);
  }
  std::optional<std::string> Get() const {
    const char* value = std::getenv(name_);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

// The address is set to "disabled:" exactly where the D-Bus library would
// find no bus and autolaunch one: no address (or an empty one) and no bus
// socket of ours in the runtime folder.
TEST(SessionBusTest, NoBusAddressWhereTheLibraryWouldStartOne) {
  const SavedVariable address("DBUS_SESSION_BUS_ADDRESS");
  const SavedVariable runtime("XDG_RUNTIME_DIR");
  TempTree tree;
  tree.Dir("with-bus");
  tree.Dir("bus-is-a-file");
  tree.File("bus-is-a-file/bus");
  tree.Dir("empty");
  {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string path = tree.root() + "/with-bus/bus";
    ASSERT_LT(path.size(), sizeof where.sun_path);
    std::copy(path.begin(), path.end(), where.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    ::close(fd);  // the socket file stays
  }
  struct Case {
    const char* what;
    std::optional<std::string> address, runtime;
    bool set;  // to "disabled:"
  };
  const std::string root = tree.root();
  const Case cases[] = {
      {"an address", "unix:path=/run/elsewhere", std::nullopt, false},
      {"an address and a runtime folder without bus", "unix:path=/x", root + "/empty", false},
      {"nothing", std::nullopt, std::nullopt, true},
      {"an empty address", "", std::nullopt, true},
      {"the runtime folder's bus socket", std::nullopt, root + "/with-bus", false},
      {"a runtime folder without bus", std::nullopt, root + "/empty", true},
      {"a file named bus", std::nullopt, root + "/bus-is-a-file", true},
      {"an empty runtime folder name", std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    address.Set(c.address);
    runtime.Set(c.runtime);
    EXPECT_EQ(host::AvoidSessionBusAutolaunch(), c.set);
    EXPECT_EQ(address.Get(), c.set ? std::optional<std::string>("disabled:") : c.address);
    EXPECT_EQ(host::NoSessionBusSetHere(), c.set);
  }
  // An address put in its place later is the program's no longer.
  address.Set("unix:path=/run/other");
  EXPECT_FALSE(host::NoSessionBusSetHere());
}
#endif

}  // namespace
