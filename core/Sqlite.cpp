/*
 * Wraps the SQLite C interface so that each failure becomes an Error holding a one-line reason and
 * SQLite's extended code, which isDamage and isBusy sort by its primary code. A Statement is
 * prepared on a connection, then bound, stepped and read. It keeps that connection so a failed
 * step reports the connection's error, and its Finalizer releases the statement. exec and
 * firstText cover SQL that needs no binding, and the stat helpers look at files before a database
 * is opened.
 */
#include "core/Sqlite.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

namespace sql {

// SQLite messages can contain line breaks, and turning them into spaces keeps each reason on one
// line.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string reason(sqlite3* db) {
    // sqlite3_open leaves no connection only when it could not allocate one, so the reason given
    // is memory.
    if (!db) return "out of memory";
    const int systemError = sqlite3_system_errno(db);
    // Extended codes only where the connection asked for them: a failed open gives the plain
    // SQLITE_CANTOPEN.
    const int code = sqlite3_errcode(db);
    // The system's text is used only for open and I/O failures, where errno names the cause; an
    // open refused for permissions reads as strerror's message instead of SQLite's generic one.
    if (systemError != 0 && (code == SQLITE_CANTOPEN || (code & 0xff) == SQLITE_IOERR))
        return std::strerror(systemError);
    return oneLine(sqlite3_errmsg(db));
}

// The stored code is the extended one, so callers compare only its low byte, the primary code, as
// isDamage and isBusy do.
Error failure(sqlite3* db) { return {reason(db), db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM}; }

bool isDamage(const Error& error) {
    const int primary = error.code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isBusy(const Error& error) {
    const int primary = error.code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

ErrorOr<Statement> Statement::prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK)
        return failure(db);
    return Statement(db, statement);
}

void Statement::bind(int place, const Value& value) {
    sqlite3_stmt* statement = statement_.get();
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        sqlite3_bind_int64(statement, place, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_bind_double(statement, place, *real);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the bound value need not outlive the
        // Value.
        sqlite3_bind_text64(statement, place, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
        sqlite3_bind_null(statement, place);
    }
}

ErrorOr<bool> Statement::step() {
    const int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return failure(db_);
}

// Unlike step, an error is folded into false, the same as running out of rows.
bool Statement::stepToRow() { return sqlite3_step(statement_.get()) == SQLITE_ROW; }

ErrorOr<void> Statement::run() {
    // Steps until SQLITE_DONE and discards any rows; a failing step ends the loop with its error.
    while (TRY(step())) {
    }
    return {};
}

void Statement::reset() { sqlite3_reset(statement_.get()); }

bool Statement::isNull(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }

double Statement::real(int column) const {
    // NULL reads as NaN, which matches the score figures kept as NULL; sqlite3_column_double alone
    // would give 0.0.
    return isNull(column) ? std::nan("") : sqlite3_column_double(statement_.get(), column);
}

std::string Statement::text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
    // A NULL column has no text pointer and reads as an empty string.
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)));
}

Value Statement::value(int column) const {
    // The column's stored type picks the alternative, and a BLOB falls to the default and is read
    // as text.
    switch (sqlite3_column_type(statement_.get(), column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return integer(column);
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement_.get(), column);
        default:
            return text(column);
    }
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isEmptyFile(const std::string& path) {
    struct stat info {};
    // Only an existing regular file of zero bytes counts, so a missing path or a directory is not
    // empty.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

ErrorOr<void> exec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return failure(db);
    return {};
}

ErrorOr<std::string> firstText(sqlite3* db, const std::string& sql) {
    Statement statement = TRY(Statement::prepare(db, sql));
    // A query with no rows gives an empty string, the same as a NULL or empty first column.
    if (!TRY(statement.step())) return std::string();
    return statement.text(0);
}

}  // namespace sql
