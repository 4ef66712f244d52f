// The history file through SQLite. Opening reads and checks everything before anything
// is written, so a file that turns out to be damaged, in use or someone else's is closed
// untouched. Values always go in as bound parameters; the only SQL built from pieces is
// the table and column names below, which are ours.
#include "core/History.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>

#include "core/FileReplace.h"
#include "core/PlainText.h"
#include "core/Quoted.h"

namespace {

// A history file grows only by new tables and columns; none is ever renamed or dropped.
// Tables are created with their first column and every other column is added with ALTER
// TABLE when missing, so a new file and an old one missing later columns take one path.
struct Table {
    const char* name;
    const char* create;
    bool first;  // in every history file: a file with tables but without this one is not ours
};
constexpr Table tables[] = {
    {"sessions", "CREATE TABLE sessions (id INTEGER PRIMARY KEY)", true},
    {"key_events", "CREATE TABLE key_events (session_id INTEGER NOT NULL REFERENCES sessions (id))", true},
    {"char_results", "CREATE TABLE char_results (session_id INTEGER NOT NULL REFERENCES sessions (id))", false},
};

struct Column {
    const char* table;
    const char* name;
    const char* type;
    bool first;  // in every history file: a table without it is not ours
};
constexpr Column columns[] = {
    {"sessions", "id", "INTEGER PRIMARY KEY", true},
    {"sessions", "started_at", "TEXT", true},
    {"sessions", "ended_at", "TEXT", true},
    {"sessions", "mode", "INTEGER", true},
    {"sessions", "alphabet", "TEXT", true},
    {"sessions", "speed_cpm", "INTEGER", true},
    {"sessions", "decoded_text", "TEXT", true},
    {"sessions", "tracked_cpm", "REAL", true},
    {"sessions", "marks", "INTEGER", true},
    // Scoring against the sent text; empty until the scoring writes them.
    {"sessions", "sent_text", "TEXT", false},
    {"sessions", "chars_total", "INTEGER", false},
    {"sessions", "chars_right", "INTEGER", false},
    {"sessions", "offset_rms_dots", "REAL", false},
    {"sessions", "length_rms_dots", "REAL", false},
    {"sessions", "dash_dot_ratio", "REAL", false},
    {"sessions", "char_gap_dots", "REAL", false},
    {"sessions", "word_gap_dots", "REAL", false},
    {"key_events", "session_id", "INTEGER", true},
    {"key_events", "t_ms", "INTEGER", true},
    {"key_events", "down", "INTEGER", true},
    {"char_results", "session_id", "INTEGER", true},
    {"char_results", "ch", "TEXT", true},
    {"char_results", "result", "TEXT", true},  // right, wrong, missed or extra
};
constexpr const char* indexes[] = {
    "CREATE INDEX IF NOT EXISTS key_events_by_session ON key_events (session_id)",
    "CREATE INDEX IF NOT EXISTS char_results_by_session ON char_results (session_id)",
};
// From this layout on the texts are kept in their plain form (core/PlainText.h); the
// program wrote them full-width before.
constexpr int plainTextVersion = 2;
// Raised whenever the tables change in a way a newer reader must know about.
constexpr int schemaVersion = plainTextVersion;
// The columns whose text the screen shows full-width and the history keeps plain.
constexpr std::pair<const char*, const char*> plainColumns[] = {
    {"sessions", "decoded_text"},
    {"sessions", "sent_text"},
    {"char_results", "ch"},
};

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    return Statement(statement);
}

// SQL without values: pragmas, transactions, the tables' definitions.
int exec(sqlite3* db, const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// A REAL column's value; NaN for NULL.
double columnReal(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nan("");
    return sqlite3_column_double(statement, column);
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Runs an INSERT once for each of `count` rows, bind(statement, i) giving row i its
// values; the first failure's code.
template <typename Bind>
int insertEach(sqlite3* db, const char* sql, std::size_t count, Bind bind) {
    Statement statement = prepare(db, sql);
    if (!statement) return sqlite3_errcode(db);
    for (std::size_t i = 0; i < count; ++i) {
        sqlite3_reset(statement.get());
        bind(statement.get(), i);
        if (sqlite3_step(statement.get()) != SQLITE_DONE) return sqlite3_errcode(db);
    }
    return SQLITE_OK;
}

// Calls take(row) for each row a query of one integer parameter (?1) gives.
template <typename Take>
void forEachRow(sqlite3* db, const char* sql, std::int64_t parameter, Take take) {
    Statement statement = prepare(db, sql);
    if (!statement) return;
    sqlite3_bind_int64(statement.get(), 1, parameter);
    while (sqlite3_step(statement.get()) == SQLITE_ROW) take(statement.get());
}

constexpr CharVerdict verdicts[] = {CharVerdict::right, CharVerdict::wrong, CharVerdict::missed, CharVerdict::extra};

// The verdict a char_results row names; none for a name we do not know.
std::optional<CharVerdict> verdictNamed(const std::string& name) {
    for (CharVerdict verdict : verdicts)
        if (name == verdictName(verdict)) return verdict;
    return std::nullopt;
}

// Why a record cannot be kept as it is; nullptr when it can.
const char* unsavable(const SessionRecord& record) {
    const int mode = static_cast<int>(record.mode);
    if (mode < 0 || mode >= modeCount || (record.alphabet != Alphabet::latin && record.alphabet != Alphabet::kana))
        return "unknown mode or alphabet";
    if (!record.score) return nullptr;
    const TextScore& score = *record.score;
    if (score.charsRight < 0 || score.charsRight > score.charsTotal) return "its score does not add up";
    for (const CharResult& result : score.chars)
        if (std::find(std::begin(verdicts), std::end(verdicts), result.verdict) == std::end(verdicts))
            return "unknown verdict in its score";
    return nullptr;
}

const char* alphabetName(Alphabet alphabet) { return alphabet == Alphabet::kana ? "kana" : "latin"; }

bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// One line, whatever SQLite's message spans.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isEmptyFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// What went wrong, for the user: the system's words when a system call failed.
std::string reason(sqlite3* db) {
    if (!db) return "out of memory";
    const int systemError = sqlite3_system_errno(db);
    if (systemError != 0 && (sqlite3_errcode(db) == SQLITE_CANTOPEN || (sqlite3_errcode(db) & 0xff) == SQLITE_IOERR))
        return std::strerror(systemError);
    return oneLine(sqlite3_errmsg(db));
}

// The first of the rows a statement gives, as text; empty when it gives none.
std::string firstText(sqlite3* db, const char* sql, int& code) {
    Statement statement = prepare(db, sql);
    code = statement ? sqlite3_step(statement.get()) : sqlite3_errcode(db);
    if (code == SQLITE_ROW) {
        code = SQLITE_OK;
        return columnText(statement.get(), 0);
    }
    if (code == SQLITE_DONE) code = SQLITE_OK;
    return {};
}

// How the file's tables stand against ours.
struct SchemaCheck {
    bool empty = false;      // no tables at all: everything is to be made
    std::string notOurs;     // why the file is not our history, empty when it is
    int code = SQLITE_OK;    // a read that failed
};

// Whether the query, given its two text parameters, finds a row.
bool findsRow(sqlite3* db, const char* sql, const char* first, const char* second, int& code) {
    Statement statement = prepare(db, sql);
    if (!statement) {
        code = sqlite3_errcode(db);
        return false;
    }
    sqlite3_bind_text(statement.get(), 1, first, -1, SQLITE_STATIC);
    sqlite3_bind_text(statement.get(), 2, second, -1, SQLITE_STATIC);
    const int step = sqlite3_step(statement.get());
    if (step != SQLITE_ROW && step != SQLITE_DONE) code = step;
    return step == SQLITE_ROW;
}

// A table by that name; a view or an index does not count.
bool hasTable(sqlite3* db, const char* table, int& code) {
    return findsRow(db, "SELECT 1 FROM sqlite_schema WHERE name = ?1 AND type = ?2", table, "table", code);
}

bool hasColumn(sqlite3* db, const char* table, const char* column, int& code) {
    return findsRow(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", table, column, code);
}

SchemaCheck checkSchema(sqlite3* db) {
    SchemaCheck check;
    const std::string objects = firstText(db, "SELECT count(*) FROM sqlite_schema", check.code);
    if (check.code != SQLITE_OK) return check;
    if (objects == "0") {
        check.empty = true;
        return check;
    }
    for (const Table& table : tables) {
        const bool present = hasTable(db, table.name, check.code);
        if (check.code != SQLITE_OK) return check;
        if (!present && table.first) {
            check.notOurs = std::string("no table ") + table.name;
            return check;
        }
        if (!present) continue;
        for (const Column& column : columns) {
            if (std::strcmp(column.table, table.name) != 0 || !column.first) continue;
            const bool has = hasColumn(db, table.name, column.name, check.code);
            if (check.code != SQLITE_OK) return check;
            if (!has) {
                check.notOurs = std::string("table ") + table.name + " has no column " + column.name;
                return check;
            }
        }
    }
    return check;
}

// plain_text(x) in SQL: a text made plain; anything else (NULL, a number) as it is.
void plainTextFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::string plain =
        plainText(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))));
    sqlite3_result_text64(context, plain.data(), plain.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Rows written before the texts were kept plain are made plain; only those that change are
// written.
int makeTextsPlain(sqlite3* db) {
    int code = sqlite3_create_function_v2(db, "plain_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                          plainTextFunction, nullptr, nullptr, nullptr);
    for (const auto& [table, column] : plainColumns) {
        if (code != SQLITE_OK) break;
        const std::string plain = std::string("plain_text(") + column + ")";
        code = exec(db, std::string("UPDATE ") + table + " SET " + column + " = " + plain + " WHERE " + column +
                            " IS NOT " + plain);
    }
    return code;
}

// Creates what is missing: tables, columns, indexes.
int addMissing(sqlite3* db) {
    int code = SQLITE_OK;
    for (const Table& table : tables) {
        const bool present = hasTable(db, table.name, code);
        if (code == SQLITE_OK && !present) code = exec(db, table.create);
        if (code != SQLITE_OK) break;
        for (const Column& column : columns) {
            if (std::strcmp(column.table, table.name) != 0) continue;
            const bool has = hasColumn(db, table.name, column.name, code);
            if (code == SQLITE_OK && !has)
                code = exec(db, std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + column.name + " " +
                                    column.type);
            if (code != SQLITE_OK) break;
        }
        if (code != SQLITE_OK) break;
    }
    for (const char* index : indexes)
        if (code == SQLITE_OK) code = exec(db, index);
    return code;
}

// Brings an older file up to our version, in one transaction: what is missing is made, and
// the rows are brought to the form we keep. On failure `why` says what went wrong.
int bringUpToDate(sqlite3* db, std::string& why) {
    int code = exec(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
    code = addMissing(db);
    // A newer program's version and rows stay: its file still has every column we write.
    if (code == SQLITE_OK) {
        const int version = std::atoi(firstText(db, "PRAGMA user_version", code).c_str());
        if (code == SQLITE_OK && version < plainTextVersion) code = makeTextsPlain(db);
        if (code == SQLITE_OK && version < schemaVersion)
            code = exec(db, "PRAGMA user_version = " + std::to_string(schemaVersion));
    }
    if (code == SQLITE_OK) code = exec(db, "COMMIT");
    if (code != SQLITE_OK) {
        why = reason(db);  // before the rollback's own message takes its place
        exec(db, "ROLLBACK");
    }
    return code;
}

// What reading a history file found: on when it reads whole and holds our history,
// else how it stands and what to say after its path.
struct FileCheck {
    HistoryStore::State state = HistoryStore::State::on;
    std::string why;
    bool empty = false;  // on, and without any table yet
};

// A read (or the lock for it) that failed with `code`; `locked` is what to say when the
// file is held by someone else.
FileCheck failedRead(sqlite3* db, int code, const char* locked) {
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) return {HistoryStore::State::locked, locked};
    if (isDamage(code)) return {HistoryStore::State::damaged, "is damaged (" + reason(db) + ")"};
    // Reading a file on a write-ahead log needs its log beside it, or the right to make it.
    if (code == SQLITE_READONLY_DIRECTORY)
        return {HistoryStore::State::cannotOpen, "cannot be read (its folder may not be written to)"};
    return {HistoryStore::State::cannotOpen, "cannot be read (" + reason(db) + ")"};
}

// Reads the whole file and checks its tables, within the transaction whose BEGIN gave
// `code`; the transaction is left open.
FileCheck checkFile(sqlite3* db, int code, const char* locked) {
    if (code == SQLITE_OK) {
        const std::string check = firstText(db, "PRAGMA quick_check(1)", code);
        if (code == SQLITE_OK && check != "ok")
            return {HistoryStore::State::damaged, "is damaged (" + oneLine(check) + ")"};
    }
    SchemaCheck schema;
    if (code == SQLITE_OK) {
        schema = checkSchema(db);
        code = schema.code;
    }
    if (code != SQLITE_OK) return failedRead(db, code, locked);
    if (!schema.notOurs.empty())
        return {HistoryStore::State::damaged, "does not hold Velkaro's history (" + schema.notOurs + ")"};
    return {HistoryStore::State::on, {}, schema.empty};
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
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign, minutes / 60,
                  minutes % 60);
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
    walExisted_ = fileExists(path_ + "-wal");
    const int opened = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        turnOff(State::cannotOpen, "cannot be opened (" + reason(db_) + ")");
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
    exec(db_, "PRAGMA locking_mode = EXCLUSIVE");

    // Everything is read and checked before the first write.
    int code = exec(db_, "BEGIN EXCLUSIVE");
    // Copies of this version are kept out by our lock; this is someone else.
    const char* locked = "is locked by another program, such as an SQLite tool or an older Velkaro";
    FileCheck check = checkFile(db_, code, locked);
    if (check.state == State::on && (code = exec(db_, "COMMIT")) != SQLITE_OK)
        check = failedRead(db_, code, locked);
    if (check.state != State::on) {
        turnOff(check.state, check.why);
        return;
    }
    // From here to closing, SQLite's lock is ours too: no one else writes to the file.
    ownNewFile_ = created_ && check.empty;

    int walCode = SQLITE_OK;
    const std::string journal = firstText(db_, "PRAGMA journal_mode = WAL", walCode);
    if (walCode != SQLITE_OK || journal != "wal") {
        turnOff(State::cannotOpen, "cannot keep a write-ahead log (" + reason(db_) + ")");
        return;
    }
    // Each commit is on disk before save() returns.
    exec(db_, "PRAGMA synchronous = FULL");
    std::string why;
    code = bringUpToDate(db_, why);
    if (code != SQLITE_OK) {
        turnOff(isDamage(code) ? State::damaged : State::cannotOpen,
                "could not be brought up to date (" + why + ")");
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
        exec(db_, "ROLLBACK");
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
        const bool dropFile = opening && created_ && (isEmptyFile(path_) || (ownNewFile_ && unchanged));
        if (!walExisted_ && (isEmptyFile(wal) || (dropFile && ownNewFile_))) ::unlink(wal.c_str());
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
    int code = exec(db_, "BEGIN IMMEDIATE");
    std::int64_t id = 0;
    if (code == SQLITE_OK) {
        Statement session = prepare(db_,
                                    "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, "
                                    "decoded_text, tracked_cpm, marks, sent_text, chars_total, chars_right, "
                                    "offset_rms_dots, length_rms_dots, dash_dot_ratio, char_gap_dots, "
                                    "word_gap_dots) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
                                    "?13, ?14, ?15, ?16)");
        if (!session) code = sqlite3_errcode(db_);
        if (session) {
            bindText(session.get(), 1, record.startedAt);
            bindText(session.get(), 2, record.endedAt);
            sqlite3_bind_int(session.get(), 3, static_cast<int>(record.mode));
            sqlite3_bind_text(session.get(), 4, alphabetName(record.alphabet), -1, SQLITE_STATIC);
            sqlite3_bind_int(session.get(), 5, record.speedCpm);
            bindText(session.get(), 6, plainText(record.decodedText));
            // nan is kept as NULL, here and in the score's figures
            sqlite3_bind_double(session.get(), 7, record.trackedCpm);
            sqlite3_bind_int(session.get(), 8, record.marks);
            // Without a score its columns are left unbound: NULL.
            if (record.score) {
                const TextScore& score = *record.score;
                bindText(session.get(), 9, plainText(score.sentText));
                sqlite3_bind_int(session.get(), 10, score.charsTotal);
                sqlite3_bind_int(session.get(), 11, score.charsRight);
                sqlite3_bind_double(session.get(), 12, score.offsetRmsDots);
                sqlite3_bind_double(session.get(), 13, score.lengthRmsDots);
                sqlite3_bind_double(session.get(), 14, score.dashDotRatio);
                sqlite3_bind_double(session.get(), 15, score.charGapDots);
                sqlite3_bind_double(session.get(), 16, score.wordGapDots);
            }
            code = sqlite3_step(session.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
            id = sqlite3_last_insert_rowid(db_);
        }
    }
    if (code == SQLITE_OK) {
        code = insertEach(db_, "INSERT INTO key_events (session_id, t_ms, down) VALUES (?1, ?2, ?3)",
                          record.events.size(), [&](sqlite3_stmt* event, std::size_t i) {
                              sqlite3_bind_int64(event, 1, id);
                              sqlite3_bind_int(event, 2, record.events[i].tMs);
                              sqlite3_bind_int(event, 3, record.events[i].down ? 1 : 0);
                          });
    }
    if (code == SQLITE_OK && record.score) {
        const std::vector<CharResult>& chars = record.score->chars;
        code = insertEach(db_, "INSERT INTO char_results (session_id, ch, result) VALUES (?1, ?2, ?3)",
                          chars.size(), [&](sqlite3_stmt* result, std::size_t i) {
                              sqlite3_bind_int64(result, 1, id);
                              bindText(result, 2, plainText(chars[i].ch));
                              sqlite3_bind_text(result, 3, verdictName(chars[i].verdict), -1, SQLITE_STATIC);
                          });
    }
    if (code == SQLITE_OK) code = exec(db_, "COMMIT");
    if (code == SQLITE_OK) return id;

    const std::string why = reason(db_);
    exec(db_, "ROLLBACK");
    if (isDamage(code)) {
        turnOff(State::damaged, "was found damaged while saving (" + why + ")");
    } else {
        report("history: the session started " + record.startedAt + " was not saved (" + why + ")");
    }
    return 0;
}

std::vector<SessionRecord> HistoryStore::recentSessions(int count, std::optional<Mode> mode) const {
    std::vector<SessionRecord> sessions;
    if (!on() || count <= 0) return sessions;
    // Rows a newer program wrote with a mode or alphabet we do not know are not ours to show.
    Statement statement = prepare(db_,
                                  "SELECT id, started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, "
                                  "tracked_cpm, marks, sent_text, chars_total, chars_right, offset_rms_dots, "
                                  "length_rms_dots, dash_dot_ratio, char_gap_dots, word_gap_dots FROM sessions "
                                  "WHERE mode BETWEEN 0 AND 3 AND alphabet IN ('latin', 'kana') "
                                  "AND (?2 IS NULL OR mode = ?2) ORDER BY id DESC LIMIT ?1");
    if (!statement) return sessions;
    sqlite3_bind_int(statement.get(), 1, count);
    if (mode) sqlite3_bind_int(statement.get(), 2, static_cast<int>(*mode));
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        sqlite3_stmt* row = statement.get();
        SessionRecord record;
        record.id = sqlite3_column_int64(row, 0);
        record.startedAt = columnText(row, 1);
        record.endedAt = columnText(row, 2);
        record.mode = static_cast<Mode>(sqlite3_column_int(row, 3));
        record.alphabet = columnText(row, 4) == "kana" ? Alphabet::kana : Alphabet::latin;
        record.speedCpm = sqlite3_column_int(row, 5);
        record.decodedText = columnText(row, 6);
        record.trackedCpm = columnReal(row, 7);
        record.marks = sqlite3_column_int(row, 8);
        // A scored session; its chars are read by charResults().
        if (sqlite3_column_type(row, 10) != SQLITE_NULL) {
            TextScore& score = record.score.emplace();
            score.sentText = columnText(row, 9);
            score.charsTotal = sqlite3_column_int(row, 10);
            score.charsRight = sqlite3_column_int(row, 11);
            score.offsetRmsDots = columnReal(row, 12);
            score.lengthRmsDots = columnReal(row, 13);
            score.dashDotRatio = columnReal(row, 14);
            score.charGapDots = columnReal(row, 15);
            score.wordGapDots = columnReal(row, 16);
        }
        sessions.push_back(std::move(record));
    }
    return sessions;
}

std::vector<SessionEvent> HistoryStore::sessionEvents(std::int64_t sessionId) const {
    std::vector<SessionEvent> events;
    if (!on()) return events;
    forEachRow(db_, "SELECT t_ms, down FROM key_events WHERE session_id = ?1 ORDER BY rowid", sessionId,
                 [&](sqlite3_stmt* row) {
                     events.push_back({sqlite3_column_int(row, 0), sqlite3_column_int(row, 1) != 0});
                 });
    return events;
}

std::vector<CharResult> HistoryStore::charResults(std::int64_t sessionId) const {
    std::vector<CharResult> results;
    if (!on()) return results;
    forEachRow(db_, "SELECT ch, result FROM char_results WHERE session_id = ?1 ORDER BY rowid", sessionId,
                 [&](sqlite3_stmt* row) {
                     // A result a newer program wrote that we do not know is not ours to show.
                     if (const std::optional<CharVerdict> verdict = verdictNamed(columnText(row, 1)))
                         results.push_back({columnText(row, 0), *verdict});
                 });
    return results;
}

std::vector<ProgressPoint> HistoryStore::progress(int count) const {
    std::vector<ProgressPoint> points;
    if (!on() || count <= 0) return points;
    Statement statement = prepare(db_,
                                  "SELECT started_at, chars_right, chars_total, tracked_cpm FROM "
                                  "(SELECT * FROM sessions WHERE mode = ?2 AND chars_total > 0 "
                                  "ORDER BY id DESC LIMIT ?1) ORDER BY id");
    if (!statement) return points;
    sqlite3_bind_int(statement.get(), 1, count);
    sqlite3_bind_int(statement.get(), 2, static_cast<int>(Mode::randomSend));
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        sqlite3_stmt* row = statement.get();
        points.push_back({columnText(row, 0), 100.0 * sqlite3_column_double(row, 1) / sqlite3_column_double(row, 2),
                          columnReal(row, 3)});
    }
    return points;
}

std::vector<CharAccuracy> HistoryStore::charAccuracy(std::int64_t sinceUnixMs) const {
    std::vector<CharAccuracy> accuracy;
    if (!on()) return accuracy;
    // started_at carries its offset, which julianday() takes into account; rounded to the
    // ms, so a start exactly at `sinceUnixMs` counts whatever the floating point does. A
    // start SQLite cannot read as a time (NULL) counts for no window.
    const char* sql =
        "SELECT c.ch, sum(c.result = 'right'), count(*) FROM char_results AS c "
        "JOIN sessions AS s ON s.id = c.session_id WHERE c.result IN ('right', 'wrong', 'missed') "
        "AND round((julianday(s.started_at) - 2440587.5) * 86400000.0) >= ?1 GROUP BY c.ch";
    forEachRow(db_, sql, sinceUnixMs, [&](sqlite3_stmt* row) {
        accuracy.push_back({columnText(row, 0), sqlite3_column_int(row, 1), sqlite3_column_int(row, 2)});
    });
    std::sort(accuracy.begin(), accuracy.end(), weakerFirst);
    return accuracy;
}

bool weakerFirst(const CharAccuracy& a, const CharAccuracy& b) {
    // Shares compared by cross-multiplying, so 1 of 3 and 2 of 6 tie exactly.
    const std::int64_t left = std::int64_t{a.right} * b.total, right = std::int64_t{b.right} * a.total;
    if (left != right) return left < right;
    if (a.total != b.total) return a.total > b.total;
    return a.ch < b.ch;
}

namespace {

// The CSV's names for the modes, by their number in the file.
constexpr const char* modeNames[] = {"oscillator", "note", "tape", "random_send"};
static_assert(std::size(modeNames) == modeCount);

struct ConnectionCloser {
    // _v2: a statement still open keeps the connection until it is finalized.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// RFC 4180: quoted when it holds a comma, a quote or a line break, its quotes doubled.
void appendCsvField(std::string& csv, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        csv += field;
    } else {
        appendQuoted(csv, field);
    }
}

// A value as the file holds it: NULL empty, integers as integers, reals in the fewest
// digits that read back to the same number, text in its plain form (an older file the
// program has not opened since holds it full-width; the export only reads).
std::string csvValue(sqlite3_stmt* row, int column, bool isMode) {
    char buffer[64];
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const sqlite3_int64 value = sqlite3_column_int64(row, column);
            // A mode a newer program wrote keeps its number.
            if (isMode && value >= 0 && value < modeCount) return modeNames[value];
            return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        }
        case SQLITE_FLOAT: {
            const double value = sqlite3_column_double(row, column);
            return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        }
        default:
            return plainText(columnText(row, column));
    }
}

// The sessions' columns, in the file's order: the CSV's columns.
std::vector<const char*> sessionColumns() {
    std::vector<const char*> names;
    for (const Column& column : columns)
        if (std::strcmp(column.table, "sessions") == 0) names.push_back(column.name);
    return names;
}

// Appends a row for each session, oldest first; SQLite's code for a read that failed.
int appendRows(sqlite3* db, std::string& csv) {
    const std::vector<const char*> names = sessionColumns();
    std::string select;
    for (const char* name : names) {
        // An older file lacks the later columns: they are empty in every row.
        int code = SQLITE_OK;
        const bool has = hasColumn(db, "sessions", name, code);
        if (code != SQLITE_OK) return code;
        select += (select.empty() ? "SELECT " : ", ") + std::string(has ? name : "NULL");
    }
    Statement rows = prepare(db, (select + " FROM sessions ORDER BY id").c_str());
    if (!rows) return sqlite3_errcode(db);
    int step = SQLITE_OK;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            if (i > 0) csv += ',';
            appendCsvField(csv, csvValue(rows.get(), i, std::strcmp(names[i], "mode") == 0));
        }
        csv += "\r\n";
    }
    return step == SQLITE_DONE ? SQLITE_OK : step;
}

// Appends a row for each session of the history file. False with `error` set when the
// file cannot be read; a file that is not there holds no sessions.
bool appendSessions(const std::string& historyPath, std::string& csv, std::string& error) {
    struct stat info {};
    if (::stat(historyPath.c_str(), &info) != 0 && errno == ENOENT) return true;
    // Even a read-only connection makes an empty write-ahead log and its index beside a
    // file on a write-ahead log; they are taken away again below.
    const std::string wal = historyPath + "-wal", shm = historyPath + "-shm";
    const bool walExisted = fileExists(wal), shmExisted = fileExists(shm);
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(historyPath.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, ConnectionCloser> db(opened);
    if (code != SQLITE_OK) {
        error = historyPath + " cannot be opened (" + reason(opened) + ")";
        return false;
    }
    sqlite3_extended_result_codes(opened, 1);
    sqlite3_busy_timeout(opened, 250);

    // One read transaction: the check and the rows see the same file.
    const char* locked = "is in use by a running Velkaro; close it and try again";
    FileCheck check = checkFile(opened, exec(opened, "BEGIN"), locked);
    if (check.state == HistoryStore::State::on) {
        int read = SQLITE_OK;
        // A new, empty file has no tables yet.
        if (hasTable(opened, "sessions", read)) read = appendRows(opened, csv);
        if (read != SQLITE_OK) check = failedRead(opened, read, locked);
    }
    // While our read holds the file no copy of the program can open them: it takes the
    // whole file before it looks at the log.
    if (sqlite3_txn_state(opened, "main") == SQLITE_TXN_READ) {
        if (!walExisted && isEmptyFile(wal)) ::unlink(wal.c_str());
        if (!shmExisted) ::unlink(shm.c_str());
    }
    exec(opened, "COMMIT");
    if (check.state == HistoryStore::State::on) return true;
    error = historyPath + " " + check.why;
    return false;
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder `path` names, without its trailing slashes: a folder that is there, or any
// path ending in '/'. Empty when it names a file.
std::string folderNamed(std::string path) {
    if (path.empty() || (path.back() != '/' && !isFolder(path))) return {};
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Whether two paths name one file, or would once it is made.
bool samePlace(const std::string& first, const std::string& second) {
    std::error_code error;
    if (std::filesystem::equivalent(first, second, error)) return true;
    const std::filesystem::path firstPlace = std::filesystem::weakly_canonical(first, error);
    if (error) return false;
    const std::filesystem::path secondPlace = std::filesystem::weakly_canonical(second, error);
    return !error && firstPlace == secondPlace;
}

}  // namespace

bool exportHistoryCsv(const std::string& historyPath, const std::string& csvPath, std::string& error) {
    // A folder's name gives the CSV none of its own.
    const std::string folder = folderNamed(csvPath);
    if (!folder.empty()) {
        error = csvPath + (isFolder(csvPath) ? " is a folder" : " names a folder") +
                "; give the CSV a file name, such as " + (folder == "/" ? "" : folder) + "/history.csv";
        return false;
    }
    std::string csv;
    for (const char* name : sessionColumns()) {
        if (!csv.empty()) csv += ',';
        csv += name;
    }
    csv += "\r\n";
    // Written over the history or its log, the CSV would take the sessions' place.
    for (const std::string& kept : {historyPath, historyPath + "-wal", historyPath + "-shm"}) {
        if (samePlace(csvPath, kept)) {
            error = csvPath + " is the history itself; the CSV needs a name of its own";
            return false;
        }
    }
    if (!appendSessions(historyPath, csv, error)) return false;
    // Under a name of its own beside the target: no file of the user's is overwritten on the way.
    const ErrorOr<void> written = replaceFile(csvPath, csv, TemporaryName::unique);
    if (!written.isError()) return true;
    error = csvPath + " cannot be written (" + written.error().message + ")";
    return false;
}
