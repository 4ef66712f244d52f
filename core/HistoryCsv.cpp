// The CSV: the sessions' columns as core/HistorySchema defines them, read from the history
// through a connection that only reads.
#include "core/HistoryCsv.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string_view>
#include <variant>

#include "core/FileReplace.h"
#include "core/HistorySchema.h"
#include "core/PlainText.h"
#include "core/Quoted.h"
#include "core/Sqlite.h"

namespace {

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
std::string csvValue(const sql::Value& value, history::CsvForm form) {
    char buffer[64];
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        // A mode another program wrote keeps its number.
        if (form == history::CsvForm::modeName && *integer >= 0 &&
            *integer < static_cast<std::int64_t>(std::size(history::modeNames)))
            return history::modeNames[*integer];
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, *integer).ptr);
    }
    if (const auto* real = std::get_if<double>(&value))
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, *real).ptr);
    if (const auto* text = std::get_if<std::string>(&value)) return plainText(*text);
    return {};
}

std::string header() {
    std::string csv;
    for (const auto& column : history::sessions.columns)
        csv += (csv.empty() ? "" : ",") + std::string(column.name);
    return csv + "\r\n";
}

// Appends a row for each session, oldest first.
ErrorOr<void> appendRows(sqlite3* db, std::string& csv) {
    const auto& columns = history::sessions.columns;
    std::string select;
    for (const auto& column : columns) {
        // An older file lacks the later columns: they are empty in every row.
        const bool has = TRY(history::hasColumn(db, history::sessions.name, column.name));
        select += (select.empty() ? "SELECT " : ", ") + std::string(has ? column.name : "NULL");
    }
    sql::Statement rows = TRY(sql::Statement::prepare(
        db, select + " FROM " + history::sessions.name + " ORDER BY " + history::name::id));
    while (TRY(rows.step())) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) csv += ',';
            appendCsvField(csv, csvValue(rows.value(static_cast<int>(i)), columns[i].csv));
        }
        csv += "\r\n";
    }
    return {};
}

// Appends a row for each session of the history file; a file that is not there holds no
// sessions.
ErrorOr<CsvExport> appendSessions(const std::string& historyPath, std::string& csv) {
    struct stat info {};
    if (::stat(historyPath.c_str(), &info) != 0 && errno == ENOENT) return CsvExport{};
    // Even a read-only connection makes an empty write-ahead log and its index beside a
    // file on a write-ahead log; they are taken away again below.
    const std::string wal = historyPath + "-wal", shm = historyPath + "-shm";
    const bool walExisted = sql::fileExists(wal), shmExisted = sql::fileExists(shm);
    sqlite3* opened = nullptr;
    const int code = sqlite3_open_v2(historyPath.c_str(), &opened, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, ConnectionCloser> db(opened);
    if (code != SQLITE_OK)
        return Error{historyPath + " cannot be opened (" + sql::reason(opened) + ")", code};
    sqlite3_extended_result_codes(opened, 1);
    sqlite3_busy_timeout(opened, 250);

    // One read transaction: the check and the rows see the same file.
    const char* locked = "is in use by a running Velkaro; close it and try again";
    history::FileCheck check = history::checkFile(opened, sql::exec(opened, "BEGIN"), locked);
    // A new, empty file has no tables yet.
    if (check.state == HistoryStore::State::on && !check.layout.empty) {
        if (ErrorOr<void> read = appendRows(opened, csv); read.isError())
            check = history::failedRead(read.error(), locked);
    }
    // While our read holds the file no copy of the program can open them: it takes the
    // whole file before it looks at the log.
    if (sqlite3_txn_state(opened, "main") == SQLITE_TXN_READ) {
        if (!walExisted && sql::isEmptyFile(wal)) ::unlink(wal.c_str());
        if (!shmExisted) ::unlink(shm.c_str());
    }
    static_cast<void>(sql::exec(opened, "COMMIT"));
    if (check.state != HistoryStore::State::on) return Error{historyPath + " " + check.why};
    // A newer layout only adds tables and columns to ours: those we know read as they did.
    CsvExport exported;
    if (check.layout.version > history::version)
        exported.note = historyPath + " was written by a newer Velkaro (version " +
                        std::to_string(check.layout.version) +
                        "); the CSV holds the columns this version knows";
    return exported;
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

ErrorOr<CsvExport> exportHistoryCsv(const std::string& historyPath, const std::string& csvPath) {
    // A folder's name gives the CSV none of its own.
    const std::string folder = folderNamed(csvPath);
    if (!folder.empty())
        return Error{csvPath + (isFolder(csvPath) ? " is a folder" : " names a folder") +
                     "; give the CSV a file name, such as " + (folder == "/" ? "" : folder) + "/history.csv"};
    // Written over the history or its log, the CSV would take the sessions' place.
    for (const std::string& kept : {historyPath, historyPath + "-wal", historyPath + "-shm"})
        if (samePlace(csvPath, kept))
            return Error{csvPath + " is the history itself; the CSV needs a name of its own"};
    std::string csv = header();
    const CsvExport exported = TRY(appendSessions(historyPath, csv));
    // Under a name of its own beside the target: no file of the user's is overwritten on the way.
    if (ErrorOr<void> written = replaceFile(csvPath, csv, TemporaryName::unique); written.isError())
        return Error{csvPath + " cannot be written (" + written.error().message + ")", written.error().code};
    return exported;
}
