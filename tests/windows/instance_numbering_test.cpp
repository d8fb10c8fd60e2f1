// Real processes taking instance numbers side by side on Windows, each
// numbering itself as vessa-updater does (vessa-instance-holder, next to
// this program). Each copy reports its number and holds it until its stdin
// closes or it is killed.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/mutex_instance_lock.h"

namespace vessa::platform {
namespace {

using namespace std::chrono_literals;

// Generous: under Wine on a loaded machine a copy may take long to start.
constexpr auto kReportPatience = 120s;
constexpr const char* kRefusal =
    "refused: It is forbidden to launch more than 20 instance of this application.";

// Builds the holder's path from this test program's own full path: everything after the last slash
// or backslash is dropped, and the VESSA_INSTANCE_HOLDER_PATH literal is appended in its place.
std::wstring HolderPath() {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH);
  std::wstring path(own, length);
  path.erase(path.find_last_of(L"\\/") + 1);
  return path + L"" VESSA_INSTANCE_HOLDER_PATH;
}

// Runs one holder process with its stdin and stdout piped to this test; the copy keeps its number
// for as long as the stdin pipe stays open.
class NumberedCopy {
 public:
  NumberedCopy() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr;
    HANDLE childOut = nullptr;
    // If either pipe fails, no copy is started; stdout_ stays null, so ReadLine's peek fails and
    // it returns an empty line.
    if (!CreatePipe(&childIn, &stdin_, &inherit, 0)) return;
    if (!CreatePipe(&stdout_, &childOut, &inherit, 0)) return;
    // Only the child's ends are inherited.
    SetHandleInformation(stdin_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(stdout_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childIn;
    startup.hStdOutput = childOut;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + HolderPath() + L"\"";
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
      process_ = info.hProcess;
      CloseHandle(info.hThread);
    }
    // The child's ends are closed here so that the only stdin writer left is stdin_, and closing
    // it later gives the copy end of file.
    CloseHandle(childIn);
    CloseHandle(childOut);
  }

  // Order matters: stdin is closed first so the copy ends, otherwise the infinite wait would never
  // return.
  ~NumberedCopy() {
    if (stdin_ != nullptr) CloseHandle(stdin_);  // the copy ends on end of file
    if (process_ != nullptr) {
      WaitForSingleObject(process_, INFINITE);
      CloseHandle(process_);
    }
    if (stdout_ != nullptr) CloseHandle(stdout_);
  }

  // The copy's report line, or empty when it said nothing in time.
  std::string ReadLine() {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + kReportPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      // Peeking before each read keeps ReadFile from blocking past the deadline; a failed peek, as
      // when the copy has exited, ends the line early.
      if (!PeekNamedPipe(stdout_, nullptr, 0, nullptr, &available, nullptr)) break;
      if (available == 0) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      char c = 0;
      DWORD got = 0;
      // One byte is read at a time so nothing past the newline is taken, and a CRLF ending is
      // trimmed: "instance 3\r\n" yields "instance 3".
      if (!ReadFile(stdout_, &c, 1, &got, nullptr) || got != 1 || c == '\n') break;
      if (c != '\r') line += c;
    }
    return line;
  }

  // The handle is nulled after closing so the destructor neither waits on it nor closes it again;
  // the pipes stay open until destruction.
  void Kill() {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
  }

 private:
  HANDLE process_ = nullptr;
  HANDLE stdin_ = nullptr;
  HANDLE stdout_ = nullptr;
};

class InstanceNumbering : public ::testing::Test {
 protected:
  // Destroying every copy closes its stdin and waits for it to exit, so no holder keeps a number
  // into the next test.
  void TearDown() override { copies_.clear(); }

  NumberedCopy& Start() {
    copies_.push_back(std::make_unique<NumberedCopy>());
    return *copies_.back();
  }

  std::vector<std::unique_ptr<NumberedCopy>> copies_;
};

// All 21 copies start before any report is read, so they race for the numbers; with counts taken
// from a multiset, a duplicated number would show as a count above one.
TEST_F(InstanceNumbering, TwentyOneCopiesAtOnceTakeOneToTwentyAndOneIsRefused) {
  for (int i = 0; i < 21; ++i) Start();
  std::multiset<std::string> reports;
  for (auto& copy : copies_) reports.insert(copy->ReadLine());

  EXPECT_EQ(reports.count(kRefusal), 1u);
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(reports.count("instance " + std::to_string(n)), 1u) << "number " << n;
  }
}

// Copy 2 is killed while 1 and 3 are still held, so the next copy takes the freed 2 and the one
// after it takes 4.
TEST_F(InstanceNumbering, AKilledCopysNumberGoesToTheNextCopy) {
  ASSERT_EQ(Start().ReadLine(), "instance 1");
  NumberedCopy& second = Start();
  ASSERT_EQ(second.ReadLine(), "instance 2");
  ASSERT_EQ(Start().ReadLine(), "instance 3");

  second.Kill();
  EXPECT_EQ(Start().ReadLine(), "instance 2");
  EXPECT_EQ(Start().ReadLine(), "instance 4");
}

// The event takes the name that number 2's mutex would use, so no mutex can be made under it and
// the second copy goes on to 3.
TEST_F(InstanceNumbering, ANameHeldByAnotherKindOfObjectIsSkipped) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, MutexObjectName(InstanceName(2)).c_str());
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(Start().ReadLine(), "instance 1");
  EXPECT_EQ(Start().ReadLine(), "instance 3");
  CloseHandle(event);
}

TEST(MutexInstanceLock, NamesLiveInTheSessionsNamespace) {
  EXPECT_EQ(MutexObjectName(InstanceName(2)), L"Local\\ORVANE Rk5 System v2.00 Updater (2)");
}

}  // namespace
}  // namespace vessa::platform
