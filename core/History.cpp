// The history file through SQLite. Opening reads and checks everything before anything
// is written, so a file that turns out to be damaged, in use or someone else's is closed
// untouched. Values always go in as bound parameters; the only SQL built from pieces is
// the table and column names below, which are ours.
#include "core/History.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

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
// Raised whenever the tables change in a way a newer reader must know about.
constexpr int schemaVersion = 1;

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

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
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

// Creates what is missing, in one transaction: tables, columns, indexes, the version.
int bringUpToDate(sqlite3* db) {
    int code = exec(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return code;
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
    // A newer program's version stays: its file still has every column we write.
    if (code == SQLITE_OK) {
        const std::string version = firstText(db, "PRAGMA user_version", code);
        if (code == SQLITE_OK && std::atoi(version.c_str()) < schemaVersion)
            code = exec(db, "PRAGMA user_version = " + std::to_string(schemaVersion));
    }
    if (code == SQLITE_OK) code = exec(db, "COMMIT");
    if (code != SQLITE_OK) exec(db, "ROLLBACK");
    return code;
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
}

void HistoryStore::open() {
    // Reading a file on a write-ahead log makes an empty log beside it; one we made is
    // taken away again if we do not keep the file.
    walExisted_ = fileExists(path_ + "-wal");
    const int opened =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
    std::string problem;
    SchemaCheck schema;
    if (code == SQLITE_OK) {
        const std::string check = firstText(db_, "PRAGMA quick_check(1)", code);
        if (code == SQLITE_OK && check != "ok") problem = oneLine(check);
    }
    if (code == SQLITE_OK && problem.empty()) {
        schema = checkSchema(db_);
        code = schema.code;
    }
    if (code == SQLITE_OK && problem.empty() && schema.notOurs.empty()) code = exec(db_, "COMMIT");
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
        turnOff(State::locked, "is locked by another program, perhaps another copy of Velkaro");
        return;
    }
    if (isDamage(code) || !problem.empty()) {
        turnOff(State::damaged, "is damaged (" + (problem.empty() ? reason(db_) : problem) + ")");
        return;
    }
    if (code != SQLITE_OK) {
        turnOff(State::cannotOpen, "cannot be read (" + reason(db_) + ")");
        return;
    }
    if (!schema.notOurs.empty()) {
        turnOff(State::damaged, "does not hold Velkaro's history (" + schema.notOurs + ")");
        return;
    }

    int walCode = SQLITE_OK;
    const std::string journal = firstText(db_, "PRAGMA journal_mode = WAL", walCode);
    if (walCode != SQLITE_OK || journal != "wal") {
        turnOff(State::cannotOpen, "cannot keep a write-ahead log (" + reason(db_) + ")");
        return;
    }
    // Each commit is on disk before save() returns.
    exec(db_, "PRAGMA synchronous = FULL");
    code = bringUpToDate(db_);
    if (code != SQLITE_OK) {
        turnOff(isDamage(code) ? State::damaged : State::cannotOpen,
                "could not be brought up to date (" + reason(db_) + ")");
        return;
    }
    state_ = State::on;
}

void HistoryStore::turnOff(State state, const std::string& why) {
    state_ = state;
    if (db_) {
        // A write-ahead log found beside the file stays as it is, not folded in.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        exec(db_, "ROLLBACK");
        sqlite3_close(db_);
        db_ = nullptr;
        const std::string wal = path_ + "-wal";
        if (!walExisted_ && isEmptyFile(wal)) ::unlink(wal.c_str());
    }
    report("history is off for this run: " + path_ + " " + why + "; the file was left as it is");
}

void HistoryStore::report(const std::string& line) const {
    problem_ = line;
    std::fprintf(stderr, "velkaro: %s\n", line.c_str());
}

std::int64_t HistoryStore::save(const SessionRecord& record) {
    if (!on()) return 0;
    const int mode = static_cast<int>(record.mode);
    if (mode < 0 || mode >= modeCount || (record.alphabet != Alphabet::latin && record.alphabet != Alphabet::kana)) {
        report("history: the session started " + record.startedAt + " was not saved (unknown mode or alphabet)");
        return 0;
    }
    int code = exec(db_, "BEGIN IMMEDIATE");
    std::int64_t id = 0;
    if (code == SQLITE_OK) {
        Statement session = prepare(db_,
                                    "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, "
                                    "decoded_text, tracked_cpm, marks) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!session) code = sqlite3_errcode(db_);
        if (session) {
            bindText(session.get(), 1, record.startedAt);
            bindText(session.get(), 2, record.endedAt);
            sqlite3_bind_int(session.get(), 3, mode);
            sqlite3_bind_text(session.get(), 4, alphabetName(record.alphabet), -1, SQLITE_STATIC);
            sqlite3_bind_int(session.get(), 5, record.speedCpm);
            bindText(session.get(), 6, record.decodedText);
            sqlite3_bind_double(session.get(), 7, record.trackedCpm);  // nan is kept as NULL
            sqlite3_bind_int(session.get(), 8, record.marks);
            code = sqlite3_step(session.get()) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db_);
            id = sqlite3_last_insert_rowid(db_);
        }
    }
    if (code == SQLITE_OK) {
        Statement event = prepare(db_, "INSERT INTO key_events (session_id, t_ms, down) VALUES (?1, ?2, ?3)");
        if (!event) code = sqlite3_errcode(db_);
        for (std::size_t i = 0; event && code == SQLITE_OK && i < record.events.size(); ++i) {
            sqlite3_reset(event.get());
            sqlite3_bind_int64(event.get(), 1, id);
            sqlite3_bind_int(event.get(), 2, record.events[i].tMs);
            sqlite3_bind_int(event.get(), 3, record.events[i].down ? 1 : 0);
            if (sqlite3_step(event.get()) != SQLITE_DONE) code = sqlite3_errcode(db_);
        }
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
                                  "tracked_cpm, marks FROM sessions "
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
        record.trackedCpm = sqlite3_column_type(row, 7) == SQLITE_NULL ? std::nan("") : sqlite3_column_double(row, 7);
        record.marks = sqlite3_column_int(row, 8);
        sessions.push_back(std::move(record));
    }
    return sessions;
}

std::vector<SessionEvent> HistoryStore::sessionEvents(std::int64_t sessionId) const {
    std::vector<SessionEvent> events;
    if (!on()) return events;
    Statement statement =
        prepare(db_, "SELECT t_ms, down FROM key_events WHERE session_id = ?1 ORDER BY rowid");
    if (!statement) return events;
    sqlite3_bind_int64(statement.get(), 1, sessionId);
    while (sqlite3_step(statement.get()) == SQLITE_ROW)
        events.push_back({sqlite3_column_int(statement.get(), 0), sqlite3_column_int(statement.get(), 1) != 0});
    return events;
}
