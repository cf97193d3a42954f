/*
 * Makes failure part of a function's return type: a function returns either its value or an Error,
 * and both convert implicitly. The caller tests ok() before touching either side, or lets TRY hand
 * the error up and go on with the value.
 */
#pragma once
// Result<T>: a value or an Error. Failures travel as values; nothing throws across modules.
#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "ostrane/error.hpp"

namespace ostrane {

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}
  // Accepts anything T can be built from, such as a string for an optional string. Result itself
  // must stay excluded: copying a non-const Result<bool> that holds false would otherwise prefer
  // this template, convert through operator bool and store true.
  template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, T> &&
                                              !std::is_same_v<std::decay_t<U>, Error> &&
                                              !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  using value_type = void;
  // Success is the absence of an error, so a default-constructed Result<void> is already ok.
  Result() = default;
  Result(Error error) : err_(std::move(error)) {}

  bool ok() const { return !err_.has_value(); }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }
  const Error& error() const& { assert(!ok()); return *err_; }
  Error&& error() && { assert(!ok()); return std::move(*err_); }

 private:
  std::optional<Error> err_;
};

inline Result<void> ok() { return {}; }

}  // namespace ostrane

// Evaluates a Result; on failure returns its Error from the enclosing function, otherwise
// yields the value. (A GNU statement expression; GCC and Clang both have it.)
#define OSTRANE_TRY(expr)                                              \
  ({                                                                   \
    auto&& ostrane_try_result_ = (expr);                               \
    if (!ostrane_try_result_) return std::move(ostrane_try_result_).error(); \
    std::move(ostrane_try_result_).value();                            \
  })
// The error moves into whatever Result the enclosing function returns, so the two value types may
// differ. A named Result passed here is moved from and should not be read again. As a macro, this
// short name reaches all includers regardless of namespace.
#define TRY(expr) OSTRANE_TRY(expr)
