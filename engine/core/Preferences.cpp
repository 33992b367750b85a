#include "engine/core/Preferences.h"

#include <sqlite3.h>

namespace prelude {
namespace {

// Binds parameters and steps one statement; finalised on every way out.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw PreferencesError(std::string("preferences: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    void Bind(int i, const std::string& s) { sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }
    void Bind(int i, int v) { sqlite3_bind_int(stmt_, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw PreferencesError(std::string("preferences: ") + sqlite3_errmsg(db_));
    }
    sqlite3_stmt* get() { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

Preferences::Preferences(const std::filesystem::path& file) : file_(file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw PreferencesError("cannot open the preferences database " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 2000);
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, number REAL, text TEXT)");
    } catch (const PreferencesError& e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw PreferencesError("cannot open the preferences database " + file.string() + ": " + e.what());
    }
}

Preferences::~Preferences() { sqlite3_close(db_); }

void Preferences::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw PreferencesError(message);
    }
}

void Preferences::Put(const std::string& key, Kind kind, const std::string* text, double number) {
    Statement st(db_, "INSERT INTO prefs (key, kind, number, text) VALUES (?1, ?2, ?3, ?4) "
                      "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, number = excluded.number, text = excluded.text");
    st.Bind(1, key);
    st.Bind(2, int(kind));
    st.Bind(3, number);
    if (text) st.Bind(4, *text);
    st.Step();
}

std::optional<Preferences::Row> Preferences::Get(const std::string& key) const {
    Statement st(db_, "SELECT kind, number, text FROM prefs WHERE key = ?1");
    st.Bind(1, key);
    if (!st.Step()) return std::nullopt;
    Row row{Kind(sqlite3_column_int(st.get(), 0)), sqlite3_column_double(st.get(), 1), {}};
    if (auto* t = sqlite3_column_text(st.get(), 2)) row.text.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st.get(), 2));
    return row;
}

void Preferences::SetInt(const std::string& key, std::int32_t value) { Put(key, Kind::Int, nullptr, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, Kind::Float, nullptr, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, Kind::String, &value, 0); }

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t defaultValue) const {
    auto row = Get(key);
    return row && row->kind == Kind::Int ? std::int32_t(row->number) : defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto row = Get(key);
    return row && row->kind == Kind::Float ? float(row->number) : defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto row = Get(key);
    return row && row->kind == Kind::String ? row->text : defaultValue;
}

bool Preferences::HasKey(const std::string& key) const { return Get(key).has_value(); }

void Preferences::DeleteKey(const std::string& key) {
    Statement st(db_, "DELETE FROM prefs WHERE key = ?1");
    st.Bind(1, key);
    st.Step();
}

void Preferences::DeleteAll() { Exec("DELETE FROM prefs"); }

}  // namespace prelude
