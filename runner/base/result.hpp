// A small result type for operations that can fail: a value or an error, never both.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace tavu::test {

// Marks a failure by its own type, so that returning an error and returning a value pick different
// Result constructors even when T and E are the same.
template <class E>
struct Err {
    E error;
};

// Deduces E from the argument exactly: a string literal would give Err<const char*>, which does
// not convert to Err<std::string>, hence the explicit std::string at the call sites.
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    // The alternative is named by index, as a type could not tell T from E when they are equal.
    Result(Err<E> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & {
        // With NDEBUG the assert is gone and std::get throws std::bad_variant_access instead.
        assert(has_value());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(has_value());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(has_value());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & {
        assert(!has_value());
        return std::get<1>(state_);
    }
    const E& error() const& {
        assert(!has_value());
        return std::get<1>(state_);
    }
    E&& error() && {
        assert(!has_value());
        return std::get<1>(std::move(state_));
    }

private:
    std::variant<T, E> state_;
};

// Success carries nothing; failure carries an E.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    // Success is the empty optional, so a default-constructed Result has succeeded.
    Result() = default;
    Result(Err<E> error) : error_(std::in_place, std::move(error.error)) {}

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }

    const E& error() const& {
        assert(!has_value());
        // Callers test has_value() first: dereferencing an empty optional is undefined once
        // asserts are compiled out.
        return *error_;
    }
    E&& error() && {
        assert(!has_value());
        return std::move(*error_);
    }

private:
    std::optional<E> error_;
};

}  // namespace tavu::test
