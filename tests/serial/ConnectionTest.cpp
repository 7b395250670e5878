#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SerialFixture.h"
#include "Succeeded.h"
#include "serial/PortListing.h"
#include "serial/PortLock.h"
#include "serial/Terminal.h"

namespace tamrin::test {
namespace {

using Lines = std::vector<std::string>;

// Opening and holding the port, as the console's session does it: no window needed.
class ConnectionOfThePort : public PortOnAChip {
 protected:
  std::string LockFileOf(const std::string& device) const {
    return Host().lockDir + "/" + serial::LockFileName(device);
  }
  void WriteLockFile(const std::string& device, pid_t pid) const {
    std::ofstream(LockFileOf(device)) << std::string(6, ' ') << pid << "\n";
  }
};

TEST_F(ConnectionOfThePort, OpenSetsTheLineAndTakesThePortExclusively) {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
  termios line{};
  ASSERT_EQ(::tcgetattr(chip_.Far(), &line), 0);
  EXPECT_EQ(::cfgetispeed(&line), static_cast<speed_t>(B19200));
  EXPECT_EQ(::cfgetospeed(&line), static_cast<speed_t>(B19200));
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_NE(line.c_cflag & CLOCAL, 0u);
  EXPECT_NE(line.c_cflag & CREAD, 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INPCK | ISTRIP), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(chip_.Far(), TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);

  std::ifstream lock(LockFileOf(chip_.Path()));
  ASSERT_TRUE(lock.good()) << LockFileOf(chip_.Path());
  pid_t owner = 0;
  lock >> owner;
  EXPECT_EQ(owner, ::getpid());
  EXPECT_FALSE(serial::PortAvailable(ChipPort(), Host()));

  session_.Close();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(LockFileOf(chip_.Path()))));
  ASSERT_EQ(::ioctl(chip_.Far(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_TRUE(serial::PortAvailable(ChipPort(), Host()));
}

TEST_F(ConnectionOfThePort, PortHeldElsewhereIsNotListedAndCannotBeOpened) {
  const posix::UniqueFd other = OpenElsewhere(chip_.Path());
  ASSERT_TRUE(other.Valid());
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(session_.ListPorts().empty());
  const Result<> opened = session_.Open(ChipPort());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.Reason(), "TCOMPORT : cannot open " + ChipPort() + "\rDevice or resource busy");
}

// The live holder is the test itself, which keeps the chip's far end open.
TEST_F(ConnectionOfThePort, LiveLockFileHoldsThePortAndAStaleOneDoesNot) {
  WriteLockFile(chip_.Path(), ::getpid());
  EXPECT_TRUE(session_.ListPorts().empty());
  EXPECT_FALSE(session_.Open(ChipPort()));

  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  WriteLockFile(chip_.Path(), child);
  EXPECT_EQ(session_.ListPorts(), Lines{ChipPort()});
  EXPECT_TRUE(Succeeded(session_.Open(ChipPort())));
  EXPECT_TRUE(session_.Connected());
}

// A terminal program given the operator's path names its lock after that path, and takes no
// flock: that lock holds the port as well as one named after the device, while its program
// has the chip open (here the test itself, which keeps the chip's far end open).
TEST_F(ConnectionOfThePort, LiveLockNamedAfterTheChosenPathHoldsThePort) {
  std::ofstream(Host().lockDir + "/LCK..chip0") << std::string(6, ' ') << ::getpid() << "\n";
  EXPECT_TRUE(session_.ListPorts().empty());
  const Result<> opened = session_.Open(ChipPort());
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.Reason(), "TCOMPORT : cannot open " + ChipPort() + "\rDevice or resource busy");
  EXPECT_FALSE(session_.Connected());
}

// The stale lock of a killed program that the operator may not remove (root's file in the
// sticky lock directory) holds nothing: the port is taken with flock and TIOCEXCL alone.
// The operator is played by a child process without root's rights.
TEST_F(ConnectionOfThePort, StaleLockThatCannotBeRemovedHoldsNothing) {
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  WriteLockFile(chip_.Path(), dead);
  const bool root = ::geteuid() == 0;
  // Root may remove anything, so the child gives up root; anyone else may not write a
  // closed folder.
  ::chmod(root_.path().toStdString().c_str(), 0711);
  ::chmod(Host().lockDir.c_str(), root ? 01777 : 0555);
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    serial::PortLockFile lock;
    const bool held = serial::HeldByLockFile(Host().lockDir, chip_.Path());
    const posix::UniqueFd device = OpenElsewhere(chip_.Path());
    const bool taken = lock.Take(Host().lockDir, chip_.Path(), device.Get()).Ok();
    ::_exit(held ? 4 : taken ? 0 : 5);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(Host().lockDir.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no unprivileged user, 4: listed as held, 5: refused";
  EXPECT_TRUE(QFile::exists(QString::fromStdString(LockFileOf(chip_.Path()))))
      << "the lock was removed after all";
}

// The window's own paths through its controls; what the session does on them is in
// tests/session.
class Connection : public SerialFixture {};

TEST_F(Connection, FailedOpenShowsTheReasonAndLeavesTheControlsClosed) {
  ::unlink(ChipPort().c_str());
  MakeForm();  // nothing to list
  ASSERT_TRUE(Form().PortSel.Items().empty());
  Form().CheckBox_Port.click();
  EXPECT_EQ(errors_.messages, Lines{"TCOMPORT : cannot open: no port is chosen"});
  EXPECT_FALSE(Form().CheckBox_Port.Checked());
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_TRUE(Form().PortSel.isEnabled());

  Form().Button1.click();
  EXPECT_EQ(errors_.messages.size(), 2u);
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  EXPECT_TRUE(Form().Button1.isEnabled());
  EXPECT_FALSE(Form().CheckBox_Port.Checked());
}

TEST_F(Connection, PortThatVanishedSinceTheListingFailsAndCanBeRetried) {
  ASSERT_EQ(Form().PortSel.SelectedItem(), ChipPort());
  ::unlink(ChipPort().c_str());
  Form().Button1.click();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_EQ(errors_.messages[0],
            "TCOMPORT : cannot open " + ChipPort() + "\rNo such file or directory");
  PublishVirtualPort("chip0", chip_.Path());
  Form().Button1.click();
  EXPECT_TRUE(Form().Session().Started());
}

// Each refill selects the port the field still shows, so that the tick opens what the
// operator sees; a port that is no longer listed leaves nothing selected.
TEST_F(Connection, RefillsKeepTheShownPortSelected) {
  ASSERT_TRUE(ShowActive());
  PublishVirtualPort("chip1", chip_.Path());
  const std::string second = Host().virtualPortDir + "/chip1";
  Form().PortSelEnter(nullptr);
  Form().PortSel.SetItemIndex(1);
  for (int round = 0; round < 3; ++round) {
    Form().Button1.setFocus(Qt::TabFocusReason);
    Form().PortSel.setFocus(Qt::TabFocusReason);
    Form().PortSel.setFocus(Qt::MouseFocusReason);
  }
  Form().Memo1.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Form().PortSel.Items(), (Lines{ChipPort(), second}));
  EXPECT_EQ(Form().PortSel.Text().toStdString(), second);
  EXPECT_EQ(Form().PortSel.SelectedItem(), second);
  Form().CheckBox_Port.click();
  EXPECT_TRUE(errors_.messages.empty());
  EXPECT_EQ(Form().Session().OpenedPort(), second);
  Form().CheckBox_Port.click();

  UnpublishVirtualPort("chip1");
  Form().PortSel.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Form().PortSel.ItemIndex(), -1);
  EXPECT_EQ(Form().PortSel.Text().toStdString(), second);
  Form().CheckBox_Port.click();
  EXPECT_EQ(errors_.messages, Lines{"TCOMPORT : cannot open: no port is chosen"});
}

// Start and Stop from the keyboard, as the window opens with the focus on Start. The
// controls that Start disables while it runs must not hand the focus on: the port list
// taking it would refill itself and lose the chosen port in the middle of the open.
TEST_F(Connection, StartAndStopFromTheKeyboardLeaveNoControlFocused) {
  ASSERT_TRUE(ShowActive());
  Form().Button1.setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), &Form().Button1);

  QTest::keyClick(&Form().Button1, Qt::Key_Space);
  EXPECT_TRUE(errors_.messages.empty());
  EXPECT_TRUE(Form().Session().Started());
  EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the status log would take typing";

  Form().Button1.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&Form().Button1, Qt::Key_Space);
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);

  Form().CheckBox_Port.setFocus(Qt::TabFocusReason);
  QTest::keyClick(&Form().CheckBox_Port, Qt::Key_Space);
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// The loss mid-transfer leaves the controls as after the operator's own close, with nothing to
// read; the chip back, listed again, starts once more.
TEST_F(Connection, DeviceLossLeavesTheControlsClosedAndStartWorksAgain) {
  Form().Button1.click();
  ASSERT_TRUE(Form().Session().Started());
  UnplugChip();
  ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }));
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  EXPECT_FALSE(Form().CheckBox_Port.Checked());
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_TRUE(Form().PortSel.isEnabled());
  EXPECT_TRUE(errors_.messages.empty());

  PseudoTerminal again;
  PublishVirtualPort("chip0", again.Path());
  Form().PortSelEnter(nullptr);
  Form().PortSel.SetItemIndex(0);
  Form().Button1.click();
  EXPECT_TRUE(Form().Session().Started());
}

class Listing : public FormFixture {
 protected:
  void Device(const std::string& name, const std::string& target) {
    const std::string path = Host().deviceDir + "/" + name;
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
  }
  void UartType(const std::string& name, int type) {
    QDir(root_.path()).mkpath(QString::fromStdString("sys/" + name));
    std::ofstream(Host().sysTtyDir + "/" + name + "/type") << type << "\n";
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> list;
    serial::EnumComPorts(&list, Host());
    return list;
  }
  std::string Dev(const std::string& name) const { return Host().deviceDir + "/" + name; }
  std::string Virtual(const std::string& name) const { return Host().virtualPortDir + "/" + name; }

  PseudoTerminal a_, b_, c_, d_, e_, f_, g_;
};

TEST_F(Listing, FamiliesInOrderEachInAscendingNumber) {
  Device("ttyUSB10", a_.Path());
  Device("ttyUSB2", b_.Path());
  Device("ttyS1", c_.Path());
  UartType("ttyS1", 4);
  Device("ttyS0", d_.Path());
  UartType("ttyS0", 0);  // no hardware behind it
  Device("ttyACM0", e_.Path());
  Device("rfcomm3", f_.Path());
  Device("ttyAMA0", g_.Path());
  Device("ttyUSBx", a_.Path());  // not a port name
  std::ofstream(Dev("ttyUSB7")) << "a file, not a terminal";
  Device("ttyUSB8", "/dev/null");  // a character device that is not a terminal
  PublishVirtualPort("zeta", b_.Path());
  PublishVirtualPort("alpha", c_.Path());
  PublishVirtualPort("broken", "/nonexistent");

  const std::vector<std::string> expected = {Dev("ttyS1"),     Dev("ttyUSB2"), Dev("ttyUSB10"),
                                             Dev("ttyACM0"),   Dev("ttyAMA0"), Dev("rfcomm3"),
                                             Virtual("alpha"), Virtual("zeta")};
  EXPECT_EQ(Listed(), expected);

  std::vector<std::string> appended = {"kept"};
  serial::EnumComPorts(&appended, Host());
  EXPECT_EQ(appended.front(), "kept") << "the list is appended to, never cleared";
  serial::EnumComPorts(nullptr, Host());
}

TEST_F(Listing, VirtualPortsOnlyFromAPrivateDirectory) {
  PublishVirtualPort("chip0", a_.Path());
  ASSERT_EQ(Listed(), Lines{Virtual("chip0")});
  ::chmod(Host().virtualPortDir.c_str(), 0755);
  EXPECT_TRUE(Listed().empty()) << "open to others";
  ::chmod(Host().virtualPortDir.c_str(), 0700);

  serial::SerialHost linked = Host();
  linked.virtualPortDir = root_.path().toStdString() + "/linked";
  ASSERT_EQ(::symlink(Host().virtualPortDir.c_str(), linked.virtualPortDir.c_str()), 0);
  std::vector<std::string> list;
  serial::EnumComPorts(&list, linked);
  EXPECT_TRUE(list.empty()) << "a link, not a directory";
}

// Ports refused by another program's flock alone are tried once more all together, after
// one wait, rather than each after a wait of its own: every first probe comes before any
// second one. The probes are the opens of each device, in the order inotify tells them.
TEST_F(Listing, PortsRefusedByTheirFlockAreTriedAgainTogether) {
  const std::vector<const PseudoTerminal*> held = {&a_, &b_, &c_};
  const posix::UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  ASSERT_TRUE(watch.Valid());
  std::vector<posix::UniqueFd> holders;
  std::map<int, std::string> nameOfWatch;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::string name = "chip" + std::to_string(i);
    PublishVirtualPort(name, held[i]->Path());
    holders.push_back(OpenElsewhere(held[i]->Path()));
    ASSERT_EQ(::flock(holders.back().Get(), LOCK_EX | LOCK_NB), 0);
    nameOfWatch[::inotify_add_watch(watch.Get(), held[i]->Path().c_str(), IN_OPEN)] = name;
  }
  EXPECT_TRUE(Listed().empty());
  std::vector<std::string> probes;
  alignas(inotify_event) std::array<char, 4096> events{};
  const ssize_t length = ::read(watch.Get(), events.data(), events.size());
  for (ssize_t at = 0; at < length;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
    probes.push_back(nameOfWatch[event->wd]);
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  EXPECT_EQ(probes, (Lines{"chip0", "chip1", "chip2", "chip0", "chip1", "chip2"}));
}

TEST_F(Listing, AFreedPortReturnsAtTheNextRefill) {
  PublishVirtualPort("chip0", a_.Path());
  MakeForm();
  posix::UniqueFd other = OpenElsewhere(a_.Path());
  ASSERT_EQ(::ioctl(other.Get(), TIOCEXCL), 0);
  Form().PortSelEnter(nullptr);
  EXPECT_TRUE(Form().PortSel.Items().empty());
  ::ioctl(other.Get(), TIOCNXCL);
  other.Reset();
  EXPECT_TRUE(Form().PortSel.Items().empty()) << "listed only at the next refill";
  Form().PortSelEnter(nullptr);
  EXPECT_EQ(Form().PortSel.Items(), Lines{Virtual("chip0")});
}

}  // namespace
}  // namespace tamrin::test
