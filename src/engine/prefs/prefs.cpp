// The store keeps every value in memory and remembers which keys changed since the last Save();
// Save() writes just those keys in one transaction.
//
// On disk: one table `prefs(key, type, value)`, the value kept in its own SQLite storage class
// (INTEGER, REAL, TEXT; a NaN float is stored as NULL because SQLite turns NaN into NULL anyway).
// Durability: rollback journal in DELETE mode with synchronous=EXTRA, so a committed transaction
// is on the platter when COMMIT returns — the journal and the directory entry of its deletion
// are synced too, which is what makes the commit survive a power cut and not just a killed
// process.
//
// Damage: a file SQLite rejects (not a database, corrupt pages, failed integrity check) or whose
// schema is not ours is renamed to `prefs.db.damaged-<UTC stamp>` (kept for inspection; nothing
// is deleted) and a fresh file takes its place. Locked, unreadable or read-only files are not
// damage: they are reported and left alone.
#include "engine/prefs/prefs.h"

#include <pwd.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <variant>

#include "engine/platform/clock.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.db";
constexpr int kSchemaVersion = 1;
// Another instance of the game may hold the write lock for a moment; wait this long, not more,
// since Save() runs on the main thread.
constexpr int kBusyTimeoutMs = 250;

enum TypeCode : int { kInt = 0, kFloat = 1, kString = 2 };
using Value = std::variant<int, float, std::string>;

struct Store {
    std::map<std::string, Value, std::less<>> values;
    std::set<std::string, std::less<>> dirty;  // keys set or deleted since the last commit
    bool clearAll = false;                     // DeleteAll() since the last commit
    sqlite3* db = nullptr;
    bool readOnly = false;                             // open, but changes cannot be written
    bool closing = false;                              // the save in Close(): no next one
    std::set<std::string, std::less<>> typeReported;  // keys read with the wrong getter
    std::string profileDir;
    std::string path;
    // What a failed Open() goes on with, as its log lines say: "" when the caller stops instead.
    std::string_view fallback = "; keeping preferences in memory only";
};

Store& S() {
    static Store s;
    return s;
}

enum class OpenStatus { Ok, Damaged, Failed };

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    std::string reason;
};

bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string ErrorText(sqlite3* db, int rc) {
    std::string text = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        if (msg && text != msg) text += std::string(": ") + msg;
    }
    // What the player can do about the usual causes, in the player's words.
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: text += "; another program is using the file"; break;
        case SQLITE_CANTOPEN: text += "; is the folder writable?"; break;
        case SQLITE_FULL: text += "; the disk is full"; break;
        default: break;
    }
    return text;
}

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int PrepareResult() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }
    int Step() { return sqlite3_step(stmt_); }
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a pragma or query that returns a single text cell; rc is SQLITE_OK or the error.
int QueryText(sqlite3* db, const char* sql, std::string* out) {
    Statement st(db, sql);
    if (st.PrepareResult() != SQLITE_OK) return st.PrepareResult();
    const int rc = st.Step();
    if (rc == SQLITE_ROW) {
        *out = st.Text(0);
        return SQLITE_OK;
    }
    out->clear();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

OpenResult Classify(sqlite3* db, int rc, const char* what) {
    OpenResult r;
    r.status = IsDamage(rc) ? OpenStatus::Damaged : OpenStatus::Failed;
    r.reason = std::string(what) + ": " + ErrorText(db, rc);
    return r;
}

// Makes our table in an empty database, in one transaction.
const std::string& CreateTableSql() {
    static const std::string create =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,"
        " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)), value) WITHOUT ROWID;"
        "PRAGMA user_version = " +
        std::to_string(kSchemaVersion) +
        ";"
        "COMMIT;";
    return create;
}

// Checks the table layout. An empty database gets our table; anything else must already be ours.
OpenResult CheckSchema(sqlite3* db, bool readOnly) {
    std::string found;
    int rc =
        QueryText(db, "SELECT name FROM sqlite_schema WHERE type='table' AND name='prefs'", &found);
    if (rc != SQLITE_OK) return Classify(db, rc, "reading the schema");
    if (found.empty()) {
        std::string anyObject;
        rc = QueryText(db, "SELECT name FROM sqlite_schema LIMIT 1", &anyObject);
        if (rc != SQLITE_OK) return Classify(db, rc, "reading the schema");
        if (!anyObject.empty()) {
            return {OpenStatus::Damaged, "no 'prefs' table (found '" + anyObject + "')"};
        }
        if (readOnly) return {OpenStatus::Ok, ""};  // empty and read-only: nothing to load
        rc = Exec(db, CreateTableSql().c_str());
        if (rc != SQLITE_OK) {
            Exec(db, "ROLLBACK");
            return Classify(db, rc, "creating the table");
        }
        return {OpenStatus::Ok, ""};
    }
    Statement cols(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
    if (cols.PrepareResult() != SQLITE_OK)
        return Classify(db, cols.PrepareResult(), "reading the schema");
    std::string names;
    while ((rc = cols.Step()) == SQLITE_ROW) {
        if (!names.empty()) names += ',';
        names += cols.Text(0);
    }
    if (rc != SQLITE_DONE) return Classify(db, rc, "reading the schema");
    if (names != "key,type,value") {
        return {OpenStatus::Damaged,
                "table 'prefs' has columns (" + names + "), expected (key,type,value)"};
    }
    return {OpenStatus::Ok, ""};
}

// Reads every row into `out`. A row whose stored value does not fit its type is skipped and
// reported; the rest of the store is still usable.
OpenResult LoadRows(sqlite3* db, const std::string& path,
                    std::map<std::string, Value, std::less<>>* out) {
    Statement st(db, "SELECT key, type, typeof(value), value FROM prefs");
    if (st.PrepareResult() != SQLITE_OK) return Classify(db, st.PrepareResult(), "reading values");
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        std::string key = st.Text(0);
        const int type = sqlite3_column_int(st.get(), 1);
        const std::string storage = st.Text(2);
        sqlite3_stmt* s = st.get();
        if (type == kInt && storage == "integer") {
            const sqlite3_int64 v = sqlite3_column_int64(s, 3);
            if (v >= INT_MIN && v <= INT_MAX) {
                (*out)[std::move(key)] = static_cast<int>(v);
                continue;
            }
        } else if (type == kFloat && storage == "real") {
            (*out)[std::move(key)] = static_cast<float>(sqlite3_column_double(s, 3));
            continue;
        } else if (type == kFloat && storage == "null") {
            (*out)[std::move(key)] = std::numeric_limits<float>::quiet_NaN();
            continue;
        } else if (type == kString && storage == "text") {
            (*out)[std::move(key)] = st.Text(3);
            continue;
        }
        static constexpr const char* kTypeNames[] = {"an int", "a float", "a string"};
        if (type < kInt || type > kString) {
            spdlog::error("Preferences file {}: key '{}' has the unknown type code {}; ignoring it",
                          path, key, type);
        } else if (type == kInt && storage == "integer") {
            spdlog::error(
                "Preferences file {}: key '{}' holds {}, which is out of range for an int; "
                "ignoring it",
                path, key, static_cast<long long>(sqlite3_column_int64(s, 3)));
        } else {
            spdlog::error(
                "Preferences file {}: key '{}' is {} but holds a stored {} value; ignoring it",
                path, key, kTypeNames[type], storage);
        }
    }
    if (rc != SQLITE_DONE) return Classify(db, rc, "reading values");
    return {OpenStatus::Ok, ""};
}

// SQLite takes an empty file for a new database, so saves cut down to nothing would be
// replaced without a word: such a file is damaged. The store writes its table as soon as it
// creates the file, so an empty one is not a store being made, unless a journal or log is
// beside it (another copy of the game starting on the same profile, or a first write that was
// cut off, which SQLite itself rolls back). A file or folder we may not change is left to the
// checks that report it.
bool EmptiedStore(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != 0 || ec) return false;
    for (const char* beside : {"-journal", "-wal"}) {
        if (fs::exists(path + beside, ec)) return false;
    }
    const std::string folder = fs::path(path).parent_path().string();
    return access(path.c_str(), R_OK | W_OK) == 0 &&
           access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

// A new store is made whole under a name of this process and then linked into place, which
// fails when the name is taken: another copy of the game starting on the same profile never
// sees an empty file that is being made (and takes it for damage), and two copies starting
// together do not both create the table. When this cannot be done (a folder we may not write,
// a file system without hard links) the file is left to be made where it is, as before.
void MakeStoreWhole(const std::string& path) {
    const std::string temp = path + ".new-" + std::to_string(getpid());
    std::error_code ec;
    fs::remove(temp, ec);
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) == SQLITE_OK;
    // The table must be on the disk before the file takes the store's name.
    made = made && Exec(db, "PRAGMA journal_mode=DELETE") == SQLITE_OK &&
           Exec(db, "PRAGMA synchronous=EXTRA") == SQLITE_OK &&
           Exec(db, CreateTableSql().c_str()) == SQLITE_OK;
    sqlite3_close_v2(db);
    if (made) (void)!link(temp.c_str(), path.c_str());  // taken already: the other copy's is used
    fs::remove(temp, ec);
    fs::remove(temp + "-journal", ec);
}

// Opens `path` and validates it; on Ok, `*db` is open and `*values` holds the stored values.
OpenResult OpenDatabase(const std::string& path, sqlite3** db,
                        std::map<std::string, Value, std::less<>>* values) {
    *db = nullptr;
    values->clear();
    std::error_code ec;
    if (fs::is_directory(path, ec)) return {OpenStatus::Failed, "it is a folder, not a file"};
    if (!fs::exists(path, ec)) MakeStoreWhole(path);
    if (EmptiedStore(path)) return {OpenStatus::Damaged, "the file is empty"};
    int rc = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK && fs::exists(path)) {
        // A file we may read but not write still gives the player their values; Save() reports.
        sqlite3_close_v2(*db);
        *db = nullptr;
        rc = sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (rc != SQLITE_OK) {
        OpenResult r = Classify(*db, rc, "opening");
        sqlite3_close_v2(*db);
        *db = nullptr;
        return r;
    }
    sqlite3_extended_result_codes(*db, 1);
    sqlite3_busy_timeout(*db, kBusyTimeoutMs);
    // SQLite silently opens a write-protected file read-only.
    const bool readOnly = sqlite3_db_readonly(*db, "main") == 1;

    OpenResult r;
    std::string mode;
    // The first statements read the file header, so a file that is not a database fails here.
    if ((rc = QueryText(*db, "PRAGMA journal_mode=DELETE", &mode)) != SQLITE_OK ||
        (rc = Exec(*db, "PRAGMA synchronous=EXTRA")) != SQLITE_OK) {
        r = Classify(*db, rc, "setting up");
    } else {
        std::string check;
        rc = QueryText(*db, "PRAGMA integrity_check", &check);
        if (rc != SQLITE_OK) {
            r = Classify(*db, rc, "integrity check");
        } else if (check != "ok") {
            r = {OpenStatus::Damaged, "integrity check: " + check};
        } else {
            r = CheckSchema(*db, readOnly);
            if (r.status == OpenStatus::Ok) r = LoadRows(*db, path, values);
        }
    }
    if (r.status != OpenStatus::Ok) {
        sqlite3_close_v2(*db);
        *db = nullptr;
        values->clear();
    }
    return r;
}

std::string UtcStamp() {
    const std::time_t t = std::chrono::system_clock::to_time_t(Clock::UtcNow());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
    return buf;
}

// Renames the damaged file (and any journal next to it, which belongs to it) to a name not yet
// taken. Returns the new name, or "" when the rename failed.
std::string MoveAside(const std::string& path) {
    const std::string base = path + ".damaged-" + UtcStamp();
    std::string target = base;
    for (int n = 2; fs::exists(target) && n < 1000; ++n) target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        spdlog::error("Could not move damaged preferences file {} aside to {}: {}", path, target,
                      ec.message());
        return "";
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        if (fs::exists(path + suffix)) fs::rename(path + suffix, target + suffix, ignored);
    }
    return target;
}

// Opens the store file, replacing it by a fresh one when it is damaged. Returns false when no
// usable database could be opened.
bool OpenOrReplace(Store& s) {
    OpenResult r = OpenDatabase(s.path, &s.db, &s.values);
    if (r.status == OpenStatus::Damaged) {
        spdlog::error("Preferences file {} is damaged ({})", s.path, r.reason);
        const std::string aside = MoveAside(s.path);
        if (aside.empty()) return false;
        spdlog::error("Moved damaged preferences file {} to {}; starting with a fresh store",
                      s.path, aside);
        r = OpenDatabase(s.path, &s.db, &s.values);
    }
    if (r.status != OpenStatus::Ok) {
        spdlog::error("Could not open preferences file {} ({}){}", s.path, r.reason, s.fallback);
        return false;
    }
    return true;
}

void MarkDirty(std::string_view key) {
    auto& d = S().dirty;
    if (d.find(key) == d.end()) d.emplace(key);
}

// Writes the changed keys in one transaction. On failure rolls back, sets `error` and returns
// the SQLite code; the dirty set is left for the next attempt.
int WriteChanges(Store& s, std::string* error) {
    int rc = Exec(s.db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        *error = ErrorText(s.db, rc);
        return rc;
    }
    if (s.clearAll) rc = Exec(s.db, "DELETE FROM prefs");
    Statement upsert(s.db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?1, ?2, ?3)");
    Statement erase(s.db, "DELETE FROM prefs WHERE key = ?1");
    if (rc == SQLITE_OK) rc = upsert.PrepareResult();
    if (rc == SQLITE_OK) rc = erase.PrepareResult();
    for (auto it = s.dirty.begin(); rc == SQLITE_OK && it != s.dirty.end(); ++it) {
        const std::string& key = *it;
        const auto found = s.values.find(key);
        sqlite3_stmt* st = found == s.values.end() ? erase.get() : upsert.get();
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (found != s.values.end()) {
            const Value& v = found->second;
            sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
            if (const int* i = std::get_if<int>(&v)) {
                sqlite3_bind_int(st, 3, *i);
            } else if (const float* f = std::get_if<float>(&v)) {
                if (std::isnan(*f)) {
                    sqlite3_bind_null(st, 3);
                } else {
                    sqlite3_bind_double(st, 3, *f);
                }
            } else {
                const std::string& text = std::get<std::string>(v);
                sqlite3_bind_text(st, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            }
        }
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = Exec(s.db, "COMMIT");
    if (rc != SQLITE_OK) {
        *error = ErrorText(s.db, rc);
        if (!sqlite3_get_autocommit(s.db)) Exec(s.db, "ROLLBACK");
    }
    return rc;
}

}  // namespace

bool Prefs::Open(const std::string& profileDir, bool orMemoryOnly) {
    Close();
    Store& s = S();
    s.fallback = orMemoryOnly ? "; keeping preferences in memory only" : "";
    if (profileDir.empty()) {
        spdlog::error("No profile folder for preferences{}", s.fallback);
        return false;
    }
    std::error_code ec;
    fs::create_directories(profileDir, ec);
    if (ec || !fs::is_directory(profileDir)) {
        spdlog::error("Could not create profile folder {}: {}{}", profileDir,
                      ec ? ec.message() : "not a folder", s.fallback);
        return false;
    }
    s.path = (fs::path(profileDir) / kFileName).string();
    if (!OpenOrReplace(s)) {
        s.path.clear();
        return false;
    }
    s.profileDir = profileDir;
    s.readOnly = sqlite3_db_readonly(s.db, "main") == 1;
    // Whoever opened the store strictly refuses it when it is read-only, and says so.
    const char* unsaved = orMemoryOnly ? "; changes will not be saved" : "";
    if (s.readOnly) {
        spdlog::error("Preferences file {} is read-only{}", s.path, unsaved);
    } else if (access(profileDir.c_str(), W_OK | X_OK) != 0) {
        // SQLite writes its journal beside the file: without that, no save can commit.
        spdlog::error("Preferences folder {} is not writable{}", profileDir, unsaved);
        s.readOnly = true;
    }
    spdlog::debug("Preferences opened from {} ({} keys)", s.path, s.values.size());
    return true;
}

bool Prefs::Writable() {
    return S().db && !S().readOnly;
}

bool Prefs::Close() {
    Store& s = S();
    bool saved = true;
    if (s.db) {
        s.closing = true;
        // A read-only store was declared so when it opened: nothing was expected of it.
        saved = Save() || s.readOnly;
        sqlite3_close_v2(s.db);
    }
    s = Store{};
    return saved;
}

void Prefs::CloseDiscardingUnsaved() {
    Store& s = S();
    if (s.db) sqlite3_close_v2(s.db);
    s = Store{};
}

const std::string& Prefs::ProfileDir() {
    return S().profileDir;
}

namespace {

// The value of `key` if it is held as a T. One held as another type is reported (once per key:
// getters run every frame) and reads as absent, as a general-purpose store's getters do.
template <class T>
const T* Held(std::string_view key, const char* wanted) {
    Store& s = S();
    const auto it = s.values.find(key);
    if (it == s.values.end()) return nullptr;
    if (const T* v = std::get_if<T>(&it->second)) return v;
    if (s.typeReported.emplace(key).second) {
        static constexpr const char* kNames[] = {"an integer", "a float", "a string"};
        spdlog::error("Preference '{}' holds {}, not {}; the default is used", key,
                      kNames[it->second.index()], wanted);
    }
    return nullptr;
}

}  // namespace

int Prefs::GetInt(std::string_view key, int defaultValue) {
    const int* v = Held<int>(key, "an integer");
    return v ? *v : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    const float* v = Held<float>(key, "a float");
    return v ? *v : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    const std::string* v = Held<std::string>(key, "a string");
    return v ? *v : std::string(defaultValue);
}

void Prefs::SetInt(std::string_view key, int value) {
    S().values.insert_or_assign(std::string(key), Value{value});
    MarkDirty(key);
}

void Prefs::SetFloat(std::string_view key, float value) {
    S().values.insert_or_assign(std::string(key), Value{value});
    MarkDirty(key);
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    S().values.insert_or_assign(std::string(key), Value{std::string(value)});
    MarkDirty(key);
}

bool Prefs::HasKey(std::string_view key) {
    return S().values.find(key) != S().values.end();
}

void Prefs::DeleteKey(std::string_view key) {
    const auto it = S().values.find(key);
    if (it == S().values.end()) return;
    S().values.erase(it);
    MarkDirty(key);
}

void Prefs::DeleteAll() {
    Store& s = S();
    s.values.clear();
    s.dirty.clear();
    s.clearAll = true;
}

bool Prefs::Save() {
    Store& s = S();
    if (!s.db) return false;  // memory-only; Open() already said why
    if (s.dirty.empty() && !s.clearAll) return true;
    if (s.readOnly) return false;  // Open() already said so
    std::string error;
    int rc = WriteChanges(s, &error);
    if (rc != SQLITE_OK && IsDamage(rc)) {
        // The file went bad under us. Memory holds every value, so a fresh file loses nothing.
        spdlog::error("Preferences file {} is damaged ({})", s.path, error);
        sqlite3_close_v2(s.db);
        s.db = nullptr;
        const std::string aside = MoveAside(s.path);
        std::map<std::string, Value, std::less<>> unused;
        if (!aside.empty() && OpenDatabase(s.path, &s.db, &unused).status == OpenStatus::Ok) {
            spdlog::error("Moved damaged preferences file {} to {}; writing every value afresh",
                          s.path, aside);
            s.clearAll = false;
            s.dirty.clear();
            for (const auto& [key, value] : s.values) s.dirty.insert(key);
            rc = WriteChanges(s, &error);
        } else {
            spdlog::error(
                "Could not replace damaged preferences file {}; keeping preferences in "
                "memory only",
                s.path);
            s.profileDir.clear();
            return false;
        }
    }
    if (rc != SQLITE_OK) {
        spdlog::error("Could not save preferences to {}: {}; {}", s.path, error,
                      s.closing ? "the changes since the last save are lost"
                                : "will retry at the next save");
        return false;
    }
    s.dirty.clear();
    s.clearAll = false;
    return true;
}

std::string DefaultProfileDir() {
    // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return (fs::path(xdg) / "crowdkeep").string();
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] == '\0') return "";
    return (fs::path(home) / ".local" / "share" / "crowdkeep").string();
}

}  // namespace engine
