#include "CaptureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/ErrorText.h"

namespace tamrin::chip {

using posix::LastFailure;

namespace {

std::string At(std::uint64_t offset) {
  return "byte offset " + std::to_string(offset) + ": ";
}

}  // namespace

Result<CaptureFile> CaptureFile::Open(const std::string& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info = {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) return LastFailure();
  if (S_ISDIR(info.st_mode)) return Failure{"it is a directory"};
  if (!S_ISREG(info.st_mode)) return Failure{"it is not a regular file"};
  CaptureFile file(std::move(fd), static_cast<std::uint64_t>(info.st_size));
  std::string header;
  if (Result<> read = file.ReadAt(0, device::kCaptureHeader.size(), header); !read) {
    return std::move(read).TakeFailure();
  }
  if (header != device::kCaptureHeader) {
    return Failure{"not a capture: it does not begin with \"TAMRIN CAPTURE 1\""};
  }
  return file;
}

Result<> CaptureFile::ReadAt(std::uint64_t offset, std::size_t count, std::string& bytes) const {
  bytes.resize(count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::pread(fd_.Get(), bytes.data() + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFailure();
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return {};
}

Result<std::string> CaptureFile::Check() {
  std::uint64_t offset = device::kCaptureHeader.size();
  std::uint64_t records = 0;
  std::optional<std::uint64_t> previous;
  std::string head;
  while (offset < size_) {
    if (Result<> read = ReadAt(offset, device::kCaptureRecordHeadBytes, head); !read) {
      return std::move(read).TakeFailure();
    }
    if (head.size() < device::kCaptureRecordHeadBytes) break;
    const device::CaptureRecordFields fields = device::ReadCaptureRecordHead(head);
    if (Result<> fits = device::CaptureRecordFits(fields, previous); !fits) {
      return Failure{At(offset) + fits.Reason()};
    }
    if (size_ - offset - device::kCaptureRecordHeadBytes < fields.length) break;
    previous = fields.micros;
    offset += device::kCaptureRecordHeadBytes + fields.length;
    ++records;
  }
  if (offset >= size_) return std::string();
  return At(offset) + "the capture is cut inside a record; playing the " + std::to_string(records) +
         " whole records before it";
}

Result<std::optional<device::CaptureRecord>> CaptureFile::Next() {
  std::string head;
  if (Result<> read = ReadAt(next_, device::kCaptureRecordHeadBytes, head); !read) {
    return std::move(read).TakeFailure();
  }
  if (head.size() < device::kCaptureRecordHeadBytes) return std::optional<device::CaptureRecord>();
  const device::CaptureRecordFields fields = device::ReadCaptureRecordHead(head);
  if (fields.length > device::kMostCaptureChunkBytes) {
    return Failure{At(next_) + "a record of " + std::to_string(fields.length) + " bytes"};
  }
  device::CaptureRecord record{fields.micros, static_cast<device::Direction>(fields.direction), {}};
  const auto length = static_cast<std::size_t>(fields.length);
  if (Result<> read = ReadAt(next_ + head.size(), length, record.bytes); !read) {
    return std::move(read).TakeFailure();
  }
  if (record.bytes.size() < length) return std::optional<device::CaptureRecord>();
  next_ += head.size() + length;
  return std::optional<device::CaptureRecord>(std::move(record));
}

}  // namespace tamrin::chip
