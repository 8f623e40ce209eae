/*
 * Keeps typed key/value preferences in one SQLite table, with one connection per store. Open()
 * goes through Connect(), where Validate() reads the file before Configure() writes to it; a
 * damaged file is renamed and a fresh one tried. A ready connection passes to a Preferences
 * object, which compiles its statements once and reuses them for its key operations. Those
 * statements and the connection are shared without SQLite's own mutex, so two threads must not use
 * one store at the same time.
 */
#include "platform/prefs/Preferences.h"

#include <sqlite3.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/debug/Log.h"

namespace platform {
namespace {

constexpr const char* MEMORY_PATH = ":memory:";
constexpr int BUSY_TIMEOUT_MS = 2000;
// Must agree with EXPECTED in Validate(): with a column changed here alone, a file created by this
// statement would be judged damaged at its next opening. The value column has no declared type, so
// SQLite stores what is bound unconverted; a numeric type would turn 3.0 into an integer, which
// GetFloat() rejects.
constexpr const char* CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
    "CHECK (type IN ('int','float','string')), value NOT NULL)";
// Suffixes SQLite adds to the database path for its side files; they belong to the main file and
// have to travel with it.
constexpr const char* COMPANIONS[] = {"-wal", "-shm", "-journal"};

// Damaged lets Open() move the file aside and start again. Failed leaves it in place, since a
// locked or unreachable file may still hold good data.
enum class Verdict { Ready, Damaged, Failed };
struct Check {
    Verdict verdict;
    std::string reason;
};

bool IsDamage(int rc) {
    // The low byte of an extended result code is its primary code: SQLITE_CORRUPT_INDEX, 779,
    // gives 11, which is SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Call this before anything else touches db, because sqlite3_errmsg describes the latest call. The
// text is copied, so the result stays valid after the connection is closed.
Check Problem(sqlite3* db, int rc) {
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // The OS error only means something for failures that came from the OS.
    int primary = rc & 0xff;
    if (db && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_PERM) && sqlite3_system_errno(db) != 0)
        reason += std::string(" (") + std::strerror(sqlite3_system_errno(db)) + ")";
    return {IsDamage(rc) ? Verdict::Damaged : Verdict::Failed, reason};
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char above 127 can be; hence the
    // cast to unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // The text has to be fetched before its byte count, as fetching may convert the value and
    // change its length. Using that count keeps embedded NUL characters.
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs one statement of setup SQL, keeping the rows it returns (each column as text).
int Run(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>* rows = nullptr) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    // A failed prepare leaves statement null, so there is nothing to finalize.
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!rows) continue;
        std::vector<std::string>& row = rows->emplace_back();
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // NULL and '' differ in the table shape check.
            row.push_back(sqlite3_column_type(statement, i) == SQLITE_NULL ? "<null>" : ColumnText(statement, i));
        }
    }
    sqlite3_finalize(statement);
    // SQLITE_DONE becomes SQLITE_OK so that callers have one success value to test. After a failed
    // step, sqlite3_finalize reports the same error again, so the connection's message still fits
    // rc.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Only reads, so that a file found unusable is moved aside with its bytes as they were.
Check Validate(sqlite3* db) {
    std::vector<std::vector<std::string>> rows;
    // A sound database answers with the single row "ok", and so does a new empty file. A file that
    // is not SQLite at all fails here with SQLITE_NOTADB, which Problem() turns into Damaged.
    if (int rc = Run(db, "PRAGMA quick_check", &rows); rc != SQLITE_OK) return Problem(db, rc);
    if (rows.empty() || rows[0].empty() || rows[0][0] != "ok")
        return {Verdict::Damaged, "integrity check failed" + (rows.empty() || rows[0].empty() ? "" : ": " + rows[0][0])};

    rows.clear();
    // SQLite ignores case in table names, so a table called "Prefs" would satisfy CREATE TABLE IF
    // NOT EXISTS and needs its shape checked too.
    if (int rc = Run(db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE", &rows); rc != SQLITE_OK)
        return Problem(db, rc);
    if (rows.empty()) return {Verdict::Ready, {}};  // a database without our table yet
    if (rows[0][0] != "table") return {Verdict::Damaged, "'prefs' is a " + rows[0][0] + ", not a table"};

    rows.clear();
    if (int rc = Run(db, "PRAGMA table_info(prefs)", &rows); rc != SQLITE_OK) return Problem(db, rc);
    // name, declared type, not null, default, primary key position
    static const std::vector<std::vector<std::string>> EXPECTED = {
        {"key", "text", "1", "<null>", "1"},
        {"type", "text", "1", "<null>", "0"},
        {"value", "", "1", "<null>", "0"},
    };
    // The row counts are compared first, which keeps EXPECTED[i] in range in the loop below.
    bool same = rows.size() == EXPECTED.size();
    for (size_t i = 0; same && i < rows.size(); ++i) {
        const std::vector<std::string>& row = rows[i];  // cid, name, type, notnull, dflt_value, pk
        same = row.size() == 6 && Lower(row[1]) == EXPECTED[i][0] && Lower(row[2]) == EXPECTED[i][1] &&
            row[3] == EXPECTED[i][2] && row[4] == EXPECTED[i][3] && row[5] == EXPECTED[i][4];
    }
    if (!same) return {Verdict::Damaged, "its prefs table has other columns"};
    return {Verdict::Ready, {}};
}

Check Configure(sqlite3* db, const std::string& path, bool inMemory) {
    if (!inMemory) {
        std::vector<std::vector<std::string>> rows;
        // SQLite returns the mode now in force even when it could not switch, so SQLITE_OK alone
        // does not prove WAL. In-memory databases cannot use WAL and would warn each time, hence
        // the inMemory test.
        if (int rc = Run(db, "PRAGMA journal_mode=WAL", &rows); rc != SQLITE_OK) return Problem(db, rc);
        std::string mode = rows.empty() || rows[0].empty() ? "unknown" : Lower(rows[0][0]);
        if (mode != "wal")
            Debug::LogWarning("Preferences file '" + path + "' could not use WAL journaling (it uses '" + mode +
                "'); writes stay safe but are slower.");
    }
    // Under WAL, NORMAL syncs at checkpoints rather than at each commit. Commits survive a killed
    // process, but a power cut can lose the latest ones.
    if (int rc = Run(db, "PRAGMA synchronous=NORMAL"); rc != SQLITE_OK) return Problem(db, rc);
    if (int rc = Run(db, CREATE_TABLE); rc != SQLITE_OK) return Problem(db, rc);
    return {Verdict::Ready, {}};
}

// Whatever the verdict, the handle is left in *out for the caller to own or close; sqlite3_open_v2
// usually supplies one even when opening fails.
Check Connect(const std::string& path, bool inMemory, sqlite3** out) {
    // This SQLite reads names starting with "file:" as URIs, whose options change how the file is
    // opened; a relative path of that spelling is meant as a plain file name.
    std::string name = (!inMemory && path.rfind("file:", 0) == 0) ? "./" + path : path;
    int rc = sqlite3_open_v2(name.c_str(), out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3* db = *out;
    // No handle at all means SQLite could not allocate one, so there is no connection to ask for a
    // message.
    if (!db) return {Verdict::Failed, sqlite3_errstr(SQLITE_NOMEM)};
    if (rc != SQLITE_OK) return Problem(db, rc);
    // Set before Validate() so that its first read already waits up to 2000 ms for another
    // connection's lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // Until the file is known to be ours, closing must not fold a WAL into it or delete the WAL.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLITE_OPEN_READWRITE falls back to read-only access when the system refuses writing, so a
    // successful open does not show that the store can be written.
    if (sqlite3_db_readonly(db, "main") == 1) return {Verdict::Failed, "the file is read-only"};
    Check check = Validate(db);
    if (check.verdict != Verdict::Ready) return check;
    check = Configure(db, path, inMemory);
    // The file is accepted, so closing may again fold the WAL into it as usual.
    if (check.verdict == Verdict::Ready) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return check;
}

// Renames the file (and its companions) to path.corrupt-<unix seconds>; false with *why when it cannot.
bool MoveAside(const std::string& path, std::string* target, std::string* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. The side
    // files are tested too: if only path.corrupt-1000-wal exists, 1000 is skipped and 1001 is
    // tried.
    auto taken = [&](const std::string& base) {
        if (fs::exists(fs::symlink_status(base, ec))) return true;
        for (const char* companion : COMPANIONS)
            if (fs::exists(fs::symlink_status(base + companion, ec))) return true;
        return false;
    };
    // Two failures within a second must not overwrite the first one's file.
    long long stamp = static_cast<long long>(std::time(nullptr));
    while (taken(path + ".corrupt-" + std::to_string(stamp))) ++stamp;
    *target = path + ".corrupt-" + std::to_string(stamp);

    // The main file goes first, so a refusal here leaves the whole set where it was. *target is
    // already filled in for the caller's message.
    fs::rename(path, *target, ec);
    if (ec) {
        *why = ec.message();
        return false;
    }
    // The suffix goes after the new name, as in target + "-wal", which is where SQLite looks for
    // it; commits still in the WAL stay readable with the moved file. A failure here only warns,
    // since the main file has already gone.
    for (const char* companion : COMPANIONS) {
        std::string from = path + companion;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, *target + companion, ec);
        if (ec) Debug::LogWarning("Could not move '" + from + "' to '" + *target + companion + "': " + ec.message());
    }
    return true;
}

// Leaves a cached statement ready for its next use however the call ends.
struct StatementScope {
    sqlite3_stmt* statement;
    ~StatementScope() {
        // A statement stopped on a row keeps its read transaction open, which can hold back
        // checkpoints; the reset ends it.
        sqlite3_reset(statement);
        // Resetting keeps the bindings, and those point into the caller's strings, which may be
        // gone by the next use.
        sqlite3_clear_bindings(statement);
    }
};

// SQLITE_STATIC means SQLite does not copy the bytes, so key must outlive the step. The callers
// step before they return, which satisfies this.
int BindKey(sqlite3_stmt* statement, const std::string& key) {
    return sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

}  // namespace

std::unique_ptr<Preferences> Preferences::Open(const std::string& path, std::string* error) {
    auto fail = [&](const std::string& message) {
        // A caller that takes the message reports it itself.
        if (error)
            *error = message;
        else
            Debug::LogError(message);
        return std::unique_ptr<Preferences>();
    };
    bool movedAside = false;
    // Runs at most twice: only a Damaged verdict with movedAside still false reaches the end of
    // the body.
    while (true) {
        sqlite3* db = nullptr;
        Check check = Connect(path, false, &db);
        if (check.verdict == Verdict::Ready) {
            // prefs owns db from here, so a failure in PrepareStatements() closes it through the
            // destructor.
            std::unique_ptr<Preferences> prefs(new Preferences(db, path));
            std::string reason;
            if (!prefs->PrepareStatements(&reason)) return fail("Cannot open the preferences store at '" + path + "': " + reason);
            return prefs;
        }
        // The connection must be closed before MoveAside(), as an open file may refuse renaming on
        // Windows. A null db is accepted.
        sqlite3_close_v2(db);
        if (check.verdict == Verdict::Failed || movedAside)
            return fail("Cannot open the preferences store at '" + path + "': " + check.reason);

        std::string target;
        std::string why;
        if (!MoveAside(path, &target, &why))
            return fail("Preferences file '" + path + "' is not a usable preferences database (" + check.reason +
                ") and could not be moved to '" + target + "': " + why);
        Debug::LogWarning("Preferences file '" + path + "' is not a usable preferences database (" + check.reason +
            "); moved it to '" + target + "' and starting from defaults.");
        movedAside = true;
    }
}

std::unique_ptr<Preferences> Preferences::OpenInMemory() {
    sqlite3* db = nullptr;
    Check check = Connect(MEMORY_PATH, true, &db);
    if (check.verdict == Verdict::Ready) {
        std::unique_ptr<Preferences> prefs(new Preferences(db, MEMORY_PATH));
        // Writes its message into check.reason, so the throw below reports a failure from either
        // stage.
        if (prefs->PrepareStatements(&check.reason)) return prefs;
    } else {
        sqlite3_close_v2(db);
    }
    // Only running out of memory gets here.
    throw std::runtime_error("Cannot create an in-memory preferences store: " + check.reason);
}

Preferences::Preferences(sqlite3* db, std::string path) : _db(db), _path(std::move(path)) {}

Preferences::~Preferences() {
    // Finalizing null does nothing, so a store whose PrepareStatements() stopped halfway can be
    // destroyed as well. Statements go before the connection, because sqlite3_close_v2 keeps it
    // alive while any remain.
    for (sqlite3_stmt* statement : {_select, _exists, _upsert, _delete, _deleteAll, _keys}) sqlite3_finalize(statement);
    sqlite3_close_v2(_db);
}

bool Preferences::PrepareStatements(std::string* error) {
    // Preparing resolves table names, so the prefs table must already exist; Configure() sees to
    // that. The upsert replaces type along with value, so SetString() on a key that held an int
    // turns it into a string key.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_select, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&_exists, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&_upsert,
            "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
        {&_delete, "DELETE FROM prefs WHERE key = ?1"},
        {&_deleteAll, "DELETE FROM prefs"},
        {&_keys, "SELECT key FROM prefs ORDER BY key"},
    };
    for (const auto& [statement, sql] : statements) {
        if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            *error = sqlite3_errmsg(_db);
            return false;
        }
    }
    return true;
}

void Preferences::LogReadError(const std::string& what) const {
    // Limits a failing store to one read message, however many keys are looked up. Write errors
    // are not limited this way.
    if (_readErrorLogged) return;
    _readErrorLogged = true;
    Debug::LogError("Could not read " + what + " from '" + _path + "': " + sqlite3_errmsg(_db) +
        "; using defaults (further read errors on this store are not logged).");
}

// Finds the row for key and passes it to read if the stored type matches. The callback runs before
// the statement is reset, so its columns are valid there, but it must not call another getter on
// this store, which would reuse _select. It returns false to reject the value, and the caller's
// default then stands.
template <class Read>
bool Preferences::Lookup(const std::string& key, std::string_view type, Read&& read) const {
    StatementScope scope{_select};
    int rc = BindKey(_select, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_select);
    // An absent key is a normal outcome and is not logged.
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) {
        LogReadError("preference '" + key + "'");
        return false;
    }
    // After SetInt("n", 1), GetFloat("n", 2.0f) ends here and returns 2.0.
    if (ColumnText(_select, 0) != type) return false;
    return read(_select);
}

// Binds key, type and value, then steps once; outside an explicit transaction that step also
// commits. Each stage runs only if the one before succeeded, so rc and the logged message belong
// to the first failure.
template <class Bind>
bool Preferences::Write(const std::string& key, std::string_view type, Bind&& bindValue) {
    StatementScope scope{_upsert};
    int rc = BindKey(_upsert, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_text(_upsert, 2, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = bindValue(_upsert);
    if (rc == SQLITE_OK) rc = sqlite3_step(_upsert);
    if (rc == SQLITE_DONE) return true;
    Debug::LogError("Could not save preference '" + key + "' to '" + _path + "': " + sqlite3_errmsg(_db));
    return false;
}

// Ignores the stored type, so this can be true for a key whose value a getter of another type
// answers with its default.
bool Preferences::HasKey(const std::string& key) const {
    StatementScope scope{_exists};
    int rc = BindKey(_exists, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_exists);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) LogReadError("preference '" + key + "'");
    return false;
}

void Preferences::DeleteKey(const std::string& key) {
    StatementScope scope{_delete};
    int rc = BindKey(_delete, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(_delete);
    // Deleting a key that does not exist also ends in SQLITE_DONE, so it counts as success.
    if (rc != SQLITE_DONE)
        Debug::LogError("Could not delete preference '" + key + "' from '" + _path + "': " + sqlite3_errmsg(_db));
}

void Preferences::DeleteAll() {
    StatementScope scope{_deleteAll};
    if (sqlite3_step(_deleteAll) != SQLITE_DONE)
        Debug::LogError("Could not delete the preferences in '" + _path + "': " + sqlite3_errmsg(_db));
}

void Preferences::Save() {
    // Each write already committed on its own; this folds the WAL into the main file and syncs it.
    std::vector<std::vector<std::string>> rows;
    // The first column of the result is 1 when another connection blocked the checkpoint, even
    // though rc is SQLITE_OK. Without WAL the row is 0, -1, -1, so for an in-memory store this
    // does nothing and logs nothing.
    int rc = Run(_db, "PRAGMA wal_checkpoint(FULL)", &rows);
    if (rc != SQLITE_OK)
        Debug::LogError("Could not write the preferences into '" + _path + "': " + sqlite3_errmsg(_db));
    else if (!rows.empty() && !rows[0].empty() && rows[0][0] != "0")
        Debug::LogWarning(
            "Could not fold all preferences into '" + _path + "' while it is busy; they stay safe in its WAL file.");
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
    int result = defaultValue;
    Lookup(key, "int", [&](sqlite3_stmt* statement) {
        // The table's CHECK covers the type column only, so a row labelled "int" could still hold
        // text written by another program.
        if (sqlite3_column_type(statement, 1) != SQLITE_INTEGER) return false;
        sqlite3_int64 value = sqlite3_column_int64(statement, 1);
        // A stored 3000000000 exceeds a 32-bit INT_MAX of 2147483647 and yields the default
        // instead of a wrapped number.
        if (value < INT_MIN || value > INT_MAX) return false;
        result = static_cast<int>(value);
        return true;
    });
    return result;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    float result = defaultValue;
    Lookup(key, "float", [&](sqlite3_stmt* statement) {
        if (sqlite3_column_type(statement, 1) != SQLITE_FLOAT) return false;
        double value = sqlite3_column_double(statement, 1);
        // Converting a finite double beyond float's range is undefined.
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return false;
        // SetFloat() widened the value to double, which is exact, so narrowing returns the same
        // float. Infinities pass the range test above and are kept.
        result = static_cast<float>(value);
        return true;
    });
    return result;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    std::string result = defaultValue;
    Lookup(key, "string", [&](sqlite3_stmt* statement) {
        if (sqlite3_column_type(statement, 1) != SQLITE_TEXT) return false;
        result = ColumnText(statement, 1);
        return true;
    });
    return result;
}

bool Preferences::SetInt(const std::string& key, int value) {
    return Write(key, "int", [&](sqlite3_stmt* statement) { return sqlite3_bind_int64(statement, 3, value); });
}

bool Preferences::SetFloat(const std::string& key, float value) {
    // SQLite turns NaN into NULL, which the table refuses; say what is actually wrong.
    if (std::isnan(value)) {
        Debug::LogError("Could not save preference '" + key + "' to '" + _path + "': NaN cannot be stored.");
        return false;
    }
    return Write(
        key, "float", [&](sqlite3_stmt* statement) { return sqlite3_bind_double(statement, 3, static_cast<double>(value)); });
}

bool Preferences::SetString(const std::string& key, const std::string& value) {
    // An empty string is stored as '' and not NULL, which the table would refuse, because data()
    // is never null. The bytes are not copied, but Write() steps before value can go away.
    return Write(key, "string", [&](sqlite3_stmt* statement) {
        return sqlite3_bind_text64(statement, 3, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    });
}

// Ordering follows SQLite's default byte comparison, so "B" comes before "a". A read error midway
// logs and returns the keys gathered so far.
std::vector<std::string> Preferences::Keys() const {
    std::vector<std::string> keys;
    StatementScope scope{_keys};
    int rc;
    while ((rc = sqlite3_step(_keys)) == SQLITE_ROW) keys.push_back(ColumnText(_keys, 0));
    if (rc != SQLITE_DONE) LogReadError("the list of preferences");
    return keys;
}

const std::string& Preferences::path() const { return _path; }

}  // namespace platform
