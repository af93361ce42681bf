#pragma once

#include <string>
#include <utility>
#include <variant>

namespace quelmo::protocol {

// Either a value or the reason it could not be produced. Untrusted input (packets, files) always comes
// back through one of these: decoders never assert and never throw on bad bytes.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  static Result failure(std::string reason) { return Result(Failure{std::move(reason)}); }

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Empty when ok().
  const std::string& error() const {
    static const std::string kNone;
    return ok() ? kNone : std::get<1>(state_).reason;
  }

 private:
  struct Failure {
    std::string reason;
  };
  explicit Result(Failure failure) : state_(std::move(failure)) {}
  std::variant<T, Failure> state_;
};

// A Result with nothing to return but success.
struct Done {};
using Status = Result<Done>;
inline Status success() {
  return Done{};
}

}  // namespace quelmo::protocol
