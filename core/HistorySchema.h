// The history file's layout, defined once: its tables, their columns, how each column is
// written from the record its row stands for and read back into it, and how it goes into
// the CSV. The store's INSERTs and SELECTs, the CSV's header and rows, the check of a file
// as it is opened and what an older file is given all come from the tables below.
//
// A history file grows only by new tables and columns; none is ever renamed or dropped.
// Tables are made with their first column and every other column is added when missing, so
// a new file and an old one missing later columns take one path. PRAGMA user_version tells
// the layout; a file of a higher one than ours was written by a newer Velkaro.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>
#include <string>

#include "core/ErrorOr.h"
#include "core/History.h"
#include "core/PlainText.h"
#include "core/Sqlite.h"

namespace history {

// From this layout on the texts are kept in their plain form (core/PlainText.h); the
// program wrote them full-width before.
constexpr int plainTextVersion = 2;
// From this layout on sessions may be copied texts (mode 4), with their answer, speed,
// lesson and material, and char_results their response times. An older file gets the
// columns as it is opened; its rows keep NULL in them.
constexpr int copyVersion = 3;
// From this layout on sessions may be echo runs (mode 5), their tries in echo_tries. An older
// file gets the table as it is opened.
constexpr int echoVersion = 4;
// The layout this program writes. Raised whenever the tables change in a way a reader must
// know about.
constexpr int version = echoVersion;

// Where a column's value comes from as a row is written.
enum class Source {
    field,    // the record: write() and read()
    rowId,    // the number SQLite gives the row (sessions.id): read back, never written
    session,  // the id of the session the row belongs to: written, not read back
    // The row's place among its session's rows, from 1: written, and the order they are read
    // back in, for a table whose order means something to other tools too (VACUUM may
    // renumber rowids).
    place,
};

// How a column keeps its text: as given, or in the plain form (the texts the screen shows
// full-width).
enum class Form { asGiven, plain };

// How a column is written in the CSV: as the file holds it, or a mode by its name.
enum class CsvForm { asStored, modeName };

// The CSV's names for the modes, by their number in the file; the modes a row may hold.
inline constexpr const char* modeNames[] = {"oscillator", "note", "tape", "random_send", "copy", "echo"};
static_assert(std::size(modeNames) >= modeCount && std::size(modeNames) == static_cast<int>(Mode::echo) + 1);

// The materials a copied text comes from, by the names the file keeps.
inline constexpr const char* materialNames[] = {"koch",      "groups",        "words",
                                                "callsigns", "abbreviations", "file"};

// The names of the tables and of the columns the store's own queries name; the tables below
// are made with these.
namespace name {
inline constexpr const char* sessions = "sessions";
inline constexpr const char* keyEvents = "key_events";
inline constexpr const char* charResults = "char_results";
inline constexpr const char* echoTries = "echo_tries";
inline constexpr const char* id = "id";
inline constexpr const char* startedAt = "started_at";
inline constexpr const char* mode = "mode";
inline constexpr const char* trackedCpm = "tracked_cpm";
inline constexpr const char* marks = "marks";
inline constexpr const char* effectiveCpm = "effective_cpm";
inline constexpr const char* charsTotal = "chars_total";
inline constexpr const char* charsRight = "chars_right";
inline constexpr const char* sessionId = "session_id";
inline constexpr const char* ch = "ch";
inline constexpr const char* result = "result";
}  // namespace name

template <typename Record>
struct Column {
    const char* name;
    // Its type as it is made: by CREATE TABLE for a table's first column, by ALTER TABLE for
    // the others.
    const char* type;
    bool first;  // in every history file: a table without it is not ours
    Source source = Source::field;
    // The record's value for it (NaN as NULL), before any plain form is made.
    sql::Value (*write)(const Record& record) = nullptr;
    // Sets the record from the row's `column`. False when the row holds a value this version
    // does not know (a mode, an alphabet, a verdict another program wrote): not ours to show.
    bool (*read)(Record& record, const sql::Statement& row, int column) = nullptr;
    Form form = Form::asGiven;
    CsvForm csv = CsvForm::asStored;
    // For a column of a few known values (a mode, an alphabet, a verdict): whether the
    // record's is one of them, as read() takes back. nullptr: any value is.
    bool (*known)(const Record& record) = nullptr;
};

template <typename Record>
struct Table {
    const char* name;
    bool first;  // in every history file: a file with tables but without this one is not ours
    std::span<const Column<Record>> columns;
};

// One row a finished session; its key's edges; its score's characters; an echo run's tries.
// Made in this order.
extern const Table<SessionRecord> sessions;
extern const Table<SessionEvent> keyEvents;
extern const Table<CharRow> charResults;
extern const Table<EchoTry> echoTries;

// The record's value for `column` as the file holds it.
template <typename Record>
sql::Value stored(const Column<Record>& column, const Record& record) {
    sql::Value value = column.write(record);
    if (auto* text = std::get_if<std::string>(&value); text && column.form == Form::plain)
        *text = plainText(*text);
    return value;
}

// "INSERT INTO table (a, b) VALUES (?1, ?2)" over the columns a row writes.
template <typename Record>
std::string insertSql(const Table<Record>& table) {
    std::string names, places;
    int place = 0;
    for (const Column<Record>& column : table.columns) {
        if (column.source == Source::rowId) continue;
        const std::string comma = ++place > 1 ? ", " : "";
        names += comma + column.name;
        places += comma + "?" + std::to_string(place);
    }
    return std::string("INSERT INTO ") + table.name + " (" + names + ") VALUES (" + places + ")";
}

// Binds `record` to a statement of insertSql(table); `sessionId` is the session's the row
// belongs to, `rowPlace` its place among that session's rows (from 1).
template <typename Record>
void bindRow(sql::Statement& insert, const Table<Record>& table, const Record& record,
             std::int64_t sessionId = 0, std::int64_t rowPlace = 1) {
    int place = 0;
    for (const Column<Record>& column : table.columns) {
        if (column.source == Source::session) insert.bind(++place, sessionId);
        if (column.source == Source::place) insert.bind(++place, rowPlace);
        if (column.source == Source::field) insert.bind(++place, stored(column, record));
    }
}

// Whether a row's column is read back into its record.
template <typename Record>
bool readBack(const Column<Record>& column) {
    return column.source == Source::field || column.source == Source::rowId;
}

// "a, b": the columns a row reads back, in the order readRow takes them.
template <typename Record>
std::string selectList(const Table<Record>& table) {
    std::string names;
    for (const Column<Record>& column : table.columns)
        if (readBack(column)) names += (names.empty() ? "" : ", ") + std::string(column.name);
    return names;
}

// Reads the current row of a SELECT of selectList(table) into `record`. False when it holds a
// value this version does not know.
template <typename Record>
bool readRow(const sql::Statement& row, const Table<Record>& table, Record& record) {
    int place = 0;
    for (const Column<Record>& column : table.columns) {
        if (!readBack(column)) continue;
        if (!column.read(record, row, place++)) return false;
    }
    return true;
}

// The column holding the id of the session a row belongs to (session_id).
template <typename Record>
const char* sessionKey(const Table<Record>& table) {
    for (const Column<Record>& column : table.columns)
        if (column.source == Source::session) return column.name;
    return nullptr;
}

// What a session's rows are read back in the order of: their place where the table keeps
// one, else the order they were written in.
template <typename Record>
std::string rowOrder(const Table<Record>& table) {
    for (const Column<Record>& column : table.columns)
        if (column.source == Source::place) return std::string(column.name) + ", rowid";
    return "rowid";
}

// Whether each of the record's values is one its column knows, so it reads back as written.
template <typename Record>
bool knowsValues(const Table<Record>& table, const Record& record) {
    for (const Column<Record>& column : table.columns)
        if (column.known && !column.known(record)) return false;
    return true;
}

// Whether the file has a table by that name (a view or an index does not count), or a
// table that column.
ErrorOr<bool> hasTable(sqlite3* db, const char* table);
ErrorOr<bool> hasColumn(sqlite3* db, const char* table, const char* column);

// How a file stands against our layout.
struct Layout {
    bool empty = false;   // no tables at all: everything is still to be made
    std::string notOurs;  // why it is not Velkaro's history; empty when it is
    int version = 0;      // its PRAGMA user_version
};

// What reading a history file found: on when it reads whole and holds our history, else how
// it stands and what to say after its path.
struct FileCheck {
    HistoryStore::State state = HistoryStore::State::on;
    std::string why;
    Layout layout;  // when on
};

// Reads the whole file and checks its tables, within the transaction whose BEGIN gave
// `begun`; the transaction is left open. `locked` is what to say when someone else holds the
// file.
FileCheck checkFile(sqlite3* db, const ErrorOr<void>& begun, const char* locked);
// A read (or the lock for it) that failed, told as checkFile tells it.
FileCheck failedRead(const Error& error, const char* locked);

// Brings a file of ours of this layout or an older one up to date, in one transaction:
// missing tables, columns and indexes made, an older layout's rows made plain, its
// user_version raised. Nothing of it is kept when it fails.
ErrorOr<void> bringUpToDate(sqlite3* db);

}  // namespace history
