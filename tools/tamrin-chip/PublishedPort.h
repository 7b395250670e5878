#pragma once

#include <memory>
#include <string>

#include "result/Result.h"

namespace tamrin::chip {

// A pseudo-terminal whose far end is published as a link for the console to open. The chip
// keeps one far-end descriptor of its own (raw, never read), so the line stays up and quiet
// while the console is not connected, as a serial port does.
class PublishedPort {
 public:
  // Publishes at link (empty: /tmp/tamrin-<uid>/chip0). The link's directory is created with
  // mode 0700 and refused when it is a link, not the user's, or open to others.
  static Result<std::unique_ptr<PublishedPort>> Open(std::string link);
  PublishedPort(const PublishedPort&) = delete;
  PublishedPort& operator=(const PublishedPort&) = delete;
  ~PublishedPort();

  int Near() const { return near_; }
  const std::string& Link() const { return link_; }
  const std::string& Device() const { return device_; }
  // The line goes dead and its link goes away, as when an adapter is unplugged.
  void HangUp();

 private:
  PublishedPort() = default;
  // The pseudo-terminal, its far end raw.
  Result<> OpenLine();
  void RemoveLink();

  int near_ = -1;
  int far_ = -1;
  std::string device_;
  std::string link_;
};

}  // namespace tamrin::chip
