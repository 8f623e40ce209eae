#pragma once
// Records for the back end that have not reached it yet, kept in one SQLite file beside the
// progress (<data-dir>/outbox.db) so that they survive the program being closed or killed:
//   outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, created INTEGER NOT NULL, path TEXT NOT NULL,
//           body TEXT NOT NULL)
// `path` is the record's path at the back end ("analytics/session"), not a whole address, so a
// record kept while no back end was set goes to whichever one is set later. Records leave oldest
// first. Bound parameters only. A file that is not a readable outbox is moved aside as
// outbox.db.corrupt-<unix seconds> (with its -wal/-shm companions), the log says so, and a fresh
// outbox is made.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace Tavrin::Mosskit {

class QXOutbox {
public:
    // More records than this and the oldest give way (one warning each time).
    static constexpr int64_t MAX_RECORDS = 10000;

    struct Record {
        int64_t id = 0;
        int64_t created = 0;  // Unix seconds
        std::string path;
        std::string body;
    };

    // nullptr, with the reason naming the file in *error, only when no outbox can be made there.
    static std::unique_ptr<QXOutbox> Open(const std::string& file, std::string* error);
    static std::unique_ptr<QXOutbox> OpenInMemory();
    ~QXOutbox();
    QXOutbox(const QXOutbox&) = delete;
    QXOutbox& operator=(const QXOutbox&) = delete;

    // False (and an error in the log) when the record could not be written.
    bool Add(const std::string& path, const std::string& body, int64_t created);
    // The oldest record with an id above `afterId`.
    std::optional<Record> Oldest(int64_t afterId = 0) const;
    bool Remove(int64_t id);
    int64_t Count() const;
    const std::string& file() const { return _file; }

private:
    QXOutbox(sqlite3* db, std::string file) : _db(db), _file(std::move(file)) {}
    sqlite3* _db = nullptr;
    std::string _file;
};

}  // namespace Tavrin::Mosskit
