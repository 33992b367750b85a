#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace prelude {

// A composite pattern or a number format that cannot be applied: a placeholder with no value,
// an unbalanced brace, an unknown standard format letter.
class FormatError : public std::runtime_error {
public:
    FormatError(const std::string& reason, std::size_t offset);
    explicit FormatError(const std::string& reason);
    // Byte offset in the composite pattern, or npos when the error is not tied to one.
    std::size_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    std::size_t offset_;
};

// One value for a composite pattern: text, a whole number, a real number or a flag. Lists of
// them are built at run time (localized labels collect their values as strings).
class FormatArg {
public:
    using Value = std::variant<std::string, std::int64_t, double, bool>;

    FormatArg(std::string text) : value_(std::move(text)) {}
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const char* text) : value_(std::string(text)) {}
    FormatArg(char c) : value_(std::string(1, c)) {}
    FormatArg(bool flag) : value_(flag) {}
    FormatArg(double number) : value_(number) {}
    // A float keeps the float's precision: 7 significant digits instead of a double's 15.
    FormatArg(float number) : value_(static_cast<double>(number)), single_(true) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    FormatArg(T number) {
        // Only unsigned values past the signed 64-bit range lose exactness (they become reals).
        if constexpr (std::unsigned_integral<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (number > static_cast<T>(INT64_MAX)) {
                value_ = static_cast<double>(number);
                return;
            }
        }
        value_ = static_cast<std::int64_t>(number);
    }

    const Value& value() const { return value_; }
    bool single() const { return single_; }

private:
    Value value_;
    bool single_ = false;
};

}  // namespace prelude
