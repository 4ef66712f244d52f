// The practice history written out as CSV, for a spreadsheet or a script: `velkaro
// --export-history FILE.csv`.
#pragma once

#include <string>

#include "core/ErrorOr.h"

// Writes every session of the history file at `historyPath` to `csvPath` as CSV: a header
// line of the sessions' columns, then one row per session, oldest first (RFC 4180 quoting,
// UTF-8, CRLF line ends), the texts plain. The history is only read. A
// missing history file gives the header alone. The file is written beside its place and
// moved there at the end, so a failure leaves no half file. On failure one line, naming
// the path.
ErrorOr<void> exportHistoryCsv(const std::string& historyPath, const std::string& csvPath);
