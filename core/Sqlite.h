// The little of SQLite the history uses: a prepared statement that binds and reads by place,
// and failures as ErrorOr. A failure's Error holds SQLite's extended result code, by which
// the history tells a damaged file from a busy one, and the reason for the user: the
// system's words when a system call failed, SQLite's own otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "core/ErrorOr.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

// One value as SQLite keeps it: NULL, an integer, a real or text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// One line, whatever SQLite's message spans.
std::string oneLine(std::string text);
// What went wrong on `db` just now, on one line; "out of memory" without a connection.
std::string reason(sqlite3* db);
// The failure `db` reports just now.
Error failure(sqlite3* db);
// Not a database, or a damaged one.
bool isDamage(const Error& error);
// Held by another connection.
bool isBusy(const Error& error);

class Statement {
public:
    static ErrorOr<Statement> prepare(sqlite3* db, const std::string& sql);

    // Places are numbered from 1, as ?1, ?2 in the SQL.
    void bind(int place, const Value& value);
    // To the next row: true when there is one, false past the last.
    ErrorOr<bool> step();
    // The same, for a read that a failure only ends early (what a page shows): true while
    // there is a row.
    bool stepToRow();
    // Steps a statement that gives no rows (an INSERT) to its end.
    ErrorOr<void> run();
    // Ready to run again; the values bound stay until bound anew.
    void reset();

    // The current row's columns, numbered from 0.
    bool isNull(int column) const;
    std::int64_t integer(int column) const;  // NULL as 0
    double real(int column) const;           // NULL as NaN
    std::string text(int column) const;      // NULL as empty
    Value value(int column) const;           // as the file holds it

private:
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

// For the files SQLite makes beside a database, even to read it (its write-ahead log,
// <path>-wal, and the log's index, <path>-shm), which the history takes away again when it
// made them: whether a file is there, and whether it is a regular file and empty.
bool fileExists(const std::string& path);
bool isEmptyFile(const std::string& path);

// Runs SQL without values or rows: pragmas, transactions, the tables' definitions.
ErrorOr<void> exec(sqlite3* db, const std::string& sql);
// The first column of the first row the SQL gives, as text; empty when it gives no row.
ErrorOr<std::string> firstText(sqlite3* db, const std::string& sql);

}  // namespace sql
