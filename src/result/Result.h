#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace tamrin {

// Why a call failed, in the words the operator reads after the file or port it names:
// "No space left on device", "Device or resource busy".
struct Failure {
  std::string reason;
};

namespace detail {

// Asking a Result for what it does not hold is the caller's fault: a build without NDEBUG
// (debug, sanitized) stops there and says which call asked, instead of reading through a
// null pointer. A release build checks nothing.
[[noreturn]] inline void Misused(const char* call, const std::string* reason) {
  if (reason) {
    std::fprintf(stderr, "Result::%s of a call that failed: %s\n", call, reason->c_str());
  } else {
    std::fprintf(stderr, "Result::%s of a call that succeeded\n", call);
  }
  std::abort();
}

}  // namespace detail

// What a call below the window returns when it can fail: its value, or the Failure that
// stopped it. The window turns a Failure into its error box; nothing below it throws for a
// failure. Where a caller acts on what happened (a folder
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
  T& Value() & { return *Held<0>(outcome_, "Value()"); }
  const T& Value() const& { return *Held<0>(outcome_, "Value()"); }
  T&& Value() && { return std::move(*Held<0>(outcome_, "Value()")); }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  T& operator*() & { return Value(); }
  const T& operator*() const& { return Value(); }

  // Only when !Ok().
  const std::string& Reason() const { return Held<1>(outcome_, "Reason()")->reason; }
  Failure TakeFailure() && { return std::move(*Held<1>(outcome_, "TakeFailure()")); }

 private:
  // The alternative asked for; const or not, as the outcome is.
  template <std::size_t Index, typename Outcome>
  static auto* Held(Outcome& outcome, [[maybe_unused]] const char* call) {
#ifndef NDEBUG
    if (outcome.index() != Index) {
      detail::Misused(call, outcome.index() == 1 ? &std::get_if<1>(&outcome)->reason : nullptr);
    }
#endif
    return std::get_if<Index>(&outcome);
  }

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
  const std::string& Reason() const {
    ExpectFailed("Reason()");
    return failure_.reason;
  }
  Failure TakeFailure() && {
    ExpectFailed("TakeFailure()");
    return std::move(failure_);
  }

 private:
  void ExpectFailed([[maybe_unused]] const char* call) const {
#ifndef NDEBUG
    if (!failed_) detail::Misused(call, nullptr);
#endif
  }

  bool failed_ = false;
  Failure failure_;
};

}  // namespace tamrin
