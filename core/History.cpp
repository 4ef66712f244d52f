// The store: the file held for the run, each session written in one transaction, and the
// queries of the pages that show the history. What the tables hold and how a row stands
// for a record is core/HistorySchema's.
#include "core/History.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <thread>
#include <utility>

#include "core/HistorySchema.h"
#include "core/Sqlite.h"

namespace {

// The rows of char_results a session's score gives: its characters, with a copied text's
// response times beside them (a character without one has none measured).
std::vector<CharRow> charRowsOf(const SessionRecord& record) {
    std::vector<CharRow> rows;
    if (!record.score) return rows;
    const std::vector<double> none;
    const std::vector<double>& times = record.copied ? record.copied->responseMs : none;
    for (std::size_t i = 0; i < record.score->chars.size(); ++i) {
        const CharResult& result = record.score->chars[i];
        rows.push_back({result.ch, result.verdict, i < times.size() ? times[i] : NAN});
    }
    return rows;
}

// Why a record cannot be kept as it is; nullptr when it can.
const char* unsavable(const SessionRecord& record) {
    if (!history::knowsValues(history::sessions, record)) return "unknown mode, alphabet or material";
    if (!record.score) return nullptr;
    const TextScore& score = *record.score;
    if (score.charsRight < 0 || score.charsRight > score.charsTotal) return "its score does not add up";
    for (const CharRow& row : charRowsOf(record))
        if (!history::knowsValues(history::charResults, row)) return "unknown verdict in its score";
    return nullptr;
}

// Inserts one row of `table` for each record, all belonging to session `sessionId`.
template <typename Record>
ErrorOr<void> insertEach(sqlite3* db, const history::Table<Record>& table, const std::vector<Record>& records,
                         std::int64_t sessionId) {
    sql::Statement insert = TRY(sql::Statement::prepare(db, history::insertSql(table)));
    std::int64_t place = 0;
    for (const Record& record : records) {
        insert.reset();
        history::bindRow(insert, table, record, sessionId, ++place);
        TRY(insert.run());
    }
    return {};
}

// The session, its events and its characters, within the caller's transaction; its new id.
ErrorOr<std::int64_t> insertSession(sqlite3* db, const SessionRecord& record) {
    sql::Statement session = TRY(sql::Statement::prepare(db, history::insertSql(history::sessions)));
    history::bindRow(session, history::sessions, record);
    TRY(session.run());
    const std::int64_t id = sqlite3_last_insert_rowid(db);
    TRY(insertEach(db, history::keyEvents, record.events, id));
    TRY(insertEach(db, history::charResults, charRowsOf(record), id));
    TRY(insertEach(db, history::echoTries, record.echoTries, id));
    return id;
}

// The rows of `table` that belong to session `sessionId`, in the order saved; those holding
// a value this version does not know are left out.
template <typename Record>
std::vector<Record> rowsOfSession(sqlite3* db, const history::Table<Record>& table, std::int64_t sessionId) {
    std::vector<Record> records;
    ErrorOr<sql::Statement> query = sql::Statement::prepare(
        db, "SELECT " + history::selectList(table) + " FROM " + table.name + " WHERE " +
                history::sessionKey(table) + " = ?1 ORDER BY " + history::rowOrder(table));
    if (query.isError()) return records;
    sql::Statement& rows = query.value();
    rows.bind(1, sessionId);
    while (rows.stepToRow()) {
        Record record;
        if (history::readRow(rows, table, record)) records.push_back(std::move(record));
    }
    return records;
}

// Our lock on the history, which a copy takes before SQLite opens the file: an
// open-file-description lock on one byte far past those SQLite locks (at 1 GiB). So it
// never meets SQLite's own locks, is not let go when SQLite closes a descriptor of the
// file, and, unlike flock(), does not become a lock on the whole file over NFS, which
// SQLite's locks would run into.
constexpr off_t lockByte = off_t{1} << 62;
// Another copy that is just closing gets a moment to let go.
constexpr std::chrono::milliseconds lockWait{250};

enum class Lock { taken, busy, unsupported };

Lock takeLock(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = lockByte;
        lock.l_len = 1;
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::taken;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EACCES) return Lock::unsupported;
        if (std::chrono::steady_clock::now() >= deadline) return Lock::busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Why a file that is there could not be opened to read and write: a file we may only read
// is said to be so.
std::string openFailure(const std::string& path, int error) {
    const std::string why = std::string(" (") + std::strerror(error) + ")";
    if (error == EACCES || error == EPERM || error == EROFS) {
        const int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (probe >= 0) {
            ::close(probe);
            return "cannot be written to" + why;
        }
    }
    return "cannot be opened" + why;
}

}  // namespace

std::string isoLocalTime(std::int64_t unixMs) {
    // Whole seconds, rounded down also before 1970.
    const std::int64_t seconds = unixMs / 1000 - (unixMs % 1000 < 0 ? 1 : 0);
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    long offset = 0;
    if (localtime_r(&time, &local)) {
        offset = local.tm_gmtoff;
    } else {
        gmtime_r(&time, &local);
    }
    const char sign = offset < 0 ? '-' : '+';
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
                  minutes / 60, minutes % 60);
    return buffer;
}

HistoryStore::HistoryStore(const std::string& path) : path_(path) { open(); }

HistoryStore::~HistoryStore() {
    // Closing folds the write-ahead log into the file and removes it.
    if (db_) sqlite3_close(db_);
    if (fd_ >= 0) ::close(fd_);
}

bool HistoryStore::holdFile() {
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    int error = 0;
    // A file made or taken away by another copy between our looking and our lock is
    // looked at again; a few times at most, so a link to a file that is not there (which
    // cannot be opened, nor made in its place) ends too.
    for (int tries = 0; tries < 5; ++tries) {
        created_ = false;
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        error = errno;
        if (fd_ < 0 && error == ENOENT) {
            // Made as SQLite makes its files; never over one that has just appeared.
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
            if (fd_ < 0 && errno == EEXIST) continue;
            if (fd_ < 0) {
                turnOff(State::cannotOpen, std::string("cannot be created (") + std::strerror(errno) + ")");
                return false;
            }
            created_ = true;
        } else if (fd_ < 0) {
            turnOff(State::cannotOpen, openFailure(path_, error));
            return false;
        }
        struct stat opened {};
        if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            turnOff(State::cannotOpen, "cannot be opened (it is not a file)");
            return false;
        }
        const Lock lock = takeLock(fd_, deadline);
        if (lock == Lock::busy) {
            turnOff(State::locked, "is in use by another copy of Velkaro");
            return false;
        }
        // Where the system has no such locks, SQLite's own still keep a second copy out;
        // we then remove nothing, ever.
        holdsLock_ = lock == Lock::taken;
        struct stat named {};
        if (::stat(path_.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            return true;
        ::close(fd_);
        fd_ = -1;
        holdsLock_ = false;
        error = ENOENT;
    }
    turnOff(State::cannotOpen, std::string("cannot be opened (") + std::strerror(error) + ")");
    return false;
}

void HistoryStore::open() {
    // Nothing of the file is touched before it is ours.
    if (!holdFile()) return;
    // Reading a file on a write-ahead log makes an empty log beside it; one we made is
    // taken away again if we do not keep the file. With the file ours, no other copy can
    // make one between this look and SQLite's.
    walExisted_ = sql::fileExists(path_ + "-wal");
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        turnOff(State::cannotOpen, "cannot be opened (" + sql::reason(db_) + ")");
        return;
    }
    // SQLite falls back to reading alone when it may not write.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        turnOff(State::cannotOpen, "cannot be written to");
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    // Another copy that is just closing gets a moment to let go.
    sqlite3_busy_timeout(db_, 250);
    // Held from the first read until we close: no other copy reads or writes in between.
    // It also keeps the write-ahead log's index in our memory, with no -shm file beside it.
    static_cast<void>(sql::exec(db_, "PRAGMA locking_mode = EXCLUSIVE"));

    // Everything is read and checked before the first write.
    // Copies of this version are kept out by our lock; this is someone else.
    const char* locked = "is locked by another program, such as an SQLite tool or an older Velkaro";
    history::FileCheck check = history::checkFile(db_, sql::exec(db_, "BEGIN EXCLUSIVE"), locked);
    if (check.state == State::on) {
        if (ErrorOr<void> read = sql::exec(db_, "COMMIT"); read.isError())
            check = history::failedRead(read.error(), locked);
    }
    if (check.state != State::on) {
        turnOff(check.state, check.why);
        return;
    }
    // A newer layout may give what we would write or make plain a meaning we cannot know:
    // not ours to change.
    if (check.layout.version > history::version) {
        turnOff(State::newer,
                "was written by a newer Velkaro (version " + std::to_string(check.layout.version) + ")");
        return;
    }
    // From here to closing, SQLite's lock is ours too: no one else writes to the file.
    ownNewFile_ = created_ && check.layout.empty;

    const ErrorOr<std::string> journal = sql::firstText(db_, "PRAGMA journal_mode = WAL");
    if (journal.isError() || journal.value() != "wal") {
        turnOff(State::cannotOpen, "cannot keep a write-ahead log (" + sql::reason(db_) + ")");
        return;
    }
    // Each commit is on disk before save() returns.
    static_cast<void>(sql::exec(db_, "PRAGMA synchronous = FULL"));
    if (const ErrorOr<void> updated = history::bringUpToDate(db_); updated.isError()) {
        turnOff(sql::isDamage(updated.error()) ? State::damaged : State::cannotOpen,
                "could not be brought up to date (" + updated.error().message + ")");
        return;
    }
    state_ = State::on;
}

void HistoryStore::turnOff(State state, const std::string& why) {
    const bool opening = state_ != State::on;
    state_ = state;
    // The file as we leave it, while SQLite's lock is still ours: a new file of ours that
    // changes after that is not ours alone.
    struct stat left {};
    bool seen = false;
    if (db_) {
        // A write-ahead log found beside the file stays as it is, not folded in.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        static_cast<void>(sql::exec(db_, "ROLLBACK"));
        seen = ::fstat(fd_, &left) == 0;
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // Only with our lock, and never when SQLite found the file held: whoever holds it may
    // be writing to the log.
    if (holdsLock_ && state != State::locked) {
        const std::string wal = path_ + "-wal";
        // A file we made at this start that never became a history goes again, and with
        // it what its log holds of our unfinished first write: while it is still empty,
        // or holds no more than SQLite's header of a new file, written by us alone. Once
        // history was on, the log holds sessions even beside an empty file.
        struct stat now {};
        const bool unchanged = seen && ::stat(path_.c_str(), &now) == 0 && now.st_ino == left.st_ino &&
                               now.st_size == left.st_size && now.st_mtim.tv_sec == left.st_mtim.tv_sec &&
                               now.st_mtim.tv_nsec == left.st_mtim.tv_nsec;
        const bool dropFile = opening && created_ && (sql::isEmptyFile(path_) || (ownNewFile_ && unchanged));
        if (!walExisted_ && (sql::isEmptyFile(wal) || (dropFile && ownNewFile_))) ::unlink(wal.c_str());
        if (dropFile) ::unlink(path_.c_str());
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    holdsLock_ = false;
    struct stat info {};
    const bool noFile = ::lstat(path_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
    report("history is off for this run: " + path_ + " " + why +
           (noFile ? "; nothing was left behind" : "; the file was left as it is"));
}

void HistoryStore::report(const std::string& line) const {
    problem_ = line;
    std::fprintf(stderr, "velkaro: %s\n", line.c_str());
}

std::int64_t HistoryStore::save(const SessionRecord& record) {
    if (!on()) return 0;
    if (const char* why = unsavable(record)) {
        report("history: the session started " + record.startedAt + " was not saved (" + why + ")");
        return 0;
    }
    ErrorOr<std::int64_t> saved = [&]() -> ErrorOr<std::int64_t> {
        TRY(sql::exec(db_, "BEGIN IMMEDIATE"));
        const std::int64_t id = TRY(insertSession(db_, record));
        TRY(sql::exec(db_, "COMMIT"));
        return id;
    }();
    if (!saved.isError()) return saved.value();

    // The failure's reason was taken before the rollback's own message could take its place.
    static_cast<void>(sql::exec(db_, "ROLLBACK"));
    const Error& error = saved.error();
    if (sql::isDamage(error)) {
        turnOff(State::damaged, "was found damaged while saving (" + error.message + ")");
    } else {
        report("history: the session started " + record.startedAt + " was not saved (" + error.message + ")");
    }
    return 0;
}

std::vector<SessionRecord> HistoryStore::recentSessions(int count, std::optional<Mode> mode) const {
    std::vector<SessionRecord> sessions;
    if (!on() || count <= 0) return sessions;
    ErrorOr<sql::Statement> query = sql::Statement::prepare(
        db_, "SELECT " + history::selectList(history::sessions) + " FROM " + history::sessions.name +
                 " WHERE ?1 IS NULL OR " + history::name::mode + " = ?1 ORDER BY " + history::name::id +
                 " DESC");
    if (query.isError()) return sessions;
    sql::Statement& rows = query.value();
    if (mode) rows.bind(1, std::int64_t{static_cast<int>(*mode)});
    while (rows.stepToRow()) {
        // Rows another program wrote with a mode or alphabet we do not know are not ours to show.
        SessionRecord record;
        if (!history::readRow(rows, history::sessions, record)) continue;
        sessions.push_back(std::move(record));
        if (sessions.size() == static_cast<std::size_t>(count)) break;
    }
    return sessions;
}

std::vector<SessionEvent> HistoryStore::sessionEvents(std::int64_t sessionId) const {
    if (!on()) return {};
    return rowsOfSession(db_, history::keyEvents, sessionId);
}

std::vector<CharResult> HistoryStore::charResults(std::int64_t sessionId) const {
    std::vector<CharResult> results;
    for (CharRow& row : charRows(sessionId)) results.push_back({std::move(row.ch), row.verdict});
    return results;
}

std::vector<CharRow> HistoryStore::charRows(std::int64_t sessionId) const {
    if (!on()) return {};
    return rowsOfSession(db_, history::charResults, sessionId);
}

std::vector<ProgressPoint> HistoryStore::progress(int count, Mode mode) const {
    return progress(count, std::span<const Mode>(&mode, 1));
}

std::vector<CharAccuracy> HistoryStore::charAccuracy(std::int64_t sinceUnixMs, Mode mode) const {
    return charAccuracy(sinceUnixMs, std::span<const Mode>(&mode, 1));
}

bool weakerFirst(const CharAccuracy& a, const CharAccuracy& b) {
    // Shares compared by cross-multiplying, so 1 of 3 and 2 of 6 tie exactly.
    const std::int64_t left = std::int64_t{a.right} * b.total, right = std::int64_t{b.right} * a.total;
    if (left != right) return left < right;
    if (a.total != b.total) return a.total > b.total;
    return a.ch < b.ch;
}

// ---- echo runs, and practice counted over several modes

namespace {

// "?first, ?first+1, ...": a place for each of the modes, for an IN list.
std::string modePlaces(std::span<const Mode> modes, int first) {
    std::string places;
    for (std::size_t i = 0; i < modes.size(); ++i)
        places += (i > 0 ? ", ?" : "?") + std::to_string(first + static_cast<int>(i));
    return places;
}

void bindModes(sql::Statement& statement, std::span<const Mode> modes, int first) {
    for (const Mode mode : modes) statement.bind(first++, std::int64_t{static_cast<int>(mode)});
}

// A session that was tried: a copied text always (it is typed, not keyed), a keyed one when
// the key went down at least once. `copyPlace` is the parameter bound to the copy mode;
// `table` the sessions' alias with its dot, or "".
std::string tried(const std::string& table, int copyPlace) {
    namespace n = history::name;
    return "(" + table + n::mode + " = ?" + std::to_string(copyPlace) + " OR " + table + n::marks + " > 0)";
}

}  // namespace

std::vector<EchoTry> HistoryStore::echoTries(std::int64_t sessionId) const {
    if (!on()) return {};
    return rowsOfSession(db_, history::echoTries, sessionId);
}

std::vector<ProgressPoint> HistoryStore::progress(int count, std::span<const Mode> modes) const {
    std::vector<ProgressPoint> points;
    if (!on() || count <= 0 || modes.empty()) return points;
    namespace n = history::name;
    // The latest `count` scored sessions of the modes, oldest first, but for texts the key
    // never pressed (a new one asked for, a stop before the first mark): nothing was tried. A
    // keyed text's speed is the keying's as the decoder followed it; a copied one's, how fast
    // it was copied right.
    const std::string speed = std::string("CASE WHEN ") + n::mode + " = ?2 THEN " + n::effectiveCpm +
                              " ELSE " + n::trackedCpm + " END";
    const std::string text = "SELECT " + std::string(n::startedAt) + ", " + n::charsRight + ", " +
                             n::charsTotal + ", " + speed + " FROM (SELECT * FROM " + n::sessions +
                             " WHERE " + n::mode + " IN (" + modePlaces(modes, 3) + ") AND " + n::charsTotal +
                             " > 0 AND " + tried("", 2) + " ORDER BY " + n::id + " DESC LIMIT ?1) ORDER BY " +
                             n::id;
    ErrorOr<sql::Statement> query = sql::Statement::prepare(db_, text);
    if (query.isError()) return points;
    sql::Statement& rows = query.value();
    rows.bind(1, std::int64_t{count});
    rows.bind(2, std::int64_t{static_cast<int>(Mode::copy)});
    bindModes(rows, modes, 3);
    while (rows.stepToRow()) {
        const double right = static_cast<double>(rows.integer(1)),
                     total = static_cast<double>(rows.integer(2));
        points.push_back({rows.text(0), 100.0 * right / total, rows.real(3)});
    }
    return points;
}

std::vector<CharAccuracy> HistoryStore::charAccuracy(std::int64_t sinceUnixMs,
                                                     std::span<const Mode> modes) const {
    std::vector<CharAccuracy> accuracy;
    if (!on() || modes.empty()) return accuracy;
    // started_at carries its offset, which julianday() takes into account; rounded to the
    // ms, so a start exactly at `sinceUnixMs` counts whatever the floating point does. A
    // start SQLite cannot read as a time (NULL) counts for no window.
    // An extra character was never sent: it counts for none; nor do a text's characters
    // when the key never pressed on it.
    namespace n = history::name;
    const std::string c = "c.", s = "s.";
    const std::string text = "SELECT " + c + n::ch + ", sum(" + c + n::result + " = ?2), count(*) FROM " +
                             n::charResults + " AS c JOIN " + n::sessions + " AS s ON " + s + n::id + " = " +
                             c + n::sessionId + " WHERE " + c + n::result + " IN (?2, ?3, ?4) AND " + s +
                             n::mode + " IN (" + modePlaces(modes, 6) + ") AND " + tried(s, 5) +
                             " AND round((julianday(" + s + n::startedAt +
                             ") - 2440587.5) * 86400000.0) >= ?1 GROUP BY " + c + n::ch;
    ErrorOr<sql::Statement> query = sql::Statement::prepare(db_, text);
    if (query.isError()) return accuracy;
    sql::Statement& rows = query.value();
    rows.bind(1, sinceUnixMs);
    rows.bind(2, std::string(verdictName(CharVerdict::right)));
    rows.bind(3, std::string(verdictName(CharVerdict::wrong)));
    rows.bind(4, std::string(verdictName(CharVerdict::missed)));
    rows.bind(5, std::int64_t{static_cast<int>(Mode::copy)});
    bindModes(rows, modes, 6);
    while (rows.stepToRow())
        accuracy.push_back(
            {rows.text(0), static_cast<int>(rows.integer(1)), static_cast<int>(rows.integer(2))});
    std::sort(accuracy.begin(), accuracy.end(), weakerFirst);
    return accuracy;
}

// ---- weak characters ----

std::vector<CharMisses> HistoryStore::charMisses(std::int64_t sinceUnixMs,
                                                 std::span<const Mode> modes) const {
    // Each mode's counts as the progress page reads them, added up; a mode named twice counts once.
    std::map<std::string, CharMisses> byChar;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::span<const Mode> before = modes.first(i);
        if (std::ranges::find(before, modes[i]) != before.end()) continue;
        for (const CharAccuracy& a : charAccuracy(sinceUnixMs, modes[i])) {
            CharMisses& sum = byChar[a.ch];
            sum.ch = a.ch;
            sum.total += a.total;
            sum.missed += a.total - a.right;
        }
    }
    std::vector<CharMisses> misses;
    for (auto& [ch, counts] : byChar) misses.push_back(std::move(counts));
    return misses;
}
