#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tamrin {

// Why a call failed, in the words the operator reads after the file or port it names:
// "No space left on device", "Device or resource busy".
struct Failure {
  std::string reason;
};

// What a call below the window returns when it can fail: its value, or the Failure that
// stopped it. The window turns a Failure into its error box; below it only TComPort::Open
// throws, as the window's handlers expect. Where a caller acts on what happened (a folder
// already there, a port busy), that is part of the value, an enum of its own, never read
// from the reason.
template <typename T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : outcome_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : outcome_(std::in_place_index<1>, std::move(failure)) {}

  bool Ok() const { return outcome_.index() == 0; }
  explicit operator bool() const { return Ok(); }

  // Only when Ok(). Never throws: a caller asks Ok() first, and a program whose entry point
  // reads results must not have an exception escape it.
  T& Value() & { return *std::get_if<0>(&outcome_); }
  const T& Value() const& { return *std::get_if<0>(&outcome_); }
  T&& Value() && { return std::move(*std::get_if<0>(&outcome_)); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }

  // Only when !Ok().
  const std::string& Reason() const { return std::get_if<1>(&outcome_)->reason; }
  Failure TakeFailure() && { return std::move(*std::get_if<1>(&outcome_)); }

 private:
  std::variant<T, Failure> outcome_;
};

// A call that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failed_(true), failure_(std::move(failure)) {}

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return Ok(); }
  // Only when !Ok().
  const std::string& Reason() const { return failure_.reason; }
  Failure TakeFailure() && { return std::move(failure_); }

 private:
  bool failed_ = false;
  Failure failure_;
};

}  // namespace tamrin
