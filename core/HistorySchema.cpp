// The tables, and how a file is checked against them and brought up to date. Opening reads
// and checks everything before anything is written, so a file that turns out to be damaged,
// in use or someone else's is closed untouched. Values always go in as bound parameters; the
// only SQL built from pieces is the table and column names below, which are ours.
#include "core/HistorySchema.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace history {

namespace {

template <typename Member>
struct MemberOf;
template <typename Class, typename Type>
struct MemberOf<Type Class::*> {
    using Record = Class;
    using Field = Type;
};

template <typename Field>
struct IsOptional : std::false_type {};
template <typename Value>
struct IsOptional<std::optional<Value>> : std::true_type {};

// A field as the file holds it: text, an integer (a flag as 1 or 0), or a real (NaN as NULL);
// an optional one without a value as NULL.
template <typename Field>
sql::Value valueOf(const Field& field) {
    if constexpr (IsOptional<Field>::value) {
        return field ? valueOf(*field) : sql::Value();
    } else if constexpr (std::is_same_v<Field, std::string>) {
        return field;
    } else if constexpr (std::is_same_v<Field, double>) {
        return std::isnan(field) ? sql::Value() : sql::Value(field);
    } else {
        return static_cast<std::int64_t>(field);
    }
}

template <typename Field>
void take(Field& field, const sql::Statement& row, int column) {
    if constexpr (IsOptional<Field>::value) {
        if (row.isNull(column)) {
            field.reset();
        } else {
            take(field.emplace(), row, column);
        }
    } else if constexpr (std::is_same_v<Field, std::string>) {
        field = row.text(column);
    } else if constexpr (std::is_same_v<Field, double>) {
        field = row.real(column);
    } else if constexpr (std::is_same_v<Field, bool>) {
        field = row.integer(column) != 0;
    } else {
        field = static_cast<Field>(row.integer(column));
    }
}

// A column holding one field of its table's record.
template <auto member>
constexpr auto field(const char* name, const char* type, bool first, Form form = Form::asGiven) {
    using Record = typename MemberOf<decltype(member)>::Record;
    return Column<Record>{
        name,
        type,
        first,
        Source::field,
        [](const Record& record) { return valueOf(record.*member); },
        [](Record& record, const sql::Statement& row, int column) {
            take(record.*member, row, column);
            return true;
        },
        form,
    };
}

// A column holding one field of a part of the session that only some sessions have (a
// score, a copied text's answer): NULL for a session without it. A session is read as
// having the part when any of its columns holds a value, as chars_total does for every
// scored session and material for every copied text; a NULL real of it reads as NaN.
template <auto part, auto member>
constexpr Column<SessionRecord> partField(const char* name, const char* type, Form form) {
    return {
        name,
        type,
        false,
        Source::field,
        [](const SessionRecord& record) {
            const auto& value = record.*part;
            return value ? valueOf((*value).*member) : sql::Value();
        },
        [](SessionRecord& record, const sql::Statement& row, int column) {
            if (row.isNull(column)) return true;
            auto& value = record.*part;
            take((value ? *value : value.emplace()).*member, row, column);
            return true;
        },
        form,
    };
}

template <auto member>
constexpr Column<SessionRecord> scoreField(const char* name, const char* type, Form form = Form::asGiven) {
    return partField<&SessionRecord::score, member>(name, type, form);
}

template <auto member>
constexpr Column<SessionRecord> copiedField(const char* name, const char* type, Form form = Form::asGiven) {
    return partField<&SessionRecord::copied, member>(name, type, form);
}

// A column holding one of `values` by its name (nameOf). A name we do not know is another
// program's: its row is not ours to show.
template <auto member, const auto& values, auto nameOf>
constexpr auto namedField(const char* name) {
    using Record = typename MemberOf<decltype(member)>::Record;
    return Column<Record>{
        name,
        "TEXT",
        true,
        Source::field,
        [](const Record& record) { return sql::Value(std::string(nameOf(record.*member))); },
        [](Record& record, const sql::Statement& row, int column) {
            const std::string text = row.text(column);
            for (const auto value : values) {
                if (text != nameOf(value)) continue;
                record.*member = value;
                return true;
            }
            return false;
        },
        Form::asGiven,
        CsvForm::asStored,
        [](const Record& record) {
            for (const auto value : values)
                if (record.*member == value) return true;
            return false;
        },
    };
}

constexpr Alphabet alphabets[] = {Alphabet::latin, Alphabet::kana};
constexpr const char* alphabetName(Alphabet alphabet) {
    return alphabet == Alphabet::kana ? "kana" : "latin";
}
constexpr CharVerdict verdicts[] = {CharVerdict::right, CharVerdict::wrong, CharVerdict::missed,
                                    CharVerdict::extra};

constexpr bool knownMode(std::int64_t mode) {
    return mode >= 0 && mode < static_cast<std::int64_t>(std::size(modeNames));
}

bool knownMaterial(std::string_view material) {
    for (const char* name : materialNames)
        if (material == name) return true;
    return false;
}

// A copied text's material, by its name; NULL for other sessions. A name we do not know is
// another program's: its row is not ours to show.
constexpr Column<SessionRecord> materialColumn{
    "material",
    "TEXT",
    false,
    Source::field,
    [](const SessionRecord& record) {
        return record.copied ? sql::Value(record.copied->material) : sql::Value();
    },
    [](SessionRecord& record, const sql::Statement& row, int column) {
        if (row.isNull(column)) return true;
        const std::string material = row.text(column);
        if (!knownMaterial(material)) return false;
        (record.copied ? *record.copied : record.copied.emplace()).material = material;
        return true;
    },
    Form::asGiven,
    CsvForm::asStored,
    [](const SessionRecord& record) { return !record.copied || knownMaterial(record.copied->material); },
};

constexpr Column<SessionRecord> modeColumn{
    name::mode,
    "INTEGER",
    true,
    Source::field,
    [](const SessionRecord& record) { return sql::Value(std::int64_t{static_cast<int>(record.mode)}); },
    [](SessionRecord& record, const sql::Statement& row, int column) {
        const sql::Value value = row.value(column);
        const auto* mode = std::get_if<std::int64_t>(&value);
        if (!mode || !knownMode(*mode)) return false;
        record.mode = static_cast<Mode>(*mode);
        return true;
    },
    Form::asGiven,
    CsvForm::modeName,
    [](const SessionRecord& record) { return knownMode(static_cast<int>(record.mode)); },
};

constexpr const char* sessionReference = "INTEGER NOT NULL REFERENCES sessions (id)";

constinit const Column<SessionRecord> sessionColumns[] = {
    {name::id, "INTEGER PRIMARY KEY", true, Source::rowId, nullptr,
     [](SessionRecord& record, const sql::Statement& row, int column) {
         record.id = row.integer(column);
         return true;
     }},
    field<&SessionRecord::startedAt>(name::startedAt, "TEXT", true),
    field<&SessionRecord::endedAt>("ended_at", "TEXT", true),
    modeColumn,
    namedField<&SessionRecord::alphabet, alphabets, alphabetName>("alphabet"),
    field<&SessionRecord::speedCpm>("speed_cpm", "INTEGER", true),
    field<&SessionRecord::decodedText>("decoded_text", "TEXT", true, Form::plain),
    field<&SessionRecord::trackedCpm>(name::trackedCpm, "REAL", true),
    field<&SessionRecord::marks>(name::marks, "INTEGER", true),
    // Scoring against the sent text; NULL for other sessions.
    scoreField<&TextScore::sentText>("sent_text", "TEXT", Form::plain),
    scoreField<&TextScore::charsTotal>(name::charsTotal, "INTEGER"),
    scoreField<&TextScore::charsRight>(name::charsRight, "INTEGER"),
    scoreField<&TextScore::offsetRmsDots>("offset_rms_dots", "REAL"),
    scoreField<&TextScore::lengthRmsDots>("length_rms_dots", "REAL"),
    scoreField<&TextScore::dashDotRatio>("dash_dot_ratio", "REAL"),
    scoreField<&TextScore::charGapDots>("char_gap_dots", "REAL"),
    scoreField<&TextScore::wordGapDots>("word_gap_dots", "REAL"),
    // A copied text's; NULL for other sessions.
    copiedField<&CopiedText::typedText>("typed_text", "TEXT", Form::plain),
    copiedField<&CopiedText::effectiveCpm>(name::effectiveCpm, "INTEGER"),
    copiedField<&CopiedText::lesson>("lesson", "INTEGER"),  // NULL outside the Koch lessons too
    materialColumn,
};

constinit const Column<SessionEvent> eventColumns[] = {
    {name::sessionId, sessionReference, true, Source::session},
    field<&SessionEvent::tMs>("t_ms", "INTEGER", true),
    field<&SessionEvent::down>("down", "INTEGER", true),
};

constinit const Column<EchoTry> echoTryColumns[] = {
    {name::sessionId, sessionReference, true, Source::session},
    {"ordinal", "INTEGER", true, Source::place},  // the try's place in its run, from 1
    field<&EchoTry::item>("item", "TEXT", true, Form::plain),
    field<&EchoTry::keyedText>("keyed_text", "TEXT", true, Form::plain),
    field<&EchoTry::right>("right", "INTEGER", true),  // 1 right, 0 not
};

constinit const Column<CharRow> charColumns[] = {
    {name::sessionId, sessionReference, true, Source::session},
    field<&CharRow::ch>(name::ch, "TEXT", true, Form::plain),
    namedField<&CharRow::verdict, verdicts, verdictName>(name::result),  // right, wrong, missed or extra
    field<&CharRow::responseMs>("response_ms", "REAL", false),           // copying; NULL where not measured
};

// Calls `f` on each table, in the order they are made, until it fails.
template <typename F>
ErrorOr<void> forEachTable(F f) {
    TRY(f(sessions));
    TRY(f(keyEvents));
    TRY(f(charResults));
    TRY(f(echoTries));
    return {};
}

// Whether the query, given its two text parameters, finds a row.
ErrorOr<bool> findsRow(sqlite3* db, const char* sql, const char* first, const char* second) {
    sql::Statement statement = TRY(sql::Statement::prepare(db, sql));
    statement.bind(1, std::string(first));
    statement.bind(2, std::string(second));
    return statement.step();
}

ErrorOr<int> userVersion(sqlite3* db) {
    return std::atoi(TRY(sql::firstText(db, "PRAGMA user_version")).c_str());
}

ErrorOr<Layout> readLayout(sqlite3* db) {
    Layout layout;
    layout.version = TRY(userVersion(db));
    layout.empty = TRY(sql::firstText(db, "SELECT count(*) FROM sqlite_schema")) == "0";
    if (layout.empty) return layout;
    TRY(forEachTable([&](const auto& table) -> ErrorOr<void> {
        if (!layout.notOurs.empty()) return {};
        if (!TRY(hasTable(db, table.name))) {
            if (table.first) layout.notOurs = std::string("no table ") + table.name;
            return {};
        }
        for (const auto& column : table.columns) {
            if (!column.first || TRY(hasColumn(db, table.name, column.name))) continue;
            layout.notOurs = std::string("table ") + table.name + " has no column " + column.name;
            return {};
        }
        return {};
    }));
    return layout;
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
ErrorOr<void> makeTextsPlain(sqlite3* db) {
    if (sqlite3_create_function_v2(db, "plain_text", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   plainTextFunction, nullptr, nullptr, nullptr) != SQLITE_OK)
        return sql::failure(db);
    return forEachTable([&](const auto& table) -> ErrorOr<void> {
        for (const auto& column : table.columns) {
            if (column.form != Form::plain) continue;
            const std::string name = column.name, plain = "plain_text(" + name + ")";
            TRY(sql::exec(db, std::string("UPDATE ") + table.name + " SET " + name + " = " + plain +
                                  " WHERE " + name + " IS NOT " + plain));
        }
        return {};
    });
}

// Makes what is missing: tables, columns, then the indexes of the sessions' rows.
ErrorOr<void> addMissing(sqlite3* db) {
    TRY(forEachTable([&](const auto& table) -> ErrorOr<void> {
        const auto& first = table.columns.front();
        if (!TRY(hasTable(db, table.name)))
            TRY(sql::exec(
                db, std::string("CREATE TABLE ") + table.name + " (" + first.name + " " + first.type + ")"));
        for (const auto& column : table.columns) {
            if (TRY(hasColumn(db, table.name, column.name))) continue;
            TRY(sql::exec(db, std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + column.name + " " +
                                  column.type));
        }
        return {};
    }));
    return forEachTable([&](const auto& table) -> ErrorOr<void> {
        if (const char* key = sessionKey(table))
            TRY(sql::exec(db, std::string("CREATE INDEX IF NOT EXISTS ") + table.name + "_by_session ON " +
                                  table.name + " (" + key + ")"));
        return {};
    });
}

ErrorOr<void> update(sqlite3* db) {
    TRY(addMissing(db));
    const int was = TRY(userVersion(db));
    if (was < plainTextVersion) TRY(makeTextsPlain(db));
    if (was < version) TRY(sql::exec(db, "PRAGMA user_version = " + std::to_string(version)));
    return {};
}

}  // namespace

constinit const Table<SessionRecord> sessions{name::sessions, true, sessionColumns};
constinit const Table<SessionEvent> keyEvents{name::keyEvents, true, eventColumns};
constinit const Table<CharRow> charResults{name::charResults, false, charColumns};
constinit const Table<EchoTry> echoTries{name::echoTries, false, echoTryColumns};

ErrorOr<bool> hasTable(sqlite3* db, const char* table) {
    return findsRow(db, "SELECT 1 FROM sqlite_schema WHERE name = ?1 AND type = ?2", table, "table");
}

ErrorOr<bool> hasColumn(sqlite3* db, const char* table, const char* column) {
    return findsRow(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", table, column);
}

FileCheck failedRead(const Error& error, const char* locked) {
    using State = HistoryStore::State;
    if (sql::isBusy(error)) return {State::locked, locked, {}};
    if (sql::isDamage(error)) return {State::damaged, "is damaged (" + error.message + ")", {}};
    // Reading a file on a write-ahead log needs its log beside it, or the right to make it.
    if (error.code == SQLITE_READONLY_DIRECTORY)
        return {State::cannotOpen, "cannot be read (its folder may not be written to)", {}};
    return {State::cannotOpen, "cannot be read (" + error.message + ")", {}};
}

FileCheck checkFile(sqlite3* db, const ErrorOr<void>& begun, const char* locked) {
    if (begun.isError()) return failedRead(begun.error(), locked);
    ErrorOr<std::string> integrity = sql::firstText(db, "PRAGMA quick_check(1)");
    if (integrity.isError()) return failedRead(integrity.error(), locked);
    if (integrity.value() != "ok")
        return {HistoryStore::State::damaged, "is damaged (" + sql::oneLine(integrity.value()) + ")", {}};
    ErrorOr<Layout> layout = readLayout(db);
    if (layout.isError()) return failedRead(layout.error(), locked);
    if (!layout.value().notOurs.empty())
        return {HistoryStore::State::damaged,
                "does not hold Velkaro's history (" + layout.value().notOurs + ")",
                {}};
    return {HistoryStore::State::on, {}, layout.releaseValue()};
}

ErrorOr<void> bringUpToDate(sqlite3* db) {
    TRY(sql::exec(db, "BEGIN IMMEDIATE"));
    ErrorOr<void> done = update(db);
    if (!done.isError()) done = sql::exec(db, "COMMIT");
    // The failure's reason was taken before the rollback's own message could take its place.
    if (done.isError()) static_cast<void>(sql::exec(db, "ROLLBACK"));
    return done;
}

}  // namespace history
