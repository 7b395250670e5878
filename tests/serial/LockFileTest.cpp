#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

// The PID the lock at path names, or 0.
pid_t NamedPid(const std::string& path) {
  std::ifstream lock(path);
  pid_t pid = 0;
  lock >> pid;
  return pid;
}

// A process that is alive and has nothing open of the chip's.
pid_t LiveStranger() {
  return ::getppid();
}

pid_t DeadPid() {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  return dead;
}

// The lock files around the port, without a window.
class LockFiles : public PortOnAChip {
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

// Anything at a lock's name that is no regular file, or names no live process, or names a
// process that has another device open, leaves the port free; so does a lock naming nobody
// whose time stamp is far from now, either way. The live holder is the test itself, which
// keeps the chip's far end open.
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
      {"live holder", [](const std::string& p) { WriteText(p, Pid(::getpid())); }, false, true},
      {"live holder, bare PID",
       [](const std::string& p) { WriteText(p, std::to_string(::getpid())); }, false, true},
      {"live holder, name and user after the PID",
       [](const std::string& p) {
         WriteText(p, "   " + std::to_string(::getpid()) + " minicom root\n");
       },
       false, true},
      {"live process that has another device open",
       [](const std::string& p) { WriteText(p, Pid(LiveStranger())); }, false, false},
      {"dead holder", [](const std::string& p) { WriteText(p, Pid(DeadPid())); }, false, false},
      {"empty, just made", [](const std::string& p) { WriteText(p, ""); }, false, true},
      {"garbage, just made", [](const std::string& p) { WriteText(p, "pid?"); }, false, true},
      {"empty, stamped a minute ahead (the clock set back)",
       [](const std::string& p) {
         WriteText(p, "");
         Age(p, -kOld);
       },
       false, false},
      {"garbage, stamped a day ahead",
       [](const std::string& p) {
         WriteText(p, "pid?");
         Age(p, -24 * 3600);
       },
       false, false},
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
    struct stat info = {};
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
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  std::ifstream lock(DeviceLock());
  pid_t owner = 0;
  lock >> owner;
  EXPECT_EQ(owner, ::getpid());
}

// What is at the lock's name when the console lets go is removed only while it is still the
// console's own: a lock another program put in its place (judging ours stale) stays.
TEST_F(LockFiles, ReleaseRemovesOnlyTheConsolesOwnLock) {
  const posix::UniqueFd device = OpenElsewhere(ChipPort());
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced by another program's" : "still the console's");
    serial::PortLockFile lock;
    ASSERT_TRUE(Succeeded(lock.Take(Host().lockDir, ChipPort(), device.Get())));
    ASSERT_EQ(NamedPid(DeviceLock()), ::getpid());
    if (replaced) {
      const std::string theirs = Host().lockDir + "/theirs";
      WriteText(theirs, Pid(LiveStranger()));
      ASSERT_EQ(::rename(theirs.c_str(), DeviceLock().c_str()), 0);
    }
    lock.Release();
    if (replaced) {
      EXPECT_EQ(NamedPid(DeviceLock()), LiveStranger());
    } else {
      EXPECT_FALSE(std::filesystem::exists(DeviceLock()));
    }
    ::unlink(DeviceLock().c_str());
  }
}

// Another program that puts its lock in place of a stale one while the console is judging
// that stale one keeps its lock: the console looks again before it puts its own in place.
// The other program is held up in the console's open of the stale lock by fanotify, and
// moves its own lock into place then; it has the chip open, inherited from the test.
TEST_F(LockFiles, ALockPutInPlaceWhileTheStaleOneIsJudgedIsKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for fanotify";
  WriteText(DeviceLock(), Pid(DeadPid()));
  std::array<int, 2> ready{};
  ASSERT_EQ(::pipe(ready.data()), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    const bool marked = watch >= 0 && ::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD,
                                                      DeviceLock().c_str()) == 0;
    const char answer = marked ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1 || !marked) ::_exit(0);
    for (bool moved = false;; moved = true) {
      fanotify_event_metadata event{};
      if (::read(watch, &event, sizeof event) < static_cast<ssize_t>(sizeof event)) ::_exit(0);
      if (!moved) {
        const std::string theirs = Host().lockDir + "/theirs";
        WriteText(theirs, Pid(::getpid()));
        ::rename(theirs.c_str(), DeviceLock().c_str());
      }
      const fanotify_response allow{event.fd, FAN_ALLOW};
      if (::write(watch, &allow, sizeof allow) != sizeof allow) ::_exit(0);
      ::close(event.fd);
    }
  }
  char answer = 0;
  const bool watching = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
  Result<> taken;
  if (watching) {
    const posix::UniqueFd device = OpenElsewhere(ChipPort());
    serial::PortLockFile lock;
    taken = lock.Take(Host().lockDir, ChipPort(), device.Get());
    EXPECT_EQ(NamedPid(DeviceLock()), other) << "the other program's lock was lost";
  }
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  if (!watching) GTEST_SKIP() << "no fanotify here";
  ASSERT_FALSE(taken.Ok());
  EXPECT_EQ(taken.Reason(), std::strerror(EBUSY));
}

// A lock naming another user's live process, whose descriptors cannot be looked into: one
// after the device counts, one after the chosen path (every user's chip0 shares that name)
// only when it is the operator's own. The operator is played by a child without root's
// rights; the lock names a live process of root's.
TEST_F(LockFiles, LocksOfAnotherUsersProcessCountByTheirName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to play another user";
  constexpr uid_t kOperator = 65534;
  ::chmod(root_.path().toStdString().c_str(), 0755);
  ::chmod(Host().lockDir.c_str(), 01777);
  ::chmod(chip_.Path().c_str(), 0666);
  ASSERT_EQ(::chown(Host().virtualPortDir.c_str(), kOperator, kOperator), 0);
  ASSERT_EQ(::chown(ChipPort().c_str(), kOperator, kOperator), 0);
  struct Case {
    const char* what;
    bool afterChosenPath;
    bool operatorsOwn;
    bool holds;
  };
  for (const Case& lock : {Case{"after the chosen path, another user's", true, false, false},
                           Case{"after the chosen path, the operator's", true, true, true},
                           Case{"after the device, another user's", false, false, true}}) {
    SCOPED_TRACE(lock.what);
    const std::string path = lock.afterChosenPath ? ChosenPathLock() : DeviceLock();
    WriteText(path, Pid(::getpid()));
    if (lock.operatorsOwn) {
      ASSERT_EQ(::lchown(path.c_str(), kOperator, kOperator), 0);
    }
    const int held = InChild([this] {
      if (::setgid(kOperator) != 0 || ::setuid(kOperator) != 0) return 3;
      return serial::HeldByLockFile(Host().lockDir, ChipPort()) ? 1 : 0;
    });
    EXPECT_EQ(held, lock.holds ? 1 : 0) << "3: no unprivileged user";
    ::unlink(path.c_str());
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
  EXPECT_EQ(session_.ListPorts(), std::vector<std::string>{ChipPort()});
  const Result<posix::UniqueFd> multiplexer =
      serial::OpenTerminal(Host().virtualPortDir + "/chip1");
  ASSERT_FALSE(multiplexer.Ok());
  EXPECT_EQ(multiplexer.Reason(), std::strerror(ENOTTY));
}

// The console's own controlling terminal, by /dev/tty or by its own path, is no port: the
// console would set its own terminal raw. Played by a child in a session of its own, whose
// controlling terminal is a pseudo-terminal.
TEST_F(LockFiles, TheControllingTerminalIsNoPort) {
  const int outcome = InChild([this] {
    ::signal(SIGHUP, SIG_IGN);  // its terminal hangs up when the child ends
    const PseudoTerminal own;
    if (::setsid() < 0 || ::ioctl(own.Far(), TIOCSCTTY, 0) != 0) return 8;
    PublishVirtualPort("ctty", "/dev/tty");
    PublishVirtualPort("own", own.Path());
    std::vector<std::string> listed;
    serial::EnumComPorts(&listed, Host());
    int found = listed == std::vector<std::string>{ChipPort()} ? 0 : 1;
    for (const char* name : {"ctty", "own"}) {
      const Result<posix::UniqueFd> opened =
          serial::OpenTerminal(Host().virtualPortDir + "/" + name);
      if (opened.Ok() || opened.Reason() != std::strerror(ENOTTY)) found |= 2;
    }
    return found;
  });
  EXPECT_EQ(outcome, 0) << "1: listed, 2: opened, 8: no controlling terminal to play with";
}

// A node is the controlling terminal by its device number, and a pseudo-terminal's also by
// the devpts instance it lives on, where the console knows the terminal's: a chroot's own
// /dev/pts/20 is not the operator's /dev/pts/20, but a virtual console's number is the same
// device on any file system.
TEST(ControllingTerminal, IsTheSameNumberAndForAPseudoTerminalTheSameInstance) {
  const dev_t pts20 = makedev(136, 20);
  const dev_t tty1 = makedev(4, 1);
  const dev_t hostPts = 30;
  const dev_t ownPts = 44;
  struct Case {
    const char* what;
    mode_t type;
    dev_t number;
    dev_t fileSystem;
    std::optional<serial::ControllingTerminal> terminal;
    bool refused;
  };
  const Case cases[] = {
      {"the same pseudo-terminal", S_IFCHR, pts20, hostPts, {{pts20, hostPts}}, true},
      {"its number in another instance", S_IFCHR, pts20, ownPts, {{pts20, hostPts}}, false},
      {"its number, the instance unknown", S_IFCHR, pts20, ownPts, {{pts20, {}}}, true},
      {"another pseudo-terminal", S_IFCHR, makedev(136, 21), hostPts, {{pts20, hostPts}}, false},
      {"a virtual console's node elsewhere", S_IFCHR, tty1, ownPts, {{tty1, 6}}, true},
      {"a file, not a device", S_IFREG, pts20, hostPts, {{pts20, hostPts}}, false},
      {"no controlling terminal", S_IFCHR, pts20, hostPts, std::nullopt, false},
  };
  for (const Case& c : cases) {
    struct stat node = {};
    node.st_mode = c.type | 0620;
    node.st_rdev = c.number;
    node.st_dev = c.fileSystem;
    EXPECT_EQ(serial::IsControllingTerminal(node, c.terminal), c.refused) << c.what;
  }
}

// The same with a real second devpts instance, as a container mounts one: a child whose
// controlling terminal (its standard input, as a shell's) is /dev/pts/N of this machine opens
// /dev/pts/N of an instance of its own, and is still refused its own terminal.
TEST(ControllingTerminal, APseudoTerminalOfAnotherInstanceIsAPort) {
  std::string place = (std::filesystem::temp_directory_path() / "tamrin-devpts-XXXXXX").string();
  ASSERT_NE(::mkdtemp(place.data()), nullptr);
  constexpr int kNoInstance = 16;
  const int outcome = InChild([&place] {
    ::signal(SIGHUP, SIG_IGN);  // its terminal hangs up when the child ends
    const PseudoTerminal own;
    if (::setsid() < 0 || ::ioctl(own.Far(), TIOCSCTTY, 0) != 0 ||
        ::dup2(own.Far(), STDIN_FILENO) < 0) {
      return 8;
    }
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("devpts", place.c_str(), "devpts", 0, "newinstance,ptmxmode=0666") != 0) {
      return kNoInstance;
    }
    // The instance numbers from 0: taken up to the number of the child's own terminal.
    const int wanted = std::stoi(own.Path().substr(own.Path().rfind('/') + 1));
    std::vector<posix::UniqueFd> held;
    int number = -1;
    while (number < wanted && held.size() <= static_cast<std::size_t>(wanted)) {
      held.emplace_back(::open((place + "/ptmx").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
      int unlock = 0;
      if (!held.back().Valid() || ::ioctl(held.back().Get(), TIOCSPTLCK, &unlock) != 0 ||
          ::ioctl(held.back().Get(), TIOCGPTN, &number) != 0) {
        return kNoInstance;
      }
    }
    if (number != wanted) return kNoInstance;
    int found = 0;
    if (!serial::OpenTerminal(place + "/" + std::to_string(wanted)).Ok()) found |= 1;
    const Result<posix::UniqueFd> ownOpened = serial::OpenTerminal(own.Path());
    if (ownOpened.Ok() || ownOpened.Reason() != std::strerror(ENOTTY)) found |= 2;
    return found;
  });
  ::rmdir(place.c_str());
  if (outcome == kNoInstance) {
    GTEST_SKIP() << "no devpts instance of its own here (root and a mount namespace needed); "
                    "the comparison is tested with planted nodes";
  }
  EXPECT_EQ(outcome, 0) << "1: the other instance's refused, 2: its own opened, "
                           "8: no controlling terminal to play with, 64: timed out";
}

}  // namespace
}  // namespace tamrin::test
