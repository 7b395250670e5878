#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SerialFixture.h"
#include "Succeeded.h"
#include "serial/PortListing.h"
#include "serial/PortLock.h"
#include "serial/Terminal.h"

namespace tamrin::test {
namespace {

// What a child process found: the port listed, its lock taken, or refused as busy.
enum Outcome : int {
  kListed = 1,
  kTaken = 2,
  kBusy = 4,
  kTimedOut = 64,
};

// Runs the probe in a child under a time limit, so that a lock that blocks fails the test
// instead of hanging it.
int InChild(const std::function<int()>& probe) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);
    ::_exit(probe());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return kTimedOut;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Age(const std::string& path, std::time_t seconds) {
  const std::time_t then = std::time(nullptr) - seconds;
  const timespec times[2] = {{then, 0}, {then, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string Pid(pid_t pid) {
  return std::string(6, ' ') + std::to_string(pid) + "\n";
}

// A process that is alive and has nothing open of the chip's.
pid_t LiveStranger() {
  return ::getppid();
}

class LockFiles : public SerialFixture {
 protected:
  std::string DeviceLock() const {
    return Host().lockDir + "/" + serial::LockFileName(chip_.Path());
  }
  std::string ChosenPathLock() const { return Host().lockDir + "/LCK..chip0"; }

  // Lists the chip's port and then takes its lock, as an open does, in a child.
  int Probe() const {
    return InChild([this] {
      int outcome = serial::PortAvailable(ChipPort(), Host()) ? kListed : 0;
      const posix::UniqueFd device = OpenElsewhere(ChipPort());
      serial::PortLockFile lock;
      const Result<> taken = lock.Take(Host().lockDir, ChipPort(), device.Get());
      if (taken.Ok()) outcome |= kTaken;
      if (!taken.Ok() && taken.Reason() == std::strerror(EBUSY)) outcome |= kBusy;
      return outcome;
    });
  }
};

struct LockCase {
  const char* what;
  // Puts the lock in place, given its path.
  std::function<void(const std::string&)> make;
  bool afterChosenPath;
  bool holds;
};

// Anything at a lock's name that is no regular file, or names no live process, or (named
// after the chosen path) names a process that has another device open, leaves the port free.
TEST_F(LockFiles, OnlyALockOfALiveHolderHoldsThePort) {
  constexpr std::time_t kOld = 60;
  const std::vector<LockCase> cases = {
      {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, false, false},
      {"FIFO after the chosen path", [](const std::string& p) { ::mkfifo(p.c_str(), 0666); }, true,
       false},
      {"directory", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, false, false},
      {"link to a live lock",
       [this](const std::string& p) {
         WriteText(Host().lockDir + "/elsewhere", Pid(LiveStranger()));
         EXPECT_EQ(::symlink((Host().lockDir + "/elsewhere").c_str(), p.c_str()), 0);
       },
       false, false},
      {"live holder", [](const std::string& p) { WriteText(p, Pid(LiveStranger())); }, false, true},
      {"live holder, bare PID", [](const std::string& p) { WriteText(p, "1"); }, false, true},
      {"live holder, name and user after the PID",
       [](const std::string& p) { WriteText(p, "       1 minicom root\n"); }, false, true},
      {"dead holder",
       [](const std::string& p) {
         const pid_t dead = ::fork();
         if (dead == 0) ::_exit(0);
         ::waitpid(dead, nullptr, 0);
         WriteText(p, Pid(dead));
       },
       false, false},
      {"empty, just made", [](const std::string& p) { WriteText(p, ""); }, false, true},
      {"garbage, just made", [](const std::string& p) { WriteText(p, "pid?"); }, false, true},
      {"empty, old",
       [](const std::string& p) {
         WriteText(p, "");
         Age(p, kOld);
       },
       false, false},
      {"old garbage",
       [](const std::string& p) {
         WriteText(p, "garbage\n");
         Age(p, kOld);
       },
       false, false},
      {"old PID 0",
       [](const std::string& p) {
         WriteText(p, "0\n");
         Age(p, kOld);
       },
       false, false},
      {"old PID -1",
       [](const std::string& p) {
         WriteText(p, "-1\n");
         Age(p, kOld);
       },
       false, false},
      {"old PID past any PID",
       [](const std::string& p) {
         WriteText(p, "99999999999\n");
         Age(p, kOld);
       },
       false, false},
      {"old binary PID",
       [](const std::string& p) {
         const pid_t pid = LiveStranger();
         WriteText(p, std::string(reinterpret_cast<const char*>(&pid), sizeof pid));
         Age(p, kOld);
       },
       false, false},
      {"old 10 MB of digits",
       [](const std::string& p) {
         WriteText(p, std::string(10 << 20, '7'));
         Age(p, kOld);
       },
       false, false},
      {"after the chosen path, its holder has the chip open",
       [](const std::string& p) { WriteText(p, Pid(::getpid())); }, true, true},
      {"after the chosen path, its holder has another device open",
       [](const std::string& p) { WriteText(p, Pid(LiveStranger())); }, true, false},
  };
  for (const LockCase& lock : cases) {
    SCOPED_TRACE(lock.what);
    const std::string path = lock.afterChosenPath ? ChosenPathLock() : DeviceLock();
    lock.make(path);
    struct stat info {};
    const bool noLock = ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
    const int outcome = Probe();
    if (lock.holds) {
      EXPECT_EQ(outcome, kBusy);
    } else {
      EXPECT_EQ(outcome, kListed | kTaken);
    }
    if (noLock) {
      EXPECT_TRUE(::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
          << "what is no lock is left as it was";
    }
    for (const auto& entry : std::filesystem::directory_iterator(Host().lockDir))
      std::filesystem::remove_all(entry.path());
  }
}

// A lock left by a program that was killed before it wrote its PID: the port is free once
// the lock is a few seconds old, and the console takes the lock over.
TEST_F(LockFiles, AnOldLockNamingNobodyIsTakenOver) {
  WriteText(DeviceLock(), "");
  Age(DeviceLock(), 60);
  Connect();
  std::ifstream lock(DeviceLock());
  pid_t owner = 0;
  lock >> owner;
  EXPECT_EQ(owner, ::getpid());
}

// Another user's lock after the chosen path, where that user's process cannot be looked
// into: it counts only when it is the operator's own. The operator is played by a child
// without root's rights; the lock names a live process of root's.
TEST_F(LockFiles, AnotherUsersLockAfterTheChosenPathHoldsOnlyTheirOwnPort) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to play another user";
  constexpr uid_t kOperator = 65534;
  ::chmod(root_.path().toStdString().c_str(), 0755);
  ::chmod(Host().lockDir.c_str(), 01777);
  ::chmod(chip_.Path().c_str(), 0666);
  ASSERT_EQ(::chown(Host().virtualPortDir.c_str(), kOperator, kOperator), 0);
  ASSERT_EQ(::chown(ChipPort().c_str(), kOperator, kOperator), 0);
  for (const bool operatorsOwn : {false, true}) {
    SCOPED_TRACE(operatorsOwn ? "the operator's lock" : "another user's lock");
    WriteText(ChosenPathLock(), Pid(::getpid()));
    if (operatorsOwn) {
      ASSERT_EQ(::lchown(ChosenPathLock().c_str(), kOperator, kOperator), 0);
    }
    const int held = InChild([this] {
      if (::setgid(kOperator) != 0 || ::setuid(kOperator) != 0) return 3;
      return serial::HeldByLockFile(Host().lockDir, ChipPort()) ? 1 : 0;
    });
    EXPECT_EQ(held, operatorsOwn ? 1 : 0) << "3: no unprivileged user";
    ::unlink(ChosenPathLock().c_str());
  }
}

// The lock is named after the device the console opened, even when the chosen path has
// led elsewhere since.
TEST_F(LockFiles, LockNamesTheDeviceOpenedNotWhereThePathLeadsNow) {
  PseudoTerminal other;
  const posix::UniqueFd device = OpenElsewhere(ChipPort());
  ASSERT_TRUE(device.Valid());
  PublishVirtualPort("chip0", other.Path());
  serial::PortLockFile lock;
  ASSERT_TRUE(Succeeded(lock.Take(Host().lockDir, ChipPort(), device.Get())));
  EXPECT_EQ(lock.Path(), DeviceLock());
}

// The pseudo-terminal multiplexer makes a new master at every open and leads to no chip.
TEST_F(LockFiles, TheMultiplexerIsNoPort) {
  PublishVirtualPort("chip1", "/dev/ptmx");
  Form().PortSelEnter(nullptr);
  EXPECT_EQ(Form().PortSel.Items(), std::vector<std::string>{ChipPort()});
  const Result<posix::UniqueFd> multiplexer =
      serial::OpenTerminal(Host().virtualPortDir + "/chip1");
  ASSERT_FALSE(multiplexer.Ok());
  EXPECT_EQ(multiplexer.Reason(), std::strerror(ENOTTY));
}

}  // namespace
}  // namespace tamrin::test
