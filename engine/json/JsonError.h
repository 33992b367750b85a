#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace prelude {

// Base of every error the JSON facilities raise, so a caller can catch them all at once.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not a JSON document. Positions refer to the caller's original text (before any
// quote rewriting), so they point at what a person sees in the file. With an origin (the file the
// text came from) the message starts with it.
class JsonParseError : public JsonError {
public:
    JsonParseError(std::string reason, std::size_t offset, std::size_t line, std::size_t column, std::string origin = {});

    const std::string& reason() const { return reason_; }
    std::size_t offset() const { return offset_; }  // 0-based byte offset
    std::size_t line() const { return line_; }      // 1-based
    std::size_t column() const { return column_; }  // 1-based, in bytes
    const std::string& origin() const { return origin_; }

    // Builds the error for a byte offset of `text`, working out line and column.
    static JsonParseError At(std::string_view text, std::size_t offset, std::string reason, std::string origin = {});

private:
    std::string reason_, origin_;
    std::size_t offset_, line_, column_;
};

// A value read as a kind it is not (a string read as a number, a missing member read with At).
class JsonTypeError : public JsonError {
public:
    using JsonError::JsonError;
};

}  // namespace prelude
