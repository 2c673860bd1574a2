#include "host/shell.h"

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
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "support/escaped.h"

namespace {

#ifndef _WIN32
std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tessel-shell-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  char* real = ::realpath(pattern.c_str(), nullptr);
  std::string result(real);
  std::free(real);
  return result;
}

void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0) << Escaped(path);
  ::close(fd);
}

// True when this process has no child left to reap (running or zombie).
bool NoChildLeft() {
  int status = 0;
  errno = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}
#endif

class RecordingBackend : public shell::Backend {
 public:
  void Execute(const shell::Call& call) override { calls.push_back(call); }
  std::vector<shell::Call> calls;
};

class RecordedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = shell::SetBackend(&recorder_); }
  void TearDown() override { shell::SetBackend(previous_); }
  RecordingBackend recorder_;
  shell::Backend* previous_ = nullptr;
};

// Every field reaches the backend as the caller filled it in: the entry
// point, the record's size and mask, the owner's meaning, and each text, a
// null one kept apart from an empty one.
TEST_F(RecordedCallsTest, EveryFieldReachesTheBackendUnchanged) {
  const shell::Call calls[] = {
      {.api = shell::Call::Api::ShellExecuteExA,
       .cbSize = shell::kShellExecuteInfoSize,
       .fMask = shell::kMaskNoCloseProcess,
       .owner = shell::Owner::kDesktop,
       .verb = "open",
       .file = "D:\\software\\arcexplorer2\\ae2setup.exe",
       .parameters = std::nullopt,
       .directory = "",
       .show = shell::kShowNormal},
      {.api = shell::Call::Api::ShellExecuteA,
       .owner = shell::Owner::kApplication,
       .verb = "Open",
       .file = "/opt/disc/Maps\\",
       .parameters = "explorer.exe",
       .directory = std::nullopt,
       .show = shell::kShowNormal},
      {.api = shell::Call::Api::ShellExecuteA, .file = "", .directory = ""},
  };
  for (const shell::Call& call : calls) shell::Execute(call);

  ASSERT_EQ(recorder_.calls.size(), 3u);
  for (std::size_t i = 0; i < std::size(calls); ++i) EXPECT_EQ(recorder_.calls[i], calls[i]) << i;
  // The values the design documents, not our names for them.
  EXPECT_EQ(recorder_.calls[0].cbSize, 60u);
  EXPECT_EQ(recorder_.calls[0].fMask, 0x40u);
  EXPECT_EQ(recorder_.calls[0].show, 1);
  EXPECT_FALSE(recorder_.calls[0].parameters.has_value());
  EXPECT_TRUE(recorder_.calls[0].directory.has_value());
  EXPECT_EQ(recorder_.calls[2].owner, shell::Owner::kNone);
  EXPECT_FALSE(recorder_.calls[2].verb.has_value());
  EXPECT_EQ(recorder_.calls[2].cbSize, 0u);
  EXPECT_EQ(recorder_.calls[2].fMask, 0u);
  // A null text and an empty one are different calls.
  shell::Call empty = calls[2];
  empty.verb = "";
  EXPECT_NE(empty, calls[2]);
}

TEST(BackendTest, SetBackendSwapsAndRestores) {
  RecordingBackend a;
  RecordingBackend b;
  EXPECT_EQ(shell::SetBackend(&a), &shell::SystemBackend());
  EXPECT_EQ(&shell::CurrentBackend(), &a);
  EXPECT_EQ(shell::SetBackend(&b), &a);
  shell::Execute({.api = shell::Call::Api::ShellExecuteA, .verb = "open", .file = "x", .show = 1});
  EXPECT_TRUE(a.calls.empty());
  EXPECT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(shell::SetBackend(nullptr), &b);
  EXPECT_EQ(&shell::CurrentBackend(), &shell::SystemBackend());
}

TEST(HostTargetTest, AddressesAndFiles) {
  struct Case {
    const char* text;
    bool address;
  };
  const Case cases[] = {
      {"http://example.org/survey", true},
      {"https://example.org/a b?q=1#top", true},
      {"mailto:survey@example.org", true},
      {"ms-help:x", true},
      {"svn+ssh://host/x", true},
      {"a1.b-c+d:rest", true},
      {"ab:", true},
      {"C:\\software\\setup.exe", false},
      {"c:", false},
      {"/opt/disc/readme.txt", false},
      {"readme.txt", false},
      {"", false},
      {":x", false},
      {"1http://x", false},
      {"ht tp://x", false},
      {"http", false},
      {"-ab:x", false},
      {"docs\\a:b.txt", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::LooksLikeAddress(c.text), c.address) << '"' << c.text << '"';
#ifndef _WIN32
    if (c.address) {
      EXPECT_EQ(shell::HostTarget(c.text), c.text);
    }
#endif
  }
#ifndef _WIN32
  EXPECT_EQ(shell::HostTarget(""), "");
#endif
}

#ifndef _WIN32
// --- the real POSIX backend, with a stub opener --------------------------------

// Puts a stub opener first on PATH. The stub stores each call as a folder
// "call.PID" holding one file per argument (arg1, arg2, ...), moved into place
// whole so that a call is never seen half written. While a file "hold" exists
// the stub waits (at most about 10 s, then it also writes "timed-out").
constexpr char kStubOpener[] = R"(#!/bin/sh
log="$TESSEL_STUB_LOG"
part="$log/part.$$"
mkdir "$part" || exit 1
n=0
while [ -e "$log/hold" ] && [ $n -lt 500 ]; do sleep 0.02; n=$((n+1)); done
[ -e "$log/hold" ] && : > "$part/timed-out"
i=0
for a in "$@"; do i=$((i+1)); printf '%s' "$a" > "$part/arg$i"; done
mv "$part" "$log/call.$$"
)";

class OpenerStubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempDir();
    bin_ = root_ + "/bin";
    log_ = root_ + "/log";
    disc_ = root_ + "/disc";
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(log_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(disc_.c_str(), 0755), 0);
#if defined(__APPLE__)
    const std::string stub = bin_ + "/open";
#else
    const std::string stub = bin_ + "/xdg-open";
#endif
    std::ofstream(stub) << kStubOpener;
    ASSERT_EQ(::chmod(stub.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin_ + ":" + savedPath_).c_str(), 1);
    ::setenv("TESSEL_STUB_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", savedPath_.c_str(), 1);
    ::unsetenv("TESSEL_STUB_LOG");
    std::filesystem::remove_all(root_);
  }

  // Waits for the next finished call and returns its arguments.
  std::optional<std::vector<std::string>> NextCall() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (DIR* dir = ::opendir(log_.c_str())) {
        std::string found;
        while (const dirent* entry = ::readdir(dir)) {
          if (std::string_view(entry->d_name).rfind("call.", 0) == 0) found = entry->d_name;
        }
        ::closedir(dir);
        if (!found.empty()) return TakeCall(log_ + "/" + found);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  std::vector<std::string> TakeCall(const std::string& folder) {
    std::vector<std::string> args;
    for (int i = 1;; ++i) {
      std::ifstream in(folder + "/arg" + std::to_string(i), std::ios::binary);
      if (!in) break;
      args.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct stat st;
    if (::stat((folder + "/timed-out").c_str(), &st) == 0) args.push_back("<stub timed out>");
    std::filesystem::remove_all(folder);
    return args;
  }

  std::string root_, bin_, log_, disc_, savedPath_;
};

TEST_F(OpenerStubTest, EachTargetArrivesAsOneUnchangedArgument) {
  const std::string awkward = "a b 'single' \"double\"; $HOME `x` #1 %20 ?q=1&r=2 *.pdf";
  ASSERT_EQ(::mkdir((disc_ + "/Docs").c_str(), 0755), 0);
  Touch(disc_ + "/Docs/" + awkward);
  Touch(disc_ + "/Docs/\xc3\x86r\xc3\xb8 \xc3\x91o\xc3\xb1o.txt");  // Ærø Ñoño.txt
  Touch(disc_ + "/Docs/R\xe9sum\xe9.pdf");
  Touch(disc_ + "/Docs/readme.txt");

  struct Case {
    std::optional<std::string> file;
    std::string expected;
  };
  const std::string program = disc_ + "/";
  const Case cases[] = {
      {program + "docs\\" + awkward, disc_ + "/Docs/" + awkward},
      {program + "DOCS\\\xc6R\xd8 \xf1O\xf1O.TXT",
       disc_ + "/Docs/\xc3\x86r\xc3\xb8 \xc3\x91o\xc3\xb1o.txt"},
      {program + "Docs\\R\xe9sum\xe9.pdf", disc_ + "/Docs/R\xe9sum\xe9.pdf"},
      {"disc\\docs\\README.TXT", disc_ + "/Docs/readme.txt"},  // relative to the current folder
      {program + "docs\\not here #2.pdf", disc_ + "/Docs/not here #2.pdf"},
      {"https://example.org/a b?q=\"1\";x#frag%20", "https://example.org/a b?q=\"1\";x#frag%20"},
      {"mailto:survey@example.org?subject=Karte 1", "mailto:survey@example.org?subject=Karte 1"},
      {std::string(), ""},
      {std::nullopt, ""},
  };

  const std::string savedDir = host::GetCurrentDir();
  ASSERT_TRUE(host::SetCurrentDir(root_));
  for (const Case& c : cases) {
    shell::Call call;
    call.api = shell::Call::Api::ShellExecuteA;
    call.verb = "Open";
    call.file = c.file;
    call.parameters = "explorer.exe";  // not used here
    shell::SystemBackend().Execute(call);
    EXPECT_TRUE(NoChildLeft()) << "a child of ours is left behind";
    const auto args = NextCall();
    ASSERT_TRUE(args.has_value()) << "the opener did not run for " << Escaped(c.file.value_or(""));
    EXPECT_EQ(*args, std::vector<std::string>{c.expected}) << Escaped(c.file.value_or("<null>"));
  }
  ASSERT_TRUE(host::SetCurrentDir(savedDir));
}

TEST_F(OpenerStubTest, DoesNotWaitForTheOpener) {
  Touch(log_ + "/hold");
  shell::Call call;
  call.file = "http://example.org/";
  shell::SystemBackend().Execute(call);
  EXPECT_TRUE(NoChildLeft());
  // Had Execute waited for the opener, the stub would have timed out by now.
  ASSERT_EQ(::unlink((log_ + "/hold").c_str()), 0);
  const auto args = NextCall();
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(*args, std::vector<std::string>{"http://example.org/"});
}

#if !defined(__APPLE__)
// The session bus address the program set for itself only, where there was
// no bus, is not handed on: the opener finds the bus as it would have. One
// that is there is handed on.
TEST_F(OpenerStubTest, TheOpenerGetsTheSessionBusAddressAsTheProgramFoundIt) {
  std::ofstream(bin_ + "/xdg-open") << R"(#!/bin/sh
part="$TESSEL_STUB_LOG/part.$$"
mkdir "$part" || exit 1
printf '%s' "${DBUS_SESSION_BUS_ADDRESS-<unset>}" > "$part/arg1"
mv "$part" "$TESSEL_STUB_LOG/call.$$"
)";
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> address = saved("DBUS_SESSION_BUS_ADDRESS");
  const std::optional<std::string> runtime = saved("XDG_RUNTIME_DIR");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::unsetenv("XDG_RUNTIME_DIR");
  const auto openedWith = [&] {
    shell::Call call;
    call.file = "http://example.org/";
    shell::SystemBackend().Execute(call);
    return NextCall().value_or(std::vector<std::string>{"<the opener did not run>"});
  };

  ASSERT_TRUE(host::AvoidSessionBusAutolaunch());
  EXPECT_EQ(openedWith(), std::vector<std::string>{"<unset>"});
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus", 1);
  EXPECT_EQ(openedWith(), std::vector<std::string>{"unix:path=/run/user/1000/bus"});

  for (const auto& [name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", address},
                                    std::pair{"XDG_RUNTIME_DIR", runtime}}) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
}
#endif

TEST_F(OpenerStubTest, MissingOpenerIsSilent) {
  ::setenv("PATH", (root_ + "/empty").c_str(), 1);
  shell::Call call;
  call.file = "http://example.org/";
  shell::SystemBackend().Execute(call);
  EXPECT_TRUE(NoChildLeft());
}

#else
// --- the Windows backend's arguments ---------------------------------------------

// What ShellExecuteExW and ShellExecuteW get: null stays null and empty stays
// empty (the two mean different things to them); the rest is converted as a
// path, component by component, so a UTF-8 folder from the system and a
// Windows-1252 name from the disc arrive together.
TEST(WindowsShellTest, ArgumentsGoOverAsWideText) {
  struct Case {
    std::optional<std::string> text;
    std::optional<std::wstring> expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {std::string(), std::wstring()},
      {"Open", L"Open"},
      {"explorer.exe", L"explorer.exe"},
      {"D:\\Maps\\", L"D:\\Maps\\"},
      {"C:\\Users\\Zo\xc3\xab\\Disc\\Docs\\R\xe9sum\xe9 \x80.pdf",
       L"C:\\Users\\Zo\u00eb\\Disc\\Docs\\R\u00e9sum\u00e9 \u20ac.pdf"},
      {"\\\\server\\\xce\xa9\\Karte.pdf", L"\\\\server\\\u03a9\\Karte.pdf"},
      {"https://example.org/a b?q=\"1\"#top", L"https://example.org/a b?q=\"1\"#top"},
      {"mailto:survey@example.org?subject=Karte \xe9",
       L"mailto:survey@example.org?subject=Karte \u00e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::detail::ToWide(c.text), c.expected) << Escaped(c.text.value_or("<null>"));
  }
}

// The owner's meaning becomes a real window: none stays none, the desktop is
// the desktop window, the application's is the window this thread has
// active (none while it has none).
TEST(WindowsShellTest, OwnersBecomeRealWindows) {
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kNone), nullptr);
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kDesktop), ::GetDesktopWindow());
  EXPECT_NE(::GetDesktopWindow(), nullptr);
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kApplication), nullptr);

  const HWND window = ::CreateWindowExW(0, L"STATIC", L"TesselCD test", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) GTEST_SKIP() << "no window can be made here (Wine without a display)";
  ::ShowWindow(window, SW_SHOWNORMAL);
  ::SetActiveWindow(window);
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kApplication), ::GetActiveWindow());
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kApplication), window);
  ::DestroyWindow(window);
  EXPECT_EQ(shell::detail::OwnerWindow(shell::Owner::kApplication), nullptr);
}
#endif

}  // namespace
