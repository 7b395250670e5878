#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "PseudoTerminal.h"
#include "SerialHostFolder.h"
#include "Succeeded.h"
#include "serial/ComPort.h"

namespace tamrin::test {
namespace {

using std::chrono::steady_clock;

// What the line discipline holds for the reader now.
int Held(int fd) {
  int count = 0;
  return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

// The chip keeps sending while the console is held (a slow disk, a long report): after the
// hold, the one read of the next frame must take the whole backlog, far beyond the 4095
// bytes a terminal hands out in one read, or the kernel's buffer overflows and the line
// loses bytes.
TEST(Drain, OneReadAfterAHoldTakesTheWholeBacklog) {
  const SerialHostFolder folder;
  PseudoTerminal chip;
  serial::TComPort port(folder.Host());
  port.Port = chip.Path();
  port.WinQSizeIn = 65536;
  std::string delivered;
  int chunks = 0;
  steady_clock::time_point readAt;
  port.ReceiveCallBack = [&](std::string_view chunk, steady_clock::time_point at) {
    delivered.append(chunk);
    ++chunks;
    readAt = at;
  };
  port.OnReadable = [] {};  // the frames read, as in the console
  ASSERT_TRUE(Succeeded(port.Open()));

  // As much as the kernel takes while nobody reads, up to four dozen terminal buffers.
  const int flags = ::fcntl(chip.Near(), F_GETFL);
  ASSERT_EQ(::fcntl(chip.Near(), F_SETFL, flags | O_NONBLOCK), 0);
  std::string sent;
  for (int n = 0; sent.size() < 48 * 4096; ++n) {
    const std::string piece = "IHR=" + std::to_string(n % 1000) + "\r";
    const ssize_t written = ::write(chip.Near(), piece.data(), piece.size());
    // A full terminal may take part of the last piece: that part is on the line too.
    if (written > 0) sent.append(piece, 0, static_cast<std::size_t>(written));
    if (written != static_cast<ssize_t>(piece.size())) break;
  }
  ASSERT_GT(sent.size(), 4096u) << "the terminal took no more than one read's worth";
  const auto limit = steady_clock::now() + std::chrono::seconds(10);
  while (Held(chip.Far()) < 4095 && steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(Held(chip.Far()), 4095) << "the terminal never filled its reader's buffer";

  const steady_clock::time_point before = steady_clock::now();
  EXPECT_TRUE(port.ReadWaiting());
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(delivered.size(), sent.size());
  EXPECT_EQ(delivered, sent);
  // The chunk carries the moment it was read, not one the owner took later.
  EXPECT_GE(readAt, before);
  EXPECT_LE(readAt, steady_clock::now());
}

}  // namespace
}  // namespace tamrin::test
