#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/base/Result.h"

struct sqlite3;

namespace prelude {

// A database that fails under a read or a write (another process locked it, the disk is full):
// their callers have no way to be told, so it is raised to the program's boundary.
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Typed values (32-bit int, 32-bit float, string) under string keys, in an SQLite database in the
// persistent data folder, or in memory only (kInMemory). Every write commits at once (WAL), so a
// crash loses nothing written.
// A key holds one value; writing another type replaces it. Reading with the wrong type answers
// the default, as a missing key does; so does a stored number the type cannot hold (with a
// warning). Every PreferencesError names the file and the key or step it failed at.
class Preferences {
public:
    // A database that lives only as long as this object.
    static constexpr const char* kInMemory = ":memory:";

    // Opens the database, creating it and its folder when needed. A file that is not a database,
    // or whose database is damaged, is moved aside (kept beside it as
    // "<stem>.damaged-<UTC time><extension>", see setAside()), logged, and a fresh database
    // starts. Fails, naming the file, when it cannot be opened or moved aside, is locked by
    // another process or holds a preferences table of another shape.
    static Result<Preferences> Open(const std::filesystem::path& file);
    Preferences(Preferences&& other) noexcept;
    Preferences& operator=(Preferences&&) = delete;
    ~Preferences();

    void SetInt(const std::string& key, std::int32_t value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes are already durable; kept for callers that ask for it explicitly.
    void Save() {}

    const std::filesystem::path& file() const { return file_; }
    // Where the damaged database found at opening was moved; empty when there was none.
    const std::filesystem::path& setAside() const { return setAside_; }

private:
    explicit Preferences(std::filesystem::path file) : file_(std::move(file)) {}
    enum class Kind { Int = 0, Float = 1, String = 2 };
    void Put(const std::string& key, Kind kind, const std::string* text, double number);
    struct Row {
        Kind kind;
        double number;
        std::string text;
    };
    std::optional<Row> Get(const std::string& key) const;
    template <class T>
    T GetNumber(const std::string& key, Kind kind, T defaultValue) const;
    void Connect();
    void CheckIntact();
    void CheckTableShape();
    void Exec(const char* sql);

    std::filesystem::path file_;
    std::filesystem::path setAside_;
    sqlite3* db_ = nullptr;
};

}  // namespace prelude
