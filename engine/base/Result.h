#pragma once
#include <concepts>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/base/Assert.h"

namespace prelude {

// Why an operation failed for a reason outside the program (a file, a document, a download, a
// database): the file or address it is about, the place in it (an entry, a key, an object path, a
// line and column; empty when the whole file is meant) and the reason.
struct Error {
    std::string file;
    std::string place;
    std::string reason;

    // "<file>: <place>: <reason>", leaving out what is empty; the one line a log or a tool prints.
    std::string Text() const {
        std::string text = file;
        for (const std::string* part : {&place, &reason}) {
            if (part->empty()) continue;
            if (!text.empty()) text += ": ";
            text += *part;
        }
        return text;
    }
    // The same failure seen from further out: `outer` (a bundle, a document) names what the file
    // was being read for, put before the place.
    Error Within(const std::string& outerPlace) const {
        return {file, place.empty() ? outerPlace : outerPlace + ": " + place, reason};
    }
};

// Reading the value of a failed Result: a bug in the caller, which did not look.
class BadResultAccess : public std::logic_error {
public:
    explicit BadResultAccess(const Error& error) : std::logic_error("the value of a failed result was read: " + error.Text()) {}
};

// The value of an operation that can fail, or the Error it failed with; the shape of
// std::expected<T, E>, which this compiler's library does not have. A function returning it
// says in its signature how it fails, and [[nodiscard]] keeps a caller from ignoring that.
//   Result<Config> ReadConfig(const std::filesystem::path& file);
//   auto config = ReadConfig(file);
//   if (!config) return config.error();
//   Use(*config);
// E is Error, or an Error that tells a caller more (a document's unknown component type); it
// passes on as a plain Error where that is all a caller returns.
template <class T, class E = Error>
    requires std::derived_from<E, Error>
class [[nodiscard]] Result {
public:
    template <class U = T>
        requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Result> &&
                 !std::derived_from<std::remove_cvref_t<U>, Error>)
    Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
    Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Checked: throws BadResultAccess on a failed result.
    T& value() & { return Checked(), std::get<0>(state_); }
    const T& value() const& { return Checked(), std::get<0>(state_); }
    T&& value() && { return Checked(), std::get<0>(std::move(state_)); }
    // For a result already looked at: asserted, not checked.
    T& operator*() & { return PRELUDE_ASSERT(has_value()), *std::get_if<0>(&state_); }
    const T& operator*() const& { return PRELUDE_ASSERT(has_value()), *std::get_if<0>(&state_); }
    T&& operator*() && { return PRELUDE_ASSERT(has_value()), std::move(*std::get_if<0>(&state_)); }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }
    template <class U>
    T value_or(U&& fallback) const& { return has_value() ? std::get<0>(state_) : static_cast<T>(std::forward<U>(fallback)); }

    const E& error() const { return PRELUDE_ASSERT(!has_value()), *std::get_if<1>(&state_); }

private:
    void Checked() const {
        if (!has_value()) throw BadResultAccess(std::get<1>(state_));
    }
    std::variant<T, E> state_;
};

// An operation that gives nothing back but can fail: `return {};` succeeds.
template <class E>
    requires std::derived_from<E, Error>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : error_(std::move(error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    void value() const {
        if (failed_) throw BadResultAccess(error_);
    }
    const E& error() const { return PRELUDE_ASSERT(failed_), error_; }

private:
    E error_;
    bool failed_ = false;
};

}  // namespace prelude
