/*
 * Keeps records waiting in a SQLite table until a caller removes them. Open checks the file first,
 * moves a damaged one aside and tries once more with an empty one, so damage does not stop new
 * records from being kept. Add appends and trims the table to MAX_RECORDS, while Oldest and Remove
 * let a caller walk the records in id order and delete them one by one. The object owns its
 * connection and closes it when destroyed.
 */
#include "kit/QXOutbox.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <vector>

#include "platform/debug/Log.h"

namespace Tavrin::Mosskit {
using platform::Debug;
namespace {

constexpr const char* LOG_PREFIX = "[Mosskit - Outbox] ";
// AUTOINCREMENT never hands out an id again, even after its row is deleted, so id order stays
// insertion order. The columns must agree with the list in Check, or existing files would be taken
// for damaged and moved aside.
constexpr const char* CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, created INTEGER NOT NULL, "
    "path TEXT NOT NULL, body TEXT NOT NULL)";
// SQLite keeps these files beside a database. They must move with it, or a new database of the
// same name could meet the old one's log.
constexpr const char* COMPANIONS[] = {"-wal", "-shm", "-journal"};

// A prepared statement that finalizes itself.
struct Statement {
    sqlite3_stmt* s = nullptr;
    // A failed prepare leaves `s` null, which operator bool reports; finalizing null does nothing.
    // Do not copy a Statement, since both copies would finalize the same handle.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

bool IsDamage(int rc) {
    // Extended result codes carry the primary code in the low byte: 267 is a special case of
    // SQLITE_CORRUPT, and 267 & 0xff gives 11, its plain value.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// "" when the file holds a usable outbox (or nothing yet); else why not. `damaged` tells a file
// that is not ours from one that cannot be opened at all.
std::string Check(sqlite3* db, bool& damaged) {
    damaged = false;
    Statement quick(db, "PRAGMA quick_check");
    if (!quick) {
        damaged = IsDamage(sqlite3_errcode(db));
        return sqlite3_errmsg(db);
    }
    int rc = sqlite3_step(quick.s);
    if (rc != SQLITE_ROW) {
        damaged = IsDamage(rc);
        return sqlite3_errmsg(db);
    }
    const unsigned char* verdict = sqlite3_column_text(quick.s, 0);
    // A sound database answers with the single row "ok"; otherwise the rows describe the problems.
    if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
        damaged = true;
        return "integrity check failed";
    }
    Statement columns(db, "SELECT name FROM pragma_table_info('outbox') ORDER BY cid");
    if (!columns) {
        damaged = IsDamage(sqlite3_errcode(db));
        return sqlite3_errmsg(db);
    }
    std::vector<std::string> names;
    while (sqlite3_step(columns.s) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(columns.s, 0)));
    // No names means the table does not exist yet, as in a new file, and Configure will create it.
    if (!names.empty() && names != std::vector<std::string>{"id", "created", "path", "body"}) {
        damaged = true;
        return "its outbox table has other columns";
    }
    return "";
}

std::string Configure(sqlite3* db, bool inMemory) {
    // Stops at the first statement that fails. A memory database cannot use WAL, so its first
    // entry merely repeats the synchronous setting.
    for (const char* sql :
        {inMemory ? "PRAGMA synchronous=NORMAL" : "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", CREATE_TABLE})
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    return "";
}

bool MoveAside(const std::string& file, std::string& target, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    long long stamp = static_cast<long long>(std::time(nullptr));
    while (fs::exists(fs::symlink_status(file + ".corrupt-" + std::to_string(stamp), ec))) ++stamp;
    target = file + ".corrupt-" + std::to_string(stamp);
    fs::rename(file, target, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    for (const char* companion : COMPANIONS)
        if (fs::exists(fs::symlink_status(file + companion, ec))) fs::rename(file + companion, target + companion, ec);
    return true;
}

}  // namespace

std::unique_ptr<QXOutbox> QXOutbox::Open(const std::string& file, std::string* error) {
    bool movedAside = false;
    for (;;) {
        sqlite3* db = nullptr;
        // "file:" names would be read as URIs with options; a plain file is meant.
        std::string name = file.rfind("file:", 0) == 0 ? "./" + file : file;
        // NOMUTEX leaves out SQLite's own locking of the connection, so two threads must not use
        // one outbox at the same time.
        int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        std::string why;
        bool damaged = false;
        if (rc != SQLITE_OK) {
            // A null handle means SQLite could not even allocate the connection, so the text has
            // to come from the code alone.
            why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            damaged = IsDamage(rc);
        } else {
            // Waits up to two seconds for a lock held by another connection before reporting busy.
            sqlite3_busy_timeout(db, 2000);
            why = Check(db, damaged);
            // A failure in Configure leaves `damaged` false, so the file stays where it is and
            // Open reports the error.
            if (why.empty()) why = Configure(db, false);
        }
        if (why.empty()) return std::unique_ptr<QXOutbox>(new QXOutbox(db, file));
        // A failed open can still return a handle to release, and the file must be closed before
        // MoveAside renames it.
        sqlite3_close_v2(db);
        // movedAside limits the loop to two rounds: damage found again in the fresh file is
        // returned as an error.
        if (!damaged || movedAside) {
            if (error) *error = "cannot open the outbox '" + file + "': " + why;
            return nullptr;
        }
        std::string target, moveWhy;
        if (!MoveAside(file, target, moveWhy)) {
            if (error)
                *error = "the outbox '" + file + "' is not readable (" + why + ") and could not be moved aside: " + moveWhy;
            return nullptr;
        }
        Debug::LogWarning(std::string(LOG_PREFIX) + "'" + file + "' is not a readable outbox (" + why + "); moved it to '" +
            target + "' and starting an empty one.");
        movedAside = true;
    }
}

std::unique_ptr<QXOutbox> QXOutbox::OpenInMemory() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK || !Configure(db, true).empty()) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    return std::unique_ptr<QXOutbox>(new QXOutbox(db, ":memory:"));
}

QXOutbox::~QXOutbox() { sqlite3_close_v2(_db); }

bool QXOutbox::Add(const std::string& path, const std::string& body, int64_t created) {
    Statement insert(_db, "INSERT INTO outbox (created, path, body) VALUES (?1, ?2, ?3)");
    // The && chain stops at the first failure. Lengths are passed explicitly, and SQLITE_TRANSIENT
    // makes SQLite take its own copy of the text.
    bool ok = insert && sqlite3_bind_int64(insert.s, 1, created) == SQLITE_OK &&
        sqlite3_bind_text64(insert.s, 2, path.data(), path.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK &&
        sqlite3_bind_text64(insert.s, 3, body.data(), body.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK &&
        sqlite3_step(insert.s) == SQLITE_DONE;
    if (!ok) {
        Debug::LogError(
            std::string(LOG_PREFIX) + "cannot keep a record for " + path + " in '" + _file + "': " + sqlite3_errmsg(_db));
        return false;
    }
    // The new record is already stored, so a failed trim does not change the result; the next Add
    // computes the excess again. With a limit of 100 and 103 rows, the three lowest ids go.
    int64_t count = Count();
    if (count > MAX_RECORDS) {
        Statement trim(_db, "DELETE FROM outbox WHERE id IN (SELECT id FROM outbox ORDER BY id LIMIT ?1)");
        if (trim && sqlite3_bind_int64(trim.s, 1, count - MAX_RECORDS) == SQLITE_OK && sqlite3_step(trim.s) == SQLITE_DONE)
            Debug::LogWarning(std::string(LOG_PREFIX) + "more than " + std::to_string(MAX_RECORDS) +
                " records waiting; the oldest " + std::to_string(count - MAX_RECORDS) + " dropped");
    }
    return true;
}

// The bound is exclusive: with ids 3, 5 and 8, passing 3 returns 5, and passing 0 starts at the
// front. An empty result means either no later record or a failed query.
std::optional<QXOutbox::Record> QXOutbox::Oldest(int64_t afterId) const {
    Statement select(_db, "SELECT id, created, path, body FROM outbox WHERE id > ?1 ORDER BY id LIMIT 1");
    if (!select || sqlite3_bind_int64(select.s, 1, afterId) != SQLITE_OK) return std::nullopt;
    if (sqlite3_step(select.s) != SQLITE_ROW) return std::nullopt;
    Record r;
    r.id = sqlite3_column_int64(select.s, 0);
    r.created = sqlite3_column_int64(select.s, 1);
    // Copies the text while the statement is alive, because SQLite's pointer ends with it. The
    // byte count keeps embedded zero characters.
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(select.s, column);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(select.s, column)))
                 : std::string();
    };
    r.path = text(2);
    r.body = text(3);
    return r;
}

bool QXOutbox::Remove(int64_t id) {
    Statement remove(_db, "DELETE FROM outbox WHERE id = ?1");
    // Deleting an id that is not there also ends in SQLITE_DONE, so true does not prove that a row
    // existed.
    return remove && sqlite3_bind_int64(remove.s, 1, id) == SQLITE_OK && sqlite3_step(remove.s) == SQLITE_DONE;
}

int64_t QXOutbox::Count() const {
    Statement count(_db, "SELECT COUNT(*) FROM outbox");
    // A failed query counts as 0, which makes Add skip its trim.
    if (!count || sqlite3_step(count.s) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(count.s, 0);
}

}  // namespace Tavrin::Mosskit
