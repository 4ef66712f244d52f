// The practice history written out as CSV, for a spreadsheet or a script: `velkaro
// --export-history FILE.csv`.
#pragma once

#include <string>

#include "core/ErrorOr.h"

// What the user is to be told besides the file written.
struct CsvExport {
    // One line when there is something to say: the history was written by a newer Velkaro,
    // so the CSV holds only the columns this version knows. Empty otherwise.
    std::string note;
};

// Writes every session of the history file at `historyPath` to `csvPath` as CSV: a header
// line of the sessions' columns, then one row per session, oldest first (RFC 4180 quoting,
// UTF-8, CRLF line ends), the texts plain. The history is only read, whoever wrote it. A
// missing history file gives the header alone. An echo run is one row like any session;
// its tries stay in the history's echo_tries. The file is written beside its place and
// moved there at the end, so a failure leaves no half file. On failure one line, naming
// the path.
ErrorOr<CsvExport> exportHistoryCsv(const std::string& historyPath, const std::string& csvPath);
