#pragma once
// Key/value preferences kept in one SQLite file (WAL), one row per key:
//   prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)
// Each write is its own transaction, so a write that returned survives the process being killed.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Preferences {
public:
    // Opens or creates the store at `path`. A file there that is not a usable preferences database
    // (not SQLite, damaged, or a prefs table of another shape) is renamed to
    // path + ".corrupt-<unix seconds>" (its -wal/-shm companions moved alongside, same suffix), a
    // warning naming both paths goes to the log, and a fresh store is created.
    // Returns nullptr only when no store can be made there at all (folder missing or not writable,
    // file locked or read-only), with a sentence naming the path and the reason in *error (or in
    // the log when error is null).
    static std::unique_ptr<Preferences> Open(const std::string& path, std::string* error = nullptr);
    // A private in-memory store (tests, tools, and before the program opens the real one).
    static std::unique_ptr<Preferences> OpenInMemory();
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Checkpoints the WAL into the main file and syncs it.
    void Save();

    // Absent keys, and keys stored with another type, give the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // False (and an error in the log naming key and file) when the write failed.
    bool SetInt(const std::string& key, int value);
    bool SetFloat(const std::string& key, float value);
    bool SetString(const std::string& key, const std::string& value);

    // Sorted, for debug dumps and tests.
    std::vector<std::string> Keys() const;
    // ":memory:" for in-memory stores.
    const std::string& path() const;

private:
    Preferences(sqlite3* db, std::string path);
    bool PrepareStatements(std::string* error);
    template <class Read>
    bool Lookup(const std::string& key, std::string_view type, Read&& read) const;
    template <class Bind>
    bool Write(const std::string& key, std::string_view type, Bind&& bindValue);
    void LogReadError(const std::string& what) const;

    sqlite3* _db = nullptr;
    std::string _path;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _exists = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _deleteAll = nullptr;
    sqlite3_stmt* _keys = nullptr;
    mutable bool _readErrorLogged = false;
};

}  // namespace platform
