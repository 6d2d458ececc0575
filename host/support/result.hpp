#pragma once
// Result of an operation that can fail in an expected way: a value, or an error with its text and its kind.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace palumeno {

// What kind of failure an error is, so that callers can tell failures apart without reading their texts. The
// text is what a page or a person sees; the kind never changes it.
enum class ErrorKind {
  Other,
  Argument,      // what the caller sent cannot be used
  Platform,      // the operating system or the engine refused or failed
  Network,       // a transfer failed or a server refused
  Verification,  // a signature or a checksum does not hold
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Other;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return failure().message; }
  ErrorKind errorKind() const { return failure().kind; }
  // The error as it is, to pass on unchanged: `if (!read) return read.failure();`.
  const Error& failure() const { return std::get<1>(state_); }

  // The next step, which may fail in turn, on the value; the error passes through as it is.
  template <typename F>
  auto and_then(F&& next) const& -> std::invoke_result_t<F, const T&> {
    if (!ok()) return failure();
    return std::invoke(std::forward<F>(next), value());
  }
  template <typename F>
  auto and_then(F&& next) && -> std::invoke_result_t<F, T&&> {
    if (!ok()) return failure();
    return std::invoke(std::forward<F>(next), std::move(value()));
  }
  // The value made into another; the error passes through as it is.
  template <typename F>
  auto transform(F&& make) const& -> Result<std::invoke_result_t<F, const T&>> {
    if (!ok()) return failure();
    return std::invoke(std::forward<F>(make), value());
  }
  template <typename F>
  auto transform(F&& make) && -> Result<std::invoke_result_t<F, T&&>> {
    if (!ok()) return failure();
    return std::invoke(std::forward<F>(make), std::move(value()));
  }

 private:
  std::variant<T, Error> state_;
};

struct Unit {};

}  // namespace palumeno
