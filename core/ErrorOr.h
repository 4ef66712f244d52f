// What can fail gives an ErrorOr: its value, or an Error saying in one line what went wrong.
// TRY(expression) takes the value of an ErrorOr, or returns its error from the function it
// stands in, so a chain of steps that can fail reads as the steps themselves. (The standard's
// std::expected would do; it comes with C++23, and we build as C++20.)
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

struct Error {
    std::string message;  // one line, for the user: the system's words where it has them
    // The library's or the system's number for it, where a caller tells failures apart by
    // kind (SQLite's extended result code, errno); 0 when there is none.
    int code = 0;
};

template <typename T>
class ErrorOr;

// What an ErrorOr<T> holding a value is made from: whatever a T is made from, but an Error.
template <typename U, typename T>
concept ValueOf = std::constructible_from<T, U&&> && !std::same_as<std::remove_cvref_t<U>, Error> &&
                  !std::same_as<std::remove_cvref_t<U>, ErrorOr<T>>;

template <typename T>
class [[nodiscard]] ErrorOr {
public:
    template <ValueOf<T> U = T>
    ErrorOr(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool isError() const { return state_.index() == 1; }
    // Only when !isError() (it throws std::bad_variant_access otherwise).
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T releaseValue() { return std::move(std::get<0>(state_)); }
    // Only when isError().
    const Error& error() const { return std::get<1>(state_); }
    Error releaseError() { return std::move(std::get<1>(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] ErrorOr<void> {
public:
    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)) {}

    bool isError() const { return error_.has_value(); }
    void releaseValue() {}
    const Error& error() const { return error_.value(); }
    Error releaseError() { return std::move(error_.value()); }

private:
    std::optional<Error> error_;
};

// A GNU statement expression: g++ and clang both take it, and it lets TRY stand where a value
// is wanted.
#define TRY(expression)                                             \
    ({                                                              \
        auto tryResult_ = (expression);                             \
        if (tryResult_.isError()) return tryResult_.releaseError(); \
        tryResult_.releaseValue();                                  \
    })
