/*
 * Keeps typed values in a single SQLite table, one row per key with a kind, a number and a text.
 * Open connects, checks that the database is intact and the table has the expected columns, and on
 * damage moves the files aside and connects once more. Reads and writes each prepare a short-lived
 * Statement, whose failures are thrown as PreferencesError. Damage has its own exception type, and
 * that type alone decides whether Open sets a file aside.
 */
#include "engine/core/Preferences.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace prelude {
namespace {

// The file is not a database, or its database is damaged: nothing in it can be trusted.
class DamagedDatabase : public PreferencesError {
public:
    using PreferencesError::PreferencesError;
};

[[noreturn]] void Throw(int code, const std::string& message) {
    // Extended SQLite codes keep the primary code in their low byte: 267, a kind of
    // SQLITE_CORRUPT, gives 11, so every variant of damage is recognised.
    const int primary = code & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw DamagedDatabase(message);
    throw PreferencesError(message);
}

// Where a failure happened: the database, what was being done and with which key.
std::string Place(const std::filesystem::path& file, const char* doing, std::string_view key) {
    return "preferences " + file.string() + ": " + doing + " \"" + std::string(key) + "\"";
}

// Binds parameters and steps one statement; finalised on every way out. Errors name the
// database and what was being done with it.
class Statement {
public:
    // The file is held by reference and the key as a view, so both must outlive the statement. If
    // preparing fails, SQLite leaves `stmt_` null, and the throw leaks nothing although the
    // destructor will not run.
    Statement(sqlite3* db, const char* sql, const std::filesystem::path& file, const char* doing, std::string_view key)
        : db_(db), file_(file), doing_(doing), key_(key) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
    }
    // Also ends the read of a statement that was not stepped to its end, as in Get, which stops at
    // the first row.
    ~Statement() { sqlite3_finalize(stmt_); }
    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the text, so the string need not
    // live until Step.
    void Bind(int i, const std::string& s) { sqlite3_bind_text(stmt_, i, s.data(), int(s.size()), SQLITE_TRANSIENT); }
    void Bind(int i, int v) { sqlite3_bind_int(stmt_, i, v); }
    void Bind(int i, double v) { sqlite3_bind_double(stmt_, i, v); }
    // True when a row is ready to read, false when the statement has finished; anything else, such
    // as a lock that outlasts the busy timeout, throws.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail();
    }
    sqlite3_stmt* get() { return stmt_; }

private:
    [[noreturn]] void Fail() { Throw(sqlite3_extended_errcode(db_), Place(file_, doing_, key_) + ": " + sqlite3_errmsg(db_)); }

    sqlite3* db_;
    const std::filesystem::path& file_;
    const char* doing_;
    std::string_view key_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The one table this class reads and writes. A database made by something else (or edited by
// hand) may hold a "prefs" of another shape; every later statement would fail on it, so it is
// refused when the database is opened.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, number REAL, text TEXT)";
struct Column {
    const char* name;
    const char* type;
    bool primaryKey;
};
// Listed in the order of kCreateTable, because CheckTableShape compares by position; a change to
// one needs the same change in the other.
constexpr Column kColumns[] = {{"key", "TEXT", true}, {"kind", "INTEGER", false}, {"number", "REAL", false}, {"text", "TEXT", false}};

// "<stem>.damaged-<UTC time><extension>" beside the file, one not taken yet.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // For prefs.db at 15:01:39 UTC on 2 January 2027 this gives "prefs.damaged-20270102T150139Z";
    // a second one within that second becomes "prefs.damaged-20270102T150139Z-2.db".
    const std::string base = file.stem().string() + ".damaged-" + stamp;
    std::error_code ec;
    for (int n = 1;; ++n) {
        auto aside = file.parent_path() / (base + (n > 1 ? "-" + std::to_string(n) : "") + file.extension().string());
        // symlink_status does not follow links, so even a dangling symlink counts as a taken name
        // and is not replaced by the rename.
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) return aside;
    }
}

// Moves the file and its journal files aside, so that a fresh database replays nothing of them.
std::filesystem::path SetAside(const std::filesystem::path& file) {
    // The connection must be closed by now; Connect closes it before it throws.
    const std::filesystem::path aside = AsideName(file);
    auto move = [](const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code ec;
        std::filesystem::rename(from, to, ec);
        if (ec) throw PreferencesError("the damaged database cannot be moved aside: " + from.string() + ": " + ec.message());
    };
    move(file, aside);
    // SQLite finds its journals by adding these suffixes to the full file name, so they are
    // renamed to match and stay with the database they belong to.
    for (const char* journal : {"-wal", "-shm", "-journal"}) {
        std::error_code ec;
        const std::filesystem::path from = file.string() + journal;
        if (std::filesystem::exists(std::filesystem::symlink_status(from, ec))) move(from, aside.string() + journal);
    }
    return aside;
}

}  // namespace

Result<Preferences> Preferences::Open(const std::filesystem::path& file) {
    std::error_code ec;
    // An error here is not reported at once: if the folder is really missing, Connect fails and
    // says so.
    if (file != kInMemory && file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    Preferences preferences(file);
    // The steps of opening raise as reads and writes do; here the caller can still act.
    try {
        try {
            preferences.Connect();
        } catch (const DamagedDatabase& e) {
            preferences.setAside_ = SetAside(file);
            Log::Error(Error{file.string(), "", std::string(e.what()) + "; it is kept as " + preferences.setAside_.string() +
                                                    " and the preferences start afresh"}
                           .Text());
            preferences.Connect();
        }
    } catch (const PreferencesError& e) {
        return Error{file.string(), "", e.what()};
    }
    return preferences;
}

// The source's handle becomes null, so its destructor closes nothing and the connection has one
// owner.
Preferences::Preferences(Preferences&& other) noexcept
    : file_(std::move(other.file_)), setAside_(std::move(other.setAside_)), db_(std::exchange(other.db_, nullptr)) {}

void Preferences::Connect() {
    if (sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // must still be closed. It is null only when memory ran out.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw PreferencesError("cannot open the preferences database: " + message);
    }
    // Waits up to two seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    try {
        // SQLite reads the file lazily, so a file that is not a database is typically found out by
        // this first statement rather than by the open above.
        Exec("PRAGMA journal_mode=WAL");
        // Under WAL, NORMAL syncs at checkpoints instead of at each commit, which keeps small
        // writes cheap; a commit still survives a crash of the process.
        Exec("PRAGMA synchronous=NORMAL");
        // Comes before the table is created, so that nothing is added to a damaged database. The
        // shape check comes last because IF NOT EXISTS leaves an existing table as it is.
        CheckIntact();
        Exec(kCreateTable);
        CheckTableShape();
    } catch (const PreferencesError& e) {
        // Closing and clearing the handle lets SetAside move the file and lets Open call Connect
        // again on the same object.
        sqlite3_close(db_);
        db_ = nullptr;
        std::string message = std::string("cannot open the preferences database: ") + e.what();
        // The exception is rebuilt to add a prefix, so its type must be carried over by hand;
        // otherwise Open would no longer recognise damage.
        if (dynamic_cast<const DamagedDatabase*>(&e)) throw DamagedDatabase(message);
        throw PreferencesError(message);
    }
}

Preferences::~Preferences() { sqlite3_close(db_); }

// Errors from here name neither file nor key; Open and DeleteAll add that.
void Preferences::Exec(const char* sql) {
    char* error = nullptr;
    if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        // SQLite allocated the message, so it is copied and freed before Throw leaves the
        // function.
        sqlite3_free(error);
        Throw(rc, message);
    }
}

// A cut file can open and read its first page, and fail only at a later read.
void Preferences::CheckIntact() {
    // Damage shows in two ways, both ending as DamagedDatabase: the step itself fails as corrupt,
    // or the check answers with something other than "ok". The argument 1 stops it at the first
    // problem.
    Statement st(db_, "PRAGMA quick_check(1)", file_, "checking", "the database");
    auto* result = st.Step() ? sqlite3_column_text(st.get(), 0) : nullptr;
    std::string verdict = result ? reinterpret_cast<const char*>(result) : "no answer";
    if (verdict != "ok") throw DamagedDatabase("the database is damaged: " + verdict);
}

// Compares name, type and primary key column by column, and gathers what it found for the error
// text. A mismatch is a plain PreferencesError, not damage, so the foreign table is left in place.
void Preferences::CheckTableShape() {
    Statement st(db_, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", file_, "reading the shape of table", "prefs");
    std::vector<std::string> found;
    bool same = true;
    while (st.Step()) {
        auto text = [&](int i) {
            auto* t = sqlite3_column_text(st.get(), i);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        std::size_t i = found.size();
        found.push_back(text(0) + " " + text(1));
        // The index test comes first, so a fifth column ends the comparison before reading past
        // kColumns. Type names compare without case, as in SQL; column names must match exactly.
        same = same && i < std::size(kColumns) && text(0) == kColumns[i].name && sqlite3_stricmp(text(1).c_str(), kColumns[i].type) == 0 &&
               (sqlite3_column_int(st.get(), 2) != 0) == kColumns[i].primaryKey;
    }
    // The count catches a table that is too short: with just key and kind each column matches, but
    // 2 is not 4.
    if (same && found.size() == std::size(kColumns)) return;
    std::string columns;
    for (const auto& c : found) columns += (columns.empty() ? "" : ", ") + c;
    throw PreferencesError("table \"prefs\" has another shape (" + columns + "); expected key TEXT PRIMARY KEY, kind INTEGER, number REAL, text TEXT");
}

// Inserts the key or overwrites all of its other columns, so nothing of an earlier type remains.
// The statement runs outside any explicit transaction and so commits by itself.
void Preferences::Put(const std::string& key, Kind kind, const std::string* text, double number) {
    Statement st(db_,
                 "INSERT INTO prefs (key, kind, number, text) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, number = excluded.number, text = excluded.text",
                 file_, "writing", key);
    st.Bind(1, key);
    st.Bind(2, int(kind));
    st.Bind(3, number);
    // Left unbound for numbers, the parameter is NULL and clears the text of a string stored
    // before.
    if (text) st.Bind(4, *text);
    st.Step();
}

std::optional<Preferences::Row> Preferences::Get(const std::string& key) const {
    Statement st(db_, "SELECT kind, number, text FROM prefs WHERE key = ?1", file_, "reading", key);
    st.Bind(1, key);
    if (!st.Step()) return std::nullopt;
    // The kind is taken as stored, even if it is none of the three; the getters compare it for
    // equality, so an unknown one reads as the default.
    Row row{Kind(sqlite3_column_int(st.get(), 0)), sqlite3_column_double(st.get(), 1), {}};
    // The length comes from SQLite rather than from a terminator, so text with a NUL inside is
    // read whole. A NULL text leaves the string empty.
    if (auto* t = sqlite3_column_text(st.get(), 2)) row.text.assign(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st.get(), 2));
    return row;
}

// A double holds every 32-bit integer exactly, so the shared number column loses nothing.
void Preferences::SetInt(const std::string& key, std::int32_t value) { Put(key, Kind::Int, nullptr, value); }
void Preferences::SetFloat(const std::string& key, float value) { Put(key, Kind::Float, nullptr, value); }
void Preferences::SetString(const std::string& key, const std::string& value) { Put(key, Kind::String, &value, 0); }

namespace {
// Another program (or a damaged file) may have stored any real under an int or float key.
// Converting one that the type cannot hold is undefined, so such a value reads as missing.
template <class T>
std::optional<T> Fits(double number) {
    // For an int, 2147483647 passes and 2147483648 does not. The limits are compared as doubles,
    // before any conversion.
    if (!std::isfinite(number) || number < double(std::numeric_limits<T>::lowest()) || number > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    // A fraction under an int key is cut off: 3.7 reads as 3.
    return T(number);
}
}  // namespace

template <class T>
T Preferences::GetNumber(const std::string& key, Kind kind, T defaultValue) const {
    auto row = Get(key);
    // A missing key or another kind gives the default silently; only a number that does not fit is
    // logged. After SetFloat("volume", 0.5f), GetInt("volume", 7) answers 7.
    if (!row || row->kind != kind) return defaultValue;
    // Tests whether there is a value, not the value itself, so a stored 0 is returned as 0.
    if (auto value = Fits<T>(row->number)) return *value;
    Log::Warning(Place(file_, "reading", key) + ": the stored value " + std::to_string(row->number) + " does not fit; using " +
                 std::to_string(defaultValue));
    return defaultValue;
}

std::int32_t Preferences::GetInt(const std::string& key, std::int32_t defaultValue) const {
    return GetNumber(key, Kind::Int, defaultValue);
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const { return GetNumber(key, Kind::Float, defaultValue); }

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto row = Get(key);
    return row && row->kind == Kind::String ? row->text : defaultValue;
}

// Looks at the key alone, so it can be true while a getter of another type still answers its
// default.
bool Preferences::HasKey(const std::string& key) const { return Get(key).has_value(); }

// Deleting a key that is not there changes no rows and is not an error.
void Preferences::DeleteKey(const std::string& key) {
    Statement st(db_, "DELETE FROM prefs WHERE key = ?1", file_, "deleting", key);
    st.Bind(1, key);
    st.Step();
}

void Preferences::DeleteAll() {
    try {
        Exec("DELETE FROM prefs");
    } catch (const PreferencesError& e) {
        // Adds the file and the step, which the message from Exec lacks.
        throw PreferencesError("preferences " + file_.string() + ": deleting every key: " + e.what());
    }
}

}  // namespace prelude
