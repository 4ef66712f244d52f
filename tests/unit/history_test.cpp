// config/history.db: sessions and their key events kept and read back; files that
// cannot be used (damaged, someone else's, locked, unreachable, a newer Velkaro's) turn
// history off with one line and are left byte for byte as they were; a crash or a full disk
// loses at most the session being written. The CSV export.
#include "core/History.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/PracticeLog.h"
#include "core/CopyRecord.h"
#include "core/HistoryCsv.h"
#include "core/HistorySchema.h"
#include "core/PlainText.h"
#include "tests/unit/Child.h"

namespace fs = std::filesystem;

namespace {

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs SQL on the file through a plain connection of its own, as another tool would.
void runSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(code, SQLITE_OK) << message << "\n" << sql;
}

// One text value from the file, through a plain connection.
std::string querySql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// The tables as layouts 1 and 2 had them, before copied texts.
const std::string tablesBeforeCopying =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY, started_at TEXT, ended_at TEXT, mode INTEGER, "
    "alphabet TEXT, speed_cpm INTEGER, decoded_text TEXT, tracked_cpm REAL, marks INTEGER, "
    "sent_text TEXT, chars_total INTEGER, chars_right INTEGER, offset_rms_dots REAL, length_rms_dots REAL, "
    "dash_dot_ratio REAL, char_gap_dots REAL, word_gap_dots REAL);"
    "CREATE TABLE key_events (session_id INTEGER NOT NULL REFERENCES sessions (id), t_ms INTEGER, "
    "down INTEGER);"
    "CREATE TABLE char_results (session_id INTEGER NOT NULL REFERENCES sessions (id), ch TEXT, "
    "result TEXT);";

// A history as the program wrote it before the texts were kept plain (layout 1): the
// letters, digits and punctuation full-width as the screen shows them. Two sessions, the
// second scored with an extra character keyed as an unknown code.
void writeFullWidthHistory(const fs::path& path) {
    runSql(path,
           tablesBeforeCopying +
               "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, "
               "tracked_cpm, marks) VALUES ('2026-12-01T10:00:00+09:00', '2026-12-01T10:05:00+09:00', 0, "
               "'latin', 60, "
               "'ＣＱ ＤＥ ＪＡ１ＡＢＣ ？ イロハ、', 58.5, 1);"
               "INSERT INTO sessions VALUES (2, '2026-12-02T10:00:00+09:00', '2026-12-02T10:01:00+09:00', 3, "
               "'latin', 60, 'Ｑ５‐ [..--]', 61.0, 4, 'Ｑ５‐（ Ａ', 5, 3, 0.25, 0.5, 2.75, 3.5, NULL);"
               "INSERT INTO key_events VALUES (1, 0, 1), (1, 60, 0);"
               "INSERT INTO char_results VALUES (2, 'Ｑ', 'right'), (2, '５', 'right'), (2, '‐', 'wrong'), "
               "(2, '（', 'missed'), (2, '[..--]', 'extra'), (2, 'Ａ', 'right');"
               "PRAGMA user_version = 1;");
}

// What writeFullWidthHistory's texts are in their plain form.
const char* const plainDecoded[] = {"CQ DE JA1ABC ? イロハ、", "Q5- [..--]"};
const char* const plainSent = "Q5-( A";
const char* const plainChars = "Q:right 5:right -:wrong (:missed [..--]:extra A:right";

// The sessions' columns as README documents them for other tools, in the file and the CSV.
const char* const documentedSessionColumns =
    "id,started_at,ended_at,mode,alphabet,speed_cpm,decoded_text,tracked_cpm,marks,sent_text,chars_total,"
    "chars_right,offset_rms_dots,length_rms_dots,dash_dot_ratio,char_gap_dots,word_gap_dots,typed_text,"
    "effective_cpm,lesson,material";

// A session with `marks` presses, 60 ms down and 60 ms up each.
SessionRecord session(Mode mode, int marks, std::string text = "E") {
    SessionRecord r;
    r.startedAt = "2026-12-13T20:01:02+09:00";
    r.endedAt = "2026-12-13T20:05:00+09:00";
    r.mode = mode;
    r.alphabet = Alphabet::latin;
    r.speedCpm = 60;
    r.decodedText = std::move(text);
    r.trackedCpm = 58.5;
    r.marks = marks;
    for (int i = 0; i < marks; ++i) {
        r.events.push_back({i * 120, true});
        r.events.push_back({i * 120 + 60, false});
    }
    return r;
}

// Every column the session is written to, as the file holds it; not the id, nor the events,
// which recentSessions leaves out. Of a score the chars, effective speeds and weakest
// characters are not given back there.
void expectSameFields(const SessionRecord& got, const SessionRecord& want) {
    for (const history::Column<SessionRecord>& column : history::sessions.columns) {
        if (column.source != history::Source::field) continue;
        EXPECT_EQ(history::stored(column, got), history::stored(column, want)) << column.name;
    }
    ASSERT_EQ(got.score.has_value(), want.score.has_value());
    if (!want.score) return;
    EXPECT_TRUE(got.score->chars.empty());
    EXPECT_TRUE(std::isnan(got.score->effectiveCpm));
    EXPECT_TRUE(std::isnan(got.score->effectiveWpm));
    EXPECT_TRUE(got.score->weakest.empty());
}

// One label per letter.
std::vector<std::string> letters(const std::string& text) {
    std::vector<std::string> labels;
    for (char c : text) labels.emplace_back(1, c);
    return labels;
}

// A scored random-send session: one CharResult per character of `verdicts` ('r' right,
// 'w' wrong, 'm' missed, 'x' extra) labelled by the same place in `labels`.
SessionRecord scoredSession(const std::vector<std::string>& labels, const std::string& verdicts,
                            std::string startedAt = "2026-12-13T20:01:02+09:00") {
    SessionRecord r = session(Mode::randomSend, 4, "ABC");
    r.startedAt = std::move(startedAt);
    TextScore& score = r.score.emplace();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const CharVerdict verdict = verdicts[i] == 'r'   ? CharVerdict::right
                                    : verdicts[i] == 'w' ? CharVerdict::wrong
                                    : verdicts[i] == 'm' ? CharVerdict::missed
                                                         : CharVerdict::extra;
        score.chars.push_back({labels[i], verdict});
        if (verdict == CharVerdict::extra) continue;
        score.sentText += labels[i];
        ++score.charsTotal;
        if (verdict == CharVerdict::right) ++score.charsRight;
    }
    score.offsetRmsDots = 0.25;
    score.lengthRmsDots = 0.5;
    score.dashDotRatio = 2.75;
    score.charGapDots = 3.5;
    score.wordGapDots = std::nan("");  // one group: no word gap
    score.effectiveCpm = 40;  // not stored
    score.weakest = {labels.front()};
    return r;
}

// A copied text as scoredSession scores it, without the keying's figures: copied at
// `effectiveCpm`, from groups outside the lessons, each character's response unmeasured.
SessionRecord copiedSession(const std::vector<std::string>& labels, const std::string& verdicts,
                            std::string startedAt, int effectiveCpm) {
    SessionRecord r = scoredSession(labels, verdicts, std::move(startedAt));
    r.mode = Mode::copy;
    r.events.clear();
    r.marks = 0;
    TextScore& score = *r.score;
    score.offsetRmsDots = score.lengthRmsDots = score.dashDotRatio = score.charGapDots = std::nan("");
    r.copied = CopiedText{score.sentText, effectiveCpm, std::nullopt, "groups", {}};
    return r;
}

// A record the store will not keep: it says so and goes on, keeping nothing of it.
void expectRefused(HistoryStore& store, const SessionRecord& r) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.save(r), 0);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("was not saved"), std::string::npos) << printed;
    EXPECT_TRUE(store.on());
    EXPECT_TRUE(store.recentSessions(10).empty());
}

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velkaro-history-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        path = dir / "history.db";
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(dir, fs::perms::owner_all, ignored);
        fs::remove_all(dir, ignored);
    }

    // Every file in the folder with its bytes, to show nothing was written, made or removed.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir))
            files[entry.path().string()] = entry.is_regular_file() ? readBytes(entry.path()) : "<folder>";
        return files;
    }

    // A good history file with a few sessions in it, closed.
    void makeHistory(int sessions = 3) {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        for (int i = 0; i < sessions; ++i) ASSERT_NE(store.save(session(Mode::tape, 40 + i)), 0);
    }

    // Opens the store on what the folder holds and checks that history is off, with one
    // line on standard error saying what became of the file, and that the folder is
    // exactly as it was.
    void expectOffAndUntouched(HistoryStore::State expected, const std::string& pathInLine) {
        const auto before = snapshot();
        const bool fileThere = fs::exists(fs::symlink_status(path));
        ::testing::internal::CaptureStderr();
        {
            HistoryStore store(path.string());
            EXPECT_EQ(store.state(), expected) << store.problem();
            EXPECT_FALSE(store.on());
            EXPECT_EQ(store.save(session(Mode::note, 3)), 0);
            EXPECT_TRUE(store.recentSessions(10).empty());
            EXPECT_TRUE(store.sessionEvents(1).empty());
        }
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(printed.rfind("velkaro: history is off", 0), 0u) << printed;
        EXPECT_NE(printed.find(pathInLine), std::string::npos) << printed;
        EXPECT_NE(printed.find(fileThere ? "the file was left as it is" : "nothing was left behind"),
                  std::string::npos)
            << printed;
        const auto after = snapshot();
        for (const auto& [name, bytes] : after)
            EXPECT_TRUE(before.count(name) && before.at(name) == bytes) << name << " is new or changed";
        for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name << " is gone";
    }

    fs::path dir;
    fs::path path;
};

// ---- keeping and reading ------------------------------------------------------------

TEST_F(HistoryTest, SessionsAndTheirEventsAreKeptAcrossRunsAndReadNewestFirst) {
    std::vector<SessionRecord> saved = {session(Mode::oscillator, 2, "EE"), session(Mode::tape, 5, "TEST"),
                                        session(Mode::randomSend, 0, ""), session(Mode::tape, 1, "T")};
    saved[1].alphabet = Alphabet::kana;
    saved[1].speedCpm = 120;
    saved[2].trackedCpm = std::nan("");  // nothing keyed, no speed
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        EXPECT_TRUE(store.problem().empty());
        for (SessionRecord& r : saved) {
            r.id = store.save(r);
            EXPECT_GT(r.id, 0);
        }
    }
    // Closed cleanly: the log is folded into the file and gone.
    EXPECT_FALSE(fs::exists(dir / "history.db-wal"));
    EXPECT_FALSE(fs::exists(dir / "history.db-shm"));

    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    const std::vector<SessionRecord> all = store.recentSessions(10);
    ASSERT_EQ(all.size(), saved.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const SessionRecord& want = saved[saved.size() - 1 - i];
        EXPECT_EQ(all[i].id, want.id);
        expectSameFields(all[i], want);
        EXPECT_TRUE(all[i].events.empty());
        EXPECT_EQ(store.sessionEvents(want.id), want.events);
    }

    const std::vector<SessionRecord> lastTwo = store.recentSessions(2);
    ASSERT_EQ(lastTwo.size(), 2u);
    EXPECT_EQ(lastTwo[0].id, saved[3].id);
    EXPECT_EQ(lastTwo[1].id, saved[2].id);

    const std::vector<SessionRecord> tape = store.recentSessions(10, Mode::tape);
    ASSERT_EQ(tape.size(), 2u);
    EXPECT_EQ(tape[0].id, saved[3].id);
    EXPECT_EQ(tape[1].id, saved[1].id);
    EXPECT_TRUE(store.recentSessions(10, Mode::note).empty());

    EXPECT_TRUE(store.recentSessions(0).empty());
    EXPECT_TRUE(store.recentSessions(-1).empty());
    EXPECT_TRUE(store.sessionEvents(saved[3].id + 1).empty());
    EXPECT_TRUE(store.sessionEvents(-5).empty());
}

// Text is data, whatever it looks like: it reaches the file and comes back byte for byte.
TEST_F(HistoryTest, TextsAreKeptExactlyAsGiven) {
    const std::string texts[] = {
        "",
        "CQ CQ DE JA1ABC K",
        "イロハ ニホヘト",
        "'); DROP TABLE sessions; --",
        "a\"b'c%d_e\\f",
        std::string("before\0after", 12),
        "\xff\xfe not UTF-8",
    };
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    for (const std::string& text : texts) {
        SessionRecord r = session(Mode::note, 1, text);
        r.startedAt = text;  // the times are text too
        ASSERT_NE(store.save(r), 0);
    }
    const std::vector<SessionRecord> back = store.recentSessions(100);
    ASSERT_EQ(back.size(), std::size(texts));
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].decodedText, texts[std::size(texts) - 1 - i]);
        EXPECT_EQ(back[i].startedAt, texts[std::size(texts) - 1 - i]);
    }
}

// The plain form: full-width forms to ASCII, the Latin set's hyphen to '-', nothing else
// touched, however the bytes fall.
TEST(PlainText, FullWidthFormsBecomeAsciiAndNothingElseChanges) {
    const std::pair<std::string, std::string> cases[] = {
        {"ＣＱ ＤＥ ＪＡ１ＡＢＣ", "CQ DE JA1ABC"},
        {"！＿｀～", "!_`~"},  // the first and last of each of the two runs of three bytes
        {"．，？！‐／＠（）", ".,?!-/@()"},
        {"‑", "‑"},  // the non-breaking hyphen is none of the program's labels
        {"イロハ、」ー゛゜ヰヱ", "イロハ、」ー゛゜ヰヱ"},
        {"ｱ｡｟\xEF\xBC\x80", "ｱ｡｟\xEF\xBC\x80"},  // half-width kana and the neighbours of the run
        {"[..--] /@ plain", "[..--] /@ plain"},
        {"Ａ\xEF\xBC", "A\xEF\xBC"},  // cut short
        {"\xEF\xBC\x21\xff\xfe\xBC\x81", "\xEF\xBC\x21\xff\xfe\xBC\x81"},
        {std::string("Ａ\0Ｂ", 7), std::string("A\0B", 3)},
        {"", ""},
    };
    for (const auto& [text, plain] : cases) EXPECT_EQ(plainText(text), plain) << text;
}

// What the screen shows full-width reaches the file plain, so another tool's search for
// "CQ" finds it; kana, and the unknown code's brackets, stay as they are.
TEST_F(HistoryTest, TextsTheScreenShowsFullWidthAreKeptPlain) {
    SessionRecord r = scoredSession({"Ｃ", "Ｑ", "‐", "（", "[..--]", "イ"}, "rwmrxr");
    r.decodedText = "ＣＱ ＤＥ ＪＡ１ＡＢＣ [..--] イロハ、";
    r.score->sentText = "ＣＱ‐（ イ";
    std::int64_t id = 0;
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        id = store.save(r);
        ASSERT_NE(id, 0);
        const std::vector<SessionRecord> back = store.recentSessions(1);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].decodedText, "CQ DE JA1ABC [..--] イロハ、");
        ASSERT_TRUE(back[0].score.has_value());
        EXPECT_EQ(back[0].score->sentText, "CQ-( イ");
        EXPECT_EQ(store.charResults(id), (std::vector<CharResult>{{"C", CharVerdict::right},
                                                                  {"Q", CharVerdict::wrong},
                                                                  {"-", CharVerdict::missed},
                                                                  {"(", CharVerdict::right},
                                                                  {"[..--]", CharVerdict::extra},
                                                                  {"イ", CharVerdict::right}}));
        std::vector<std::string> weakestFirst;
        for (const CharAccuracy& a : store.charAccuracy(std::numeric_limits<std::int64_t>::min()))
            weakestFirst.push_back(a.ch);
        EXPECT_EQ(weakestFirst, (std::vector<std::string>{"-", "Q", "(", "C", "イ"}));
    }
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM sessions WHERE decoded_text LIKE '%CQ%' AND "
                             "sent_text LIKE 'CQ%'"),
              "1");
    EXPECT_EQ(querySql(path, "SELECT group_concat(ch, ' ') FROM char_results"), "C Q - ( [..--] イ");
}

// A file written full-width by the program before is made plain as it is opened, all of it
// in one transaction, and its layout number raised to ours; nothing else in it changes.
TEST_F(HistoryTest, AFileWrittenFullWidthIsMadePlainOnceAsItOpens) {
    writeFullWidthHistory(path);
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> back = store.recentSessions(5);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[1].decodedText, plainDecoded[0]);
        EXPECT_EQ(back[0].decodedText, plainDecoded[1]);
        ASSERT_TRUE(back[0].score.has_value());
        EXPECT_EQ(back[0].score->sentText, plainSent);
        EXPECT_EQ(back[0].score->charsRight, 3);
        EXPECT_EQ(back[1].trackedCpm, 58.5);
        EXPECT_EQ(store.sessionEvents(1), (std::vector<SessionEvent>{{0, true}, {60, false}}));
    }
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path, "SELECT group_concat(ch || ':' || result, ' ') FROM char_results"), plainChars);
    EXPECT_EQ(querySql(path, "SELECT started_at || ' ' || alphabet || ' ' || typeof(sent_text) FROM sessions "
                             "WHERE id = 1"),
              "2026-12-01T10:00:00+09:00 latin null");

    // Once: what another tool writes full-width into a file of layout 2 is its own affair.
    runSql(path, "UPDATE sessions SET decoded_text = 'ＣＱ' WHERE id = 1;");
    { HistoryStore store(path.string()); }
    EXPECT_EQ(querySql(path, "SELECT decoded_text FROM sessions WHERE id = 1"), "ＣＱ");
}

// The change of the old rows is one transaction: one that cannot finish leaves every row
// as it was, and the file at its old layout, to be made plain at the next opening.
TEST_F(HistoryTest, AnUpgradeThatCannotFinishChangesNoRow) {
    writeFullWidthHistory(path);
    runSql(path,
           "CREATE TRIGGER refuse BEFORE UPDATE ON char_results BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ::testing::internal::CaptureStderr();
    {
        HistoryStore store(path.string());
        EXPECT_EQ(store.state(), HistoryStore::State::cannotOpen);
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("could not be brought up to date"), std::string::npos) << printed;
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "1");
    EXPECT_EQ(querySql(path, "SELECT group_concat(decoded_text, '|') FROM sessions"),
              "ＣＱ ＤＥ ＪＡ１ＡＢＣ ？ イロハ、|Ｑ５‐ [..--]");
    EXPECT_EQ(querySql(path, "SELECT group_concat(ch, ' ') FROM char_results"), "Ｑ ５ ‐ （ [..--] Ａ");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM sqlite_schema WHERE name = 'echo_tries'"), "0")
        << "the tables it made go with it";

    runSql(path, "DROP TRIGGER refuse;");
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
    }
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path, "SELECT sent_text FROM sessions WHERE id = 2"), plainSent);
    EXPECT_EQ(querySql(path, "SELECT group_concat(ch || ':' || result, ' ') FROM char_results"), plainChars);
}

TEST_F(HistoryTest, AModeOutsideTheKnownOnesIsNotSaved) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on());
    SessionRecord r = session(Mode::tape, 1);
    r.mode = static_cast<Mode>(7);
    expectRefused(store, r);
    EXPECT_NE(store.save(session(Mode::tape, 1)), 0);
}

// The file's layout is what README documents and what other tools may read.
TEST_F(HistoryTest, ANewFileHasTheDocumentedTablesOnAWriteAheadLog) {
    makeHistory(1);
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path, "PRAGMA journal_mode"), "wal");
    struct Expected {
        const char* table;
        const char* names;
        const char* types;
    };
    const Expected expected[] = {
        {"sessions", documentedSessionColumns,
         "INTEGER,TEXT,TEXT,INTEGER,TEXT,INTEGER,TEXT,REAL,INTEGER,TEXT,INTEGER,INTEGER,REAL,REAL,REAL,REAL,"
         "REAL,TEXT,INTEGER,INTEGER,TEXT"},
        {"key_events", "session_id,t_ms,down", "INTEGER,INTEGER,INTEGER"},
        {"char_results", "session_id,ch,result,response_ms", "INTEGER,TEXT,TEXT,REAL"},
        {"echo_tries", "session_id,ordinal,item,keyed_text,right", "INTEGER,INTEGER,TEXT,TEXT,INTEGER"},
    };
    for (const Expected& e : expected) {
        const std::string info = std::string(" FROM pragma_table_info('") + e.table + "')";
        EXPECT_EQ(querySql(path, "SELECT group_concat(name)" + info), e.names);
        EXPECT_EQ(querySql(path, "SELECT group_concat(type)" + info), e.types);
    }
    EXPECT_EQ(querySql(path, "SELECT mode || ' ' || alphabet || ' ' || speed_cpm || ' ' || marks FROM sessions"),
              "2 latin 60 40");
    EXPECT_EQ(querySql(path, "SELECT count(*) || ' ' || sum(down) FROM key_events WHERE session_id = 1"), "80 40");
}

// A file from before the later columns existed gets them, and keeps its rows.
TEST_F(HistoryTest, AnOlderFileGetsTheMissingColumnsAndKeepsItsRows) {
    runSql(path,
           "CREATE TABLE sessions (id INTEGER PRIMARY KEY, started_at TEXT, ended_at TEXT, mode INTEGER, "
           "alphabet TEXT, speed_cpm INTEGER, decoded_text TEXT, tracked_cpm REAL, marks INTEGER);"
           "CREATE TABLE key_events (session_id INTEGER, t_ms INTEGER, down INTEGER);"
           "INSERT INTO sessions VALUES (1, 'a', 'b', 1, 'kana', 50, 'ホ', 49.0, 1);"
           "INSERT INTO key_events VALUES (1, 0, 1), (1, 300, 0);"
           "PRAGMA user_version = 1;");
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> old = store.recentSessions(5);
        ASSERT_EQ(old.size(), 1u);
        EXPECT_EQ(old[0].decodedText, "ホ");
        EXPECT_EQ(old[0].alphabet, Alphabet::kana);
        EXPECT_EQ(store.sessionEvents(1), (std::vector<SessionEvent>{{0, true}, {300, false}}));
        EXPECT_EQ(store.save(session(Mode::note, 2)), 2);
        EXPECT_EQ(store.sessionEvents(2).size(), 4u);
    }
    // The store holds the file while open; another reader looks once it is closed.
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM pragma_table_info('sessions') WHERE name = 'word_gap_dots'"),
              "1");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM char_results"), "0");
}

// Another tool may have added tables, columns and rows to a file of our layout: we still
// write ours, and read what we know. Rows holding a mode, an alphabet or a verdict we do not
// know are not ours to show; their texts are theirs, not made plain.
TEST_F(HistoryTest, AFileAnotherToolAddedToIsUsedAsItIs) {
    makeHistory(1);
    runSql(
        path,
        "ALTER TABLE sessions ADD COLUMN mood TEXT;"
        "CREATE TABLE goals (id INTEGER PRIMARY KEY, text TEXT);"
        "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, tracked_cpm, "
        "marks) VALUES ('x', 'y', 9, 'latin', 60, 'ＣＱ', 0, 0), ('x', 'y', 1, 'cyrillic', 60, '', 0, 0);"
        "INSERT INTO char_results (session_id, ch, result) VALUES (2, 'Ａ', 'right'), (1, 'B', 'maybe'), (1, "
        "'C', 'right');");
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        EXPECT_NE(store.save(session(Mode::oscillator, 1)), 0);
        const std::vector<SessionRecord> shown = store.recentSessions(10);
        ASSERT_EQ(shown.size(), 2u) << "the rows with a mode or alphabet we do not know are left out";
        EXPECT_EQ(shown[0].mode, Mode::oscillator);
        EXPECT_EQ(shown[1].mode, Mode::tape);
        EXPECT_EQ(store.recentSessions(1, Mode::tape).size(), 1u);
        EXPECT_EQ(store.charResults(1), (std::vector<CharResult>{{"C", CharVerdict::right}}));
    }
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM sessions"), "4");
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path, "SELECT decoded_text || ch FROM sessions, char_results WHERE mode = 9"),
              "ＣＱＡ");
}

// A file a newer Velkaro wrote may hold what this version cannot know the meaning of: it is
// not brought up to date, not made plain, not written to, its log not folded in. History
// is off for the run.
TEST_F(HistoryTest, AFileANewerVelkaroWroteIsLeftAsItIs) {
    struct Case {
        const char* name;
        int version;
        bool logNotFoldedIn;  // the newer copy was killed
    };
    const Case cases[] = {
        {"the next layout, closed cleanly", history::version + 1, false},
        {"a later layout, its log not yet folded in", history::version + 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        makeHistory(2);
        // What the newer copy did: its own column and table, a text it keeps full-width.
        const std::string newer =
            "ALTER TABLE sessions ADD COLUMN mood TEXT; CREATE TABLE goals (id INTEGER PRIMARY KEY);"
            "INSERT INTO sessions (started_at, mode, alphabet, decoded_text, mood) VALUES "
            "('x', 2, 'latin', 'ＣＱ', 'calm'); PRAGMA user_version = " +
            std::to_string(c.version) + ";";
        if (c.logNotFoldedIn) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, newer.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(db);
            ASSERT_GT(fs::file_size(dir / "history.db-wal"), 0u);
        } else {
            runSql(path, newer);
        }
        expectOffAndUntouched(HistoryStore::State::newer,
                              path.string() + " was written by a newer Velkaro (version " +
                                  std::to_string(c.version) + "); the file was left as it is");
    }
}

// ---- scores ---------------------------------------------------------------------------

TEST_F(HistoryTest, AScoreAndItsCharactersAreKeptWithTheSession) {
    SessionRecord scored = scoredSession({"イ", "ロ", "X", "ハ", "ニ"}, "rwxmr");
    scored.alphabet = Alphabet::kana;
    scored.score->dashDotRatio = std::nan("");  // no dash keyed
    const SessionRecord plain = session(Mode::randomSend, 2);
    std::int64_t scoredId = 0, plainId = 0;
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        scoredId = store.save(scored);
        plainId = store.save(plain);
        ASSERT_NE(scoredId, 0);
        ASSERT_NE(plainId, 0);
    }
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    const std::vector<SessionRecord> back = store.recentSessions(10);
    ASSERT_EQ(back.size(), 2u);
    expectSameFields(back[0], plain);
    expectSameFields(back[1], scored);
    EXPECT_EQ(store.charResults(scoredId), scored.score->chars);
    EXPECT_EQ(store.sessionEvents(scoredId), scored.events);
    EXPECT_TRUE(store.charResults(plainId).empty());
    EXPECT_TRUE(store.charResults(plainId + 1).empty());
}

// Other tools read the file: a figure with nothing to measure is NULL, not a number, and a
// session without a score has none of its columns.
TEST_F(HistoryTest, AScoresMissingFiguresAndAnUnscoredSessionsColumnsAreNull) {
    SessionRecord scored = scoredSession({"A", "B"}, "rw");
    scored.score->offsetRmsDots = std::nan("");
    {
        HistoryStore store(path.string());
        ASSERT_NE(store.save(scored), 0);
        ASSERT_NE(store.save(session(Mode::tape, 3)), 0);
    }
    EXPECT_EQ(querySql(path, "SELECT typeof(offset_rms_dots) || ' ' || typeof(word_gap_dots) || ' ' || "
                             "typeof(length_rms_dots) || ' ' || chars_total || ' ' || chars_right || ' ' || "
                             "sent_text FROM sessions WHERE id = 1"),
              "null null real 2 1 AB");
    EXPECT_EQ(querySql(path, "SELECT group_concat(ch || ':' || result, ' ') FROM char_results "
                             "WHERE session_id = 1"),
              "A:right B:wrong");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM sessions WHERE id = 2 AND coalesce(sent_text, chars_total, "
                             "chars_right, offset_rms_dots, length_rms_dots, dash_dot_ratio, char_gap_dots, "
                             "word_gap_dots) IS NULL"),
              "1");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM char_results WHERE session_id = 2"), "0");
}

// A score that cannot be true is refused like an unknown mode: nothing of it is kept,
// the caller is told, and history goes on.
TEST_F(HistoryTest, AScoreThatDoesNotAddUpIsNotSaved) {
    struct Case {
        const char* name;
        void (*spoil)(TextScore& score);
    };
    const Case cases[] = {
        {"more right than scored", [](TextScore& s) { s.charsRight = s.charsTotal + 1; }},
        {"fewer right than none", [](TextScore& s) { s.charsRight = -1; }},
        {"a verdict outside the four", [](TextScore& s) { s.chars[1].verdict = static_cast<CharVerdict>(9); }},
    };
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRecord r = scoredSession({"A", "B", "C"}, "rwm");
        c.spoil(*r.score);
        expectRefused(store, r);
    }
    EXPECT_NE(store.save(scoredSession({"A"}, "r")), 0);
}

// The characters go in the session's transaction: one that fails takes the session and
// its events with it.
TEST_F(HistoryTest, ACharacterThatCannotBeWrittenLosesTheWholeSession) {
    makeHistory(1);
    runSql(path,
           "CREATE TRIGGER refuse BEFORE INSERT ON char_results WHEN NEW.ch = 'Q' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(store.save(scoredSession({"A", "B", "Q"}, "rrw")), 0);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find("refused"), std::string::npos) << printed;
        EXPECT_TRUE(store.on());
        EXPECT_NE(store.save(scoredSession({"A", "B"}, "rr")), 0);
    }
    EXPECT_EQ(querySql(path, "SELECT group_concat(id) FROM sessions"), "1,2");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM key_events WHERE session_id NOT IN (1, 2)"), "0");
    EXPECT_EQ(querySql(path, "SELECT group_concat(session_id || ch) FROM char_results"), "2A,2B");
}

TEST_F(HistoryTest, ProgressIsTheNewestScoredRandomSendSessionsOldestFirst) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    std::vector<SessionRecord> saved = {
        scoredSession(letters("ABCD"), "rrrw", "2026-12-01T10:00:00+09:00"),
        scoredSession(letters("A"), "x", "nothing sent scored"),
        session(Mode::randomSend, 3),  // from before scoring
        scoredSession(letters("AB"), "rm", "a tape session"),
        scoredSession(letters("ABC"), "rmm", "2026-12-02T10:00:00+09:00"),
        scoredSession(letters("ABCDE"), "rrrrr", "2026-12-03T10:00:00+09:00"),
    };
    saved[3].mode = Mode::tape;
    saved[4].trackedCpm = std::nan("");
    saved[5].trackedCpm = 75.25;
    for (const SessionRecord& r : saved) ASSERT_NE(store.save(r), 0);

    const std::vector<ProgressPoint> all = store.progress(10);
    ASSERT_EQ(all.size(), 3u);
    const std::pair<const char*, double> want[] = {
        {"2026-12-01T10:00:00+09:00", 75.0},
        {"2026-12-02T10:00:00+09:00", 100.0 / 3},
        {"2026-12-03T10:00:00+09:00", 100.0},
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].startedAt, want[i].first);
        EXPECT_DOUBLE_EQ(all[i].percentRight, want[i].second);
    }
    EXPECT_EQ(all[0].speedCpm, 58.5);
    EXPECT_TRUE(std::isnan(all[1].speedCpm));
    EXPECT_EQ(all[2].speedCpm, 75.25);

    const std::vector<ProgressPoint> lastTwo = store.progress(2);
    ASSERT_EQ(lastTwo.size(), 2u);
    EXPECT_EQ(lastTwo[0].startedAt, want[1].first);
    EXPECT_EQ(lastTwo[1].startedAt, want[2].first);
    EXPECT_TRUE(store.progress(0).empty());
    EXPECT_TRUE(store.progress(-3).empty());
}

// Starts in different zones, compared as instants; the window's own instant counts.
TEST_F(HistoryTest, CharAccuracyCountsTheWindowsSentCharactersWeakestFirst) {
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        // 11:00:00Z
        ASSERT_NE(store.save(scoredSession(letters("AABBCEZ"), "rmrwmrx", "2026-12-13T20:00:00+09:00")), 0);
        // 11:30:00Z. Over both: A 1/2 (its extra here does not count), B 2/4, C 0/1, D 1/2,
        // E 3/3, F 1/3, G 2/6 (the same share as F, more keyed).
        ASSERT_NE(store.save(scoredSession(letters("BBDDEEAZFFFGGGGGG"), "rwrmrrxxrwmrrwwmm",
                                           "2026-12-13T12:30:00+01:00")),
                  0);
        // A start that is no time counts for no window.
        ASSERT_NE(store.save(scoredSession({"C"}, "r", "not a time")), 0);
    }
    const std::int64_t first = 1797159600000, second = 1797161400000;
    using Counts = std::vector<std::tuple<std::string, int, int>>;
    struct Case {
        std::int64_t since;
        Counts want;
    };
    const Counts both = {{"C", 0, 1}, {"G", 2, 6}, {"F", 1, 3}, {"B", 2, 4},
                         {"A", 1, 2}, {"D", 1, 2}, {"E", 3, 3}};
    const Counts secondOnly = {{"G", 2, 6}, {"F", 1, 3}, {"B", 1, 2}, {"D", 1, 2}, {"E", 2, 2}};
    const Case cases[] = {
        {std::numeric_limits<std::int64_t>::min(), both},
        {first - 1, both},
        {first, both},
        {first + 1, secondOnly},
        {second, secondOnly},
        {second + 1, {}},
    };
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    for (const Case& c : cases) {
        Counts got;
        for (const CharAccuracy& a : store.charAccuracy(c.since)) got.emplace_back(a.ch, a.right, a.total);
        EXPECT_EQ(got, c.want) << "since " << c.since;
    }
}

// ---- copied texts ---------------------------------------------------------------------

// A copied text goes in through the practice log as the copy drill hands it over, and
// every figure of it reads back: from the store, and as other tools read the file.
TEST_F(HistoryTest, ACopiedTextIsKeptWithItsAnswerFiguresAndResponseTimes) {
    struct Case {
        const char* name;
        bool latin;
        CopyRecord record;
        const char* storedTyped;    // typed_text as the file holds it
        const char* lessonType;     // typeof(lesson)
        const char* responseTypes;  // typeof(response_ms), in order
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"a Koch lesson, some responses measured", true,
         CopyRecord{"KM RK",
                    "KN RKE",
                    4,
                    3,
                    31,
                    5,
                    "koch",
                    {{"K", CharVerdict::right},
                     {"M", CharVerdict::wrong},
                     {"R", CharVerdict::right},
                     {"K", CharVerdict::right},
                     {"E", CharVerdict::extra}},
                    {412.5, none, 380.25, 1500.0, none}},
         "KN RKE", "integer", "real null real real null"},
        {"words outside the lessons, a kana answer given full-width, nothing measured", false,
         CopyRecord{"イロハ",
                    "イロ？",
                    3,
                    2,
                    18,
                    std::nullopt,
                    "words",
                    {{"イ", CharVerdict::right}, {"ロ", CharVerdict::right}, {"ハ", CharVerdict::wrong}},
                    {}},
         "イロ?", "null", "null null null"},
    };
    std::int32_t now = 1000;
    {
        Settings settings;
        PracticeLog log(path.string(), settings, Mode::copy, false);
        ASSERT_TRUE(log.history().on()) << log.history().problem();
        log.copyEnded(cases[0].record, now);  // no text was started: nothing to end
        for (const Case& c : cases) {
            settings.latin = c.latin;
            log.copyStarted(now, settings);
            // The straight key pressed while copying is kept with the text.
            log.frame({{true, now + 500}, {false, now + 560}}, now + 600, Mode::copy, settings);
            log.copyEnded(c.record, now + 9000);
            log.copyEnded(c.record, now + 9500);  // ended once only
            now += 20000;
        }
        // Still open as the program closes: kept, unjudged.
        log.copyStarted(now, settings);
        EXPECT_TRUE(log.close(now + 3000));
    }
    std::vector<std::int64_t> ids;
    std::optional<HistoryStore> store(std::in_place, path.string());
    ASSERT_TRUE(store->on()) << store->problem();
    const std::vector<SessionRecord> back = store->recentSessions(10);
    ASSERT_EQ(back.size(), std::size(cases) + 1);
    EXPECT_EQ(back[0].mode, Mode::copy);
    EXPECT_FALSE(back[0].score.has_value()) << "the text open at the close";
    EXPECT_FALSE(back[0].copied.has_value());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const SessionRecord& got = back[std::size(cases) - i];
        EXPECT_EQ(got.mode, Mode::copy);
        EXPECT_EQ(got.alphabet, c.latin ? Alphabet::latin : Alphabet::kana);
        EXPECT_EQ(got.marks, 1);
        EXPECT_EQ(store->sessionEvents(got.id), (std::vector<SessionEvent>{{500, true}, {560, false}}));
        ASSERT_TRUE(got.score.has_value());
        EXPECT_EQ(got.score->sentText, c.record.sentText);
        EXPECT_EQ(got.score->charsTotal, c.record.charsTotal);
        EXPECT_EQ(got.score->charsRight, c.record.charsRight);
        EXPECT_TRUE(std::isnan(got.score->offsetRmsDots)) << "no keying figures";
        ASSERT_TRUE(got.copied.has_value());
        EXPECT_EQ(got.copied->typedText, c.storedTyped);
        EXPECT_EQ(got.copied->effectiveCpm, c.record.effectiveCpm);
        EXPECT_EQ(got.copied->lesson, c.record.lesson);
        EXPECT_EQ(got.copied->material, c.record.material);

        const std::vector<CharRow> rows = store->charRows(got.id);
        ASSERT_EQ(rows.size(), c.record.chars.size());
        for (std::size_t j = 0; j < rows.size(); ++j) {
            EXPECT_EQ(rows[j].ch, c.record.chars[j].ch) << j;
            EXPECT_EQ(rows[j].verdict, c.record.chars[j].verdict) << j;
            const double want = j < c.record.responseMs.size() ? c.record.responseMs[j] : none;
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(rows[j].responseMs)) << j;
            } else {
                EXPECT_EQ(rows[j].responseMs, want) << j;
            }
        }
        ids.push_back(got.id);
    }
    // As other tools read the file, once the program has let go of it.
    store.reset();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string id = std::to_string(ids[i]);
        EXPECT_EQ(querySql(path,
                           "SELECT mode || ' ' || typed_text || ' ' || effective_cpm || ' ' || "
                           "typeof(effective_cpm) || ' ' || typeof(lesson) || ' ' || material FROM "
                           "sessions WHERE id = " +
                               id),
                  "4 " + std::string(c.storedTyped) + " " + std::to_string(c.record.effectiveCpm) +
                      " integer " + c.lessonType + " " + c.record.material);
        EXPECT_EQ(querySql(path,
                           "SELECT group_concat(typeof(response_ms), ' ') FROM char_results WHERE "
                           "session_id = " +
                               id),
                  c.responseTypes);
    }
}

// A random-send try's session has none of a copied text's columns.
TEST_F(HistoryTest, OnlyACopiedTextHasTheCopyColumns) {
    {
        HistoryStore store(path.string());
        ASSERT_NE(store.save(scoredSession(letters("AB"), "rw")), 0);
        ASSERT_NE(store.save(copiedSession(letters("AB"), "rw", "2026-12-13T20:01:02+09:00", 12)), 0);
    }
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(id) FROM sessions WHERE coalesce(typed_text, effective_cpm, "
                       "lesson, material) IS NULL"),
              "1");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM char_results WHERE response_ms IS NOT NULL"), "0");
}

// The layout before copied texts (2): the new columns are added, NULL in every old row, in
// the transaction that raises its layout; every row reads as it did, and copied texts can be
// kept beside them.
TEST_F(HistoryTest, AFileFromBeforeCopiedTextsGetsTheirColumnsAndKeepsItsRows) {
    runSql(path,
           tablesBeforeCopying +
               "INSERT INTO sessions VALUES (1, '2026-12-01T10:00:00+09:00', '2026-12-01T10:05:00+09:00', 1, "
               "'kana', 50, 'ホ', 49.0, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
               "(2, '2026-12-02T10:00:00+09:00', '2026-12-02T10:01:00+09:00', 3, 'latin', 60, 'Q5', 61.0, 2, "
               "'Q5 A', 3, 2, 0.25, 0.5, 2.75, 3.5, 7.25);"
               "INSERT INTO key_events VALUES (1, 0, 1), (1, 300, 0);"
               "INSERT INTO char_results VALUES (2, 'Q', 'right'), (2, '5', 'wrong'), (2, 'A', 'right');"
               "PRAGMA user_version = 2;");
    const SessionRecord copied = copiedSession(letters("AB"), "rr", "2026-12-03T10:00:00+09:00", 20);
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> old = store.recentSessions(5);
        ASSERT_EQ(old.size(), 2u);
        EXPECT_EQ(old[1].decodedText, "ホ");
        EXPECT_EQ(old[1].alphabet, Alphabet::kana);
        EXPECT_FALSE(old[1].score.has_value());
        EXPECT_EQ(store.sessionEvents(1), (std::vector<SessionEvent>{{0, true}, {300, false}}));
        ASSERT_TRUE(old[0].score.has_value());
        EXPECT_EQ(old[0].score->sentText, "Q5 A");
        EXPECT_EQ(old[0].score->wordGapDots, 7.25);
        for (const SessionRecord& r : old) EXPECT_FALSE(r.copied.has_value());
        EXPECT_EQ(store.charResults(2),
                  (std::vector<CharResult>{
                      {"Q", CharVerdict::right}, {"5", CharVerdict::wrong}, {"A", CharVerdict::right}}));
        EXPECT_EQ(store.save(copied), 3);
        ASSERT_EQ(store.progress(5, Mode::copy).size(), 1u);
    }
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(name) FROM pragma_table_info('sessions') WHERE name IN "
                       "('typed_text', 'effective_cpm', 'lesson', 'material')"),
              "typed_text,effective_cpm,lesson,material");
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(id) FROM sessions WHERE coalesce(typed_text, effective_cpm, "
                       "lesson, material) IS NULL"),
              "1,2");
    EXPECT_EQ(
        querySql(path, "SELECT count(*) FROM char_results WHERE session_id = 2 AND response_ms IS NULL"),
        "3");
    EXPECT_EQ(querySql(path, "SELECT typed_text || ' ' || material FROM sessions WHERE id = 3"), "AB groups");
}

// A material another program (or a later Velkaro) names is not one this version can show:
// such a text is not saved, and such a row is not read.
TEST_F(HistoryTest, ACopiedTextOfAMaterialWeDoNotKnowIsNeitherSavedNorShown) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    SessionRecord poem = copiedSession(letters("AB"), "rr", "2026-12-03T10:00:00+09:00", 20);
    poem.copied->material = "poems";
    expectRefused(store, poem);
    SessionRecord unnamed = poem;
    unnamed.copied->material = "";
    expectRefused(store, unnamed);
    for (const char* material : {"koch", "groups", "words", "callsigns", "abbreviations", "file"}) {
        SessionRecord r = poem;
        r.copied->material = material;
        ASSERT_NE(store.save(r), 0) << material;
    }
}

// Sending and copying are practised apart and shown apart: each's progress holds its own
// scored texts, a copied one's speed being how fast it was copied right, and each's
// characters count only its own texts.
TEST_F(HistoryTest, ProgressAndCharAccuracyKeepSendingAndCopyingApart) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    SessionRecord unjudged = session(Mode::copy, 0);  // closed with the program
    std::vector<SessionRecord> saved = {
        scoredSession(letters("ABCD"), "rrrw", "2026-12-01T10:00:00+09:00"),
        copiedSession(letters("ABE"), "rwm", "2026-12-01T11:00:00+09:00", 24),
        unjudged,
        copiedSession(letters("BEQ"), "rrx", "2026-12-02T11:00:00+09:00", 0),
        scoredSession(letters("AE"), "mr", "2026-12-03T10:00:00+09:00"),
    };
    saved[4].trackedCpm = 70.5;
    for (const SessionRecord& r : saved) ASSERT_NE(store.save(r), 0);

    struct Case {
        Mode mode;
        std::vector<std::tuple<std::string, double, double>> points;  // started, % right, speed
        std::vector<std::tuple<std::string, int, int>> chars;
    };
    const Case cases[] = {
        {Mode::randomSend,
         {{"2026-12-01T10:00:00+09:00", 75.0, 58.5}, {"2026-12-03T10:00:00+09:00", 50.0, 70.5}},
         {{"D", 0, 1}, {"A", 1, 2}, {"B", 1, 1}, {"C", 1, 1}, {"E", 1, 1}}},
        {Mode::copy,
         {{"2026-12-01T11:00:00+09:00", 100.0 / 3, 24.0}, {"2026-12-02T11:00:00+09:00", 100.0, 0.0}},
         {{"B", 1, 2}, {"E", 1, 2}, {"A", 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        std::vector<std::tuple<std::string, double, double>> points;
        for (const ProgressPoint& p : store.progress(10, c.mode))
            points.emplace_back(p.startedAt, p.percentRight, p.speedCpm);
        EXPECT_EQ(points, c.points);
        std::vector<std::tuple<std::string, int, int>> chars;
        for (const CharAccuracy& a : store.charAccuracy(std::numeric_limits<std::int64_t>::min(), c.mode))
            chars.emplace_back(a.ch, a.right, a.total);
        EXPECT_EQ(chars, c.chars);
    }
}

// ---- echo runs ------------------------------------------------------------------------

// An echo run as the drill hands it on: three items, the second keyed wrong once, an item
// given full-width as the screen shows it.
EchoRecord echoRun() {
    EchoRecord run;
    run.tries = {{"CQ", "CQ", true}, {"ＪＡ１", "JA5", false}, {"ＪＡ１", "ＪＡ１", true}, {"K", "", false}};
    TextScore& score = run.score;
    score.sentText = "CQ ＪＡ１ K";
    score.charsTotal = 6;
    score.charsRight = 5;
    score.chars = {{"C", CharVerdict::right},  {"Q", CharVerdict::right},  {"Ｊ", CharVerdict::right},
                   {"Ａ", CharVerdict::right}, {"１", CharVerdict::right}, {"K", CharVerdict::missed}};
    score.offsetRmsDots = 0.375;
    score.lengthRmsDots = 0.25;
    score.dashDotRatio = 3.25;
    score.charGapDots = 2.5;  // no word gap within an item: wordGapDots stays NaN
    run.effectiveCpm = 27;
    run.lesson = 9;
    run.material = "koch";
    return run;
}

// A run is one session of mode echo with the drill's columns, the score of each item's last
// try, the key's presses during it, and every try in the order keyed, plain. An end without
// a start, a second end, and a run left by the mode or open at the close keep no tries.
TEST_F(HistoryTest, AnEchoRunIsKeptWithItsTriesInOrderAndItsCharacters) {
    const EchoRecord run = echoRun();
    std::int32_t now = 1000;
    {
        Settings settings;
        PracticeLog log(path.string(), settings, Mode::echo, false);
        ASSERT_TRUE(log.history().on()) << log.history().problem();
        log.echoEnded(run, now);  // no run was started: nothing to end
        log.echoStarted(now, settings);
        log.frame({{true, now + 500}, {false, now + 560}}, now + 600, Mode::echo, settings);
        log.copyEnded(CopyRecord{}, now + 8000);  // not a copied text's to end
        log.echoEnded(run, now + 9000);
        log.echoEnded(run, now + 9500);  // ended once only
        // Left for another mode: ended there, unjudged; its end later changes nothing.
        log.echoStarted(now + 20000, settings);
        log.frame({}, now + 21000, Mode::note, settings);
        log.echoEnded(run, now + 22000);
        // Still open as the program closes: kept, unjudged.
        log.frame({}, now + 30000, Mode::echo, settings);
        log.echoStarted(now + 30000, settings);
        EXPECT_TRUE(log.close(now + 33000));
    }
    std::int64_t id = 0;
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> back = store.recentSessions(10);
        ASSERT_EQ(back.size(), 3u);
        for (const SessionRecord& unjudged : {back[0], back[1]}) {
            EXPECT_EQ(unjudged.mode, Mode::echo);
            EXPECT_FALSE(unjudged.score.has_value());
            EXPECT_FALSE(unjudged.copied.has_value());
            EXPECT_TRUE(store.echoTries(unjudged.id).empty());
        }
        const SessionRecord& got = back[2];
        id = got.id;
        EXPECT_EQ(got.mode, Mode::echo);
        EXPECT_EQ(got.marks, 1);
        EXPECT_EQ(store.sessionEvents(id), (std::vector<SessionEvent>{{500, true}, {560, false}}));
        ASSERT_TRUE(got.score.has_value());
        EXPECT_EQ(got.score->sentText, "CQ JA1 K");
        EXPECT_EQ(got.score->charsTotal, 6);
        EXPECT_EQ(got.score->charsRight, 5);
        EXPECT_EQ(got.score->offsetRmsDots, 0.375);
        EXPECT_EQ(got.score->lengthRmsDots, 0.25);
        EXPECT_EQ(got.score->dashDotRatio, 3.25);
        EXPECT_EQ(got.score->charGapDots, 2.5);
        EXPECT_TRUE(std::isnan(got.score->wordGapDots));
        ASSERT_TRUE(got.copied.has_value());
        EXPECT_FALSE(got.copied->typedText.has_value()) << "nothing typed in echo";
        EXPECT_EQ(got.copied->effectiveCpm, 27);
        EXPECT_EQ(got.copied->lesson, 9);
        EXPECT_EQ(got.copied->material, "koch");
        EXPECT_EQ(store.echoTries(id),
                  (std::vector<EchoTry>{
                      {"CQ", "CQ", true}, {"JA1", "JA5", false}, {"JA1", "JA1", true}, {"K", "", false}}));
        EXPECT_EQ(store.charResults(id), (std::vector<CharResult>{{"C", CharVerdict::right},
                                                                  {"Q", CharVerdict::right},
                                                                  {"J", CharVerdict::right},
                                                                  {"A", CharVerdict::right},
                                                                  {"1", CharVerdict::right},
                                                                  {"K", CharVerdict::missed}}));
        EXPECT_TRUE(store.echoTries(id + 100).empty());
    }
    // As other tools read the file: the tries by their place, right as 1 or 0.
    const std::string of = " WHERE session_id = " + std::to_string(id);
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(ordinal || ':' || item || ':' || keyed_text || ':' || "
                       "\"right\", ' ') FROM (SELECT * FROM echo_tries" +
                           of + " ORDER BY ordinal)"),
              "1:CQ:CQ:1 2:JA1:JA5:0 3:JA1:JA1:1 4:K::0");
    EXPECT_EQ(querySql(path,
                       "SELECT mode || ' ' || typeof(typed_text) || ' ' || effective_cpm || ' ' || lesson || "
                       "' ' || material || ' ' || typeof(word_gap_dots) FROM sessions WHERE id = " +
                           std::to_string(id)),
              "5 null 27 9 koch null");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM char_results WHERE response_ms IS NOT NULL"), "0");
}

// The tries are read back by their place, whatever order the rows lie in.
TEST_F(HistoryTest, EchoTriesAreReadInTheirPlaceOrder) {
    SessionRecord r = session(Mode::echo, 1);
    r.echoTries = {{"A", "A", true}, {"B", "N", false}, {"C", "C", true}};
    std::int64_t id = 0;
    {
        HistoryStore store(path.string());
        id = store.save(r);
        ASSERT_NE(id, 0);
    }
    // As a tool that copies the table over might leave it: the rows in reverse.
    runSql(path,
           "CREATE TABLE t AS SELECT * FROM echo_tries ORDER BY ordinal DESC; DELETE FROM echo_tries; "
           "INSERT INTO echo_tries SELECT * FROM t; DROP TABLE t;");
    HistoryStore store(path.string());
    EXPECT_EQ(store.echoTries(id), r.echoTries);
}

// The layout before echo runs (3): echo_tries is made in the transaction that raises the
// layout, every row reads as it did, and runs can be kept beside them.
TEST_F(HistoryTest, AFileFromBeforeEchoRunsGetsTheirTableAndKeepsItsRows) {
    runSql(
        path,
        tablesBeforeCopying +
            "ALTER TABLE sessions ADD COLUMN typed_text TEXT; ALTER TABLE sessions ADD COLUMN effective_cpm "
            "INTEGER; ALTER TABLE sessions ADD COLUMN lesson INTEGER; ALTER TABLE sessions ADD COLUMN "
            "material "
            "TEXT; ALTER TABLE char_results ADD COLUMN response_ms REAL;"
            "INSERT INTO sessions VALUES (1, '2026-12-01T10:00:00+09:00', '2026-12-01T10:05:00+09:00', 4, "
            "'latin', 60, '', 0.0, 0, 'AB', 2, 1, NULL, NULL, NULL, NULL, NULL, 'AN', 12, 3, 'koch');"
            "INSERT INTO char_results VALUES (1, 'A', 'right', 420.5), (1, 'B', 'wrong', NULL);"
            "PRAGMA user_version = 3;");
    SessionRecord echo = session(Mode::echo, 1);
    echo.echoTries = {{"AB", "AN", false}, {"AB", "AB", true}};
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> old = store.recentSessions(5);
        ASSERT_EQ(old.size(), 1u);
        ASSERT_TRUE(old[0].score && old[0].copied);
        EXPECT_EQ(old[0].mode, Mode::copy);
        EXPECT_EQ(old[0].score->sentText, "AB");
        EXPECT_EQ(old[0].copied->typedText, "AN");
        EXPECT_EQ(old[0].copied->lesson, 3);
        const std::vector<CharRow> rows = store.charRows(1);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].responseMs, 420.5);
        EXPECT_TRUE(store.echoTries(1).empty());
        EXPECT_EQ(store.save(echo), 2);
        EXPECT_EQ(store.echoTries(2), echo.echoTries);
    }
    EXPECT_EQ(querySql(path, "PRAGMA user_version"), "4");
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(session_id || ':' || ordinal || ':' || keyed_text, ' ') FROM "
                       "echo_tries"),
              "2:1:AN 2:2:AB");
    EXPECT_EQ(querySql(path,
                       "SELECT group_concat(name) FROM sqlite_schema WHERE type = 'index' AND tbl_name = "
                       "'echo_tries'"),
              "echo_tries_by_session");
}

// Keying is practised in random send and in echo: counted over both, their scored sessions
// and characters are one series in the order practised, each with the decoder's speed, and
// copying's stay apart.
TEST_F(HistoryTest, ProgressAndCharAccuracyCountRandomSendAndEchoTogether) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    SessionRecord echoed = scoredSession(letters("AEQ"), "rwr", "2026-12-02T10:00:00+09:00");
    echoed.mode = Mode::echo;
    echoed.trackedCpm = 64.0;
    echoed.copied = CopiedText{std::nullopt, 33, std::nullopt, "words", {}};
    echoed.echoTries = {{"AEQ", "ANQ", false}};
    const SessionRecord saved[] = {
        scoredSession(letters("ABCD"), "rrrw", "2026-12-01T10:00:00+09:00"),
        copiedSession(letters("ABE"), "rwm", "2026-12-01T11:00:00+09:00", 24),
        echoed,
        session(Mode::echo, 2),  // a run left unjudged
        scoredSession(letters("AE"), "mr", "2026-12-03T10:00:00+09:00"),
    };
    for (const SessionRecord& r : saved) ASSERT_NE(store.save(r), 0);

    const Mode keying[] = {Mode::randomSend, Mode::echo};
    std::vector<std::tuple<std::string, double, double>> points;
    for (const ProgressPoint& p : store.progress(10, keying))
        points.emplace_back(p.startedAt, p.percentRight, p.speedCpm);
    EXPECT_EQ(points, (std::vector<std::tuple<std::string, double, double>>{
                          {"2026-12-01T10:00:00+09:00", 75.0, 58.5},
                          {"2026-12-02T10:00:00+09:00", 200.0 / 3, 64.0},
                          {"2026-12-03T10:00:00+09:00", 50.0, 58.5}}));
    ASSERT_EQ(store.progress(2, keying).size(), 2u);
    EXPECT_EQ(store.progress(2, keying)[0].startedAt, "2026-12-02T10:00:00+09:00") << "the latest two";
    std::vector<std::tuple<std::string, int, int>> chars;
    for (const CharAccuracy& a : store.charAccuracy(std::numeric_limits<std::int64_t>::min(), keying))
        chars.emplace_back(a.ch, a.right, a.total);
    EXPECT_EQ(chars, (std::vector<std::tuple<std::string, int, int>>{
                         {"D", 0, 1}, {"E", 1, 2}, {"A", 2, 3}, {"B", 1, 1}, {"C", 1, 1}, {"Q", 1, 1}}));
    // Echo alone, and copying untouched by it.
    ASSERT_EQ(store.progress(10, Mode::echo).size(), 1u);
    EXPECT_EQ(store.progress(10, Mode::echo)[0].speedCpm, 64.0);
    ASSERT_EQ(store.progress(10, Mode::copy).size(), 1u);
    EXPECT_EQ(store.progress(10, Mode::copy)[0].speedCpm, 24.0);
    EXPECT_TRUE(store.progress(10, std::span<const Mode>()).empty());
}

// A text the key never pressed on (a new one asked for, a stop before the first mark) was not
// tried: it is neither a point nor a count against its characters. A copied text is typed,
// never keyed, and always counts.
TEST_F(HistoryTest, ProgressAndCharAccuracyLeaveOutTextsNothingWasKeyedOn) {
    HistoryStore store(path.string());
    ASSERT_TRUE(store.on()) << store.problem();
    const auto unkeyed = [](SessionRecord r, Mode mode) {
        r.mode = mode;
        r.marks = 0;
        r.events.clear();
        r.trackedCpm = 0.0;
        return r;
    };
    const SessionRecord saved[] = {
        scoredSession(letters("AB"), "rw", "2026-12-01T10:00:00+09:00"),
        unkeyed(scoredSession(letters("ABQ"), "mmm", "2026-12-01T10:05:00+09:00"), Mode::randomSend),
        unkeyed(scoredSession(letters("Q"), "m", "2026-12-01T10:10:00+09:00"), Mode::echo),
        copiedSession(letters("QA"), "rm", "2026-12-01T11:00:00+09:00", 24),
        scoredSession(letters("Q"), "r", "2026-12-01T12:00:00+09:00"),
    };
    for (const SessionRecord& r : saved) ASSERT_NE(store.save(r), 0);

    const Mode keying[] = {Mode::randomSend, Mode::echo};
    struct Case {
        std::vector<Mode> modes;
        std::vector<std::string> started;
        std::vector<std::tuple<std::string, int, int>> chars;
    };
    const Case cases[] = {
        {{keying[0], keying[1]},
         {"2026-12-01T10:00:00+09:00", "2026-12-01T12:00:00+09:00"},
         {{"B", 0, 1}, {"A", 1, 1}, {"Q", 1, 1}}},
        {{Mode::copy}, {"2026-12-01T11:00:00+09:00"}, {{"A", 0, 1}, {"Q", 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.modes.front()));
        std::vector<std::string> started;
        for (const ProgressPoint& p : store.progress(10, c.modes)) {
            started.push_back(p.startedAt);
            EXPECT_GT(p.speedCpm, 0.0) << p.startedAt;
        }
        EXPECT_EQ(started, c.started);
        std::vector<std::tuple<std::string, int, int>> chars;
        for (const CharAccuracy& a : store.charAccuracy(std::numeric_limits<std::int64_t>::min(), c.modes))
            chars.emplace_back(a.ch, a.right, a.total);
        EXPECT_EQ(chars, c.chars);
    }
    ASSERT_EQ(store.progress(1, keying).size(), 1u);
    EXPECT_EQ(store.progress(1, keying)[0].startedAt, "2026-12-01T12:00:00+09:00");
    EXPECT_EQ(store.progress(2, Mode::randomSend).size(), 2u) << "the count is of tried texts";
}

// ---- files that cannot be used -------------------------------------------------------

struct BadFile {
    const char* name;
    HistoryStore::State state;
    // Prepares the file from a good history of a few sessions (already at `path`).
    void (*spoil)(const fs::path& path);
};

void truncateTo(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

const BadFile badFiles[] = {
    {"random bytes", HistoryStore::State::damaged,
     [](const fs::path& p) {
         std::mt19937 random(7);
         std::string bytes(5000, '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         writeBytes(p, bytes);
     }},
    {"a text file", HistoryStore::State::damaged, [](const fs::path& p) { writeBytes(p, "hello\n"); }},
    {"cut inside the header", HistoryStore::State::damaged, [](const fs::path& p) { truncateTo(p, 50); }},
    {"cut after the header", HistoryStore::State::damaged, [](const fs::path& p) { truncateTo(p, 100); }},
    {"cut to its first page", HistoryStore::State::damaged, [](const fs::path& p) { truncateTo(p, 4096); }},
    {"cut in half", HistoryStore::State::damaged,
     [](const fs::path& p) { truncateTo(p, fs::file_size(p) / 2); }},
    {"a page of events zeroed", HistoryStore::State::damaged,
     [](const fs::path& p) {
         std::string bytes = readBytes(p);
         std::fill(bytes.end() - 4096, bytes.end(), '\0');
         writeBytes(p, bytes);
     }},
    {"another program's database", HistoryStore::State::damaged,
     [](const fs::path& p) {
         fs::remove(p);
         runSql(p, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');");
     }},
    // Its log still holds the last writes: folding it in would change the file.
    {"another program's database with its log not yet folded in", HistoryStore::State::damaged,
     [](const fs::path& p) {
         fs::remove(p);
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE contacts (name TEXT);"
                          "INSERT INTO contacts VALUES ('x');", nullptr, nullptr, nullptr);
         sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
         sqlite3_close(db);
         ASSERT_TRUE(fs::file_size(p.string() + "-wal") > 0);
     }},
    {"sessions without a column", HistoryStore::State::damaged,
     [](const fs::path& p) { runSql(p, "ALTER TABLE sessions DROP COLUMN decoded_text;"); }},
    {"key_events missing", HistoryStore::State::damaged,
     [](const fs::path& p) { runSql(p, "DROP TABLE key_events;"); }},
    {"sessions a view", HistoryStore::State::damaged,
     [](const fs::path& p) {
         runSql(p, "ALTER TABLE sessions RENAME TO s2; CREATE VIEW sessions AS SELECT * FROM s2;");
     }},
    {"a folder", HistoryStore::State::cannotOpen,
     [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p / "inside");
         writeBytes(p / "inside" / "keep.txt", "keep");
     }},
    // Reading it would wait for a writer that never comes.
    {"a named pipe", HistoryStore::State::cannotOpen,
     [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
     }},
};

class HistoryBadFile : public HistoryTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(HistoryBadFile, TurnsHistoryOffAndIsLeftAsItIs) {
    makeHistory(30);  // a few pages of events
    // In the program the file is in WAL mode on disk; a plain connection keeps it so.
    GetParam().spoil(path);
    expectOffAndUntouched(GetParam().state, path.string());
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryBadFile, ::testing::ValuesIn(badFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST_F(HistoryTest, AFolderThatIsNotThereIsNotMade) {
    path = dir / "config" / "history.db";
    expectOffAndUntouched(HistoryStore::State::cannotOpen, path.string());
    EXPECT_FALSE(fs::exists(dir / "config"));
}

// Two copies of the program must not write between each other's sessions.
TEST_F(HistoryTest, AFileInUseByAnotherCopyIsLeftToIt) {
    makeHistory(2);
    auto first = std::make_unique<HistoryStore>(path.string());
    ASSERT_TRUE(first->on()) << first->problem();
    ASSERT_NE(first->save(session(Mode::note, 4)), 0);

    expectOffAndUntouched(HistoryStore::State::locked, path.string());

    // The first copy goes on as if nothing happened, and once it is gone the file is free.
    EXPECT_NE(first->save(session(Mode::note, 5)), 0);
    first.reset();
    HistoryStore next(path.string());
    EXPECT_TRUE(next.on()) << next.problem();
    EXPECT_EQ(next.recentSessions(10).size(), 4u);
}

TEST_F(HistoryTest, AFileAnotherProgramIsReadingIsLeftToIt) {
    makeHistory(2);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sessions;", nullptr, nullptr, nullptr), SQLITE_OK);
    expectOffAndUntouched(HistoryStore::State::locked, path.string());
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    HistoryStore store(path.string());
    EXPECT_TRUE(store.on()) << store.problem();
    EXPECT_EQ(store.recentSessions(10).size(), 2u);
}

// A second copy, started while the first holds the file, changes nothing of it, whatever
// the first has written so far. Above all it leaves the log the first has made: until the
// first closes, every session it saves is there and only there, so a crash of the first
// keeps them only if the log is still the file's.
TEST_F(HistoryTest, ASecondCopyLeavesTheFirstCopysFilesAndItsSessionsOutliveACrash) {
    struct Case {
        const char* name;
        int earlier;  // sessions in the file before the first copy starts; -1 for no file
        bool savedBeforeTheSecond;
    };
    const Case cases[] = {
        {"a file the first copy has just made", -1, false},
        {"a history whose log is still empty", 2, false},
        {"a log holding a session", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        if (c.earlier >= 0) makeHistory(c.earlier);
        int ready[2], go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        std::fflush(nullptr);
        const pid_t first = fork();
        if (first == 0) {
            close(ready[0]);
            close(go[1]);
            char byte = 1;
            HistoryStore store(path.string());
            if (!store.on() || (c.savedBeforeTheSecond && store.save(session(Mode::note, 2, "before")) == 0))
                _exit(1);
            if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
            if (store.save(session(Mode::note, 3, "after")) == 0) _exit(3);
            _exit(0);  // never closed: a crash, as far as the file can tell
        }
        close(ready[1]);
        close(go[0]);
        char byte = 0;
        // Nothing to read when the first copy did not start: its status says why.
        if (read(ready[0], &byte, 1) == 1) {
            expectOffAndUntouched(HistoryStore::State::locked, path.string());
            EXPECT_EQ(write(go[1], &byte, 1), 1);
        }
        close(ready[0]);
        close(go[1]);
        int status = 0;
        waitpid(first, &status, 0);
        ASSERT_TRUE(exitedWith(status, 0)) << "status " << status;

        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> kept = store.recentSessions(10);
        const std::size_t wanted = std::max(c.earlier, 0) + (c.savedBeforeTheSecond ? 2 : 1);
        ASSERT_EQ(kept.size(), wanted);
        EXPECT_EQ(kept[0].decodedText, "after");
        EXPECT_EQ(store.sessionEvents(kept[0].id).size(), 6u);
    }
}

// An older copy, or an SQLite tool, holding the file on its write-ahead log (having only
// read it, its log is empty): SQLite finds the file busy, and its log stays.
TEST_F(HistoryTest, AFileAnotherProgramHoldsOnItsLogIsLeftWithItsLog) {
    makeHistory(2);
    sqlite3* older = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &older), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(older, "PRAGMA locking_mode = EXCLUSIVE; SELECT count(*) FROM sessions;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(dir / "history.db-wal"));
    ASSERT_EQ(fs::file_size(dir / "history.db-wal"), 0u);
    expectOffAndUntouched(HistoryStore::State::locked, "is locked by another program");
    sqlite3_close(older);

    HistoryStore store(path.string());
    EXPECT_TRUE(store.on()) << store.problem();
    EXPECT_EQ(store.recentSessions(10).size(), 2u);
}

// The line says why, in the system's words, and what became of the file; nothing is made.
// Permission bits stop nobody as root, so these run in a child that gives up root.
TEST_F(HistoryTest, AFileThatCannotBeMadeOrOpenedIsSaidWhy) {
    fs::permissions(dir, fs::perms(0755));
    struct Case {
        const char* name;
        bool file;  // a history there, with these permissions
        fs::perms fileMode;
        fs::perms folderMode;
        std::string inLine;
    };
    const std::string denied = std::strerror(EACCES);
    const Case cases[] = {
        {"an empty folder we may not write in",
         false,
         {},
         fs::perms(0555),
         "cannot be created (" + denied + "); nothing was left behind"},
        {"a file we may only read", true, fs::perms(0444), fs::perms(0755),
         "cannot be written to (" + denied + "); the file was left as it is"},
        {"a file we may read but not its folder", true, fs::perms(0444), fs::perms(0555),
         "cannot be written to (" + denied + "); the file was left as it is"},
        {"a file we may not read", true, fs::perms::none, fs::perms(0755),
         "cannot be opened (" + denied + "); the file was left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.file) {
            makeHistory(1);
            fs::permissions(path, c.fileMode);
        }
        fs::permissions(dir, c.folderMode);
        const auto before = snapshot();
        const int status = inChild([&] {
            if (!giveUpRoot()) return 77;
            ::testing::internal::CaptureStderr();
            HistoryStore store(path.string());
            const std::string printed = ::testing::internal::GetCapturedStderr();
            if (store.state() != HistoryStore::State::cannotOpen) return 1;
            if (printed != "velkaro: history is off for this run: " + path.string() + " " + c.inLine + "\n") {
                std::fprintf(stderr, "printed: %s", printed.c_str());
                return 2;
            }
            return 0;
        });
        fs::permissions(dir, fs::perms(0755));
        if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
        EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
        EXPECT_TRUE(snapshot() == before) << "the folder changed";
        if (c.file) fs::permissions(path, fs::perms(0644));
    }
}

// Permission bits stop nobody as root, so these run in a child that gives up root.
TEST_F(HistoryTest, AFolderWeMayNotEnterOrAFileWeMayNotWriteTurnsHistoryOff) {
    makeHistory(2);
    fs::permissions(dir, fs::perms(0755));
    const auto before = snapshot();
    struct Case {
        const char* name;
        fs::perms folder;
        fs::perms file;
    };
    const Case cases[] = {
        {"folder closed", fs::perms::none, fs::perms(0644)},
        {"file read-only", fs::perms(0777), fs::perms(0444)},
        {"file unreadable", fs::perms(0777), fs::perms::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(path, c.file);
        fs::permissions(dir, c.folder);
        const int status = inChild([this] {
            if (!giveUpRoot()) return 77;
            HistoryStore store(path.string());
            if (store.state() != HistoryStore::State::cannotOpen) return 1;
            if (store.problem().find("history is off") == std::string::npos) return 2;
            return store.save(session(Mode::tape, 1)) == 0 ? 0 : 3;
        });
        fs::permissions(dir, fs::perms(0755));
        fs::permissions(path, fs::perms(0644));
        if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
        EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
        EXPECT_TRUE(snapshot() == before) << "the folder changed";
    }
}

// ---- crashes and a full disk ----------------------------------------------------------

// Killed at any moment, the program leaves a file that opens, passes the check and holds
// whole sessions only: each with all its events, none half-written.
TEST_F(HistoryTest, AKilledProgramLeavesOnlyWholeSessions) {
    for (int delayMs : {0, 15, 40, 90, 200}) {
        SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
        fs::remove(path);
        fs::remove(dir / "history.db-wal");
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            HistoryStore store(path.string());
            for (int i = 0;; ++i) store.save(session(Mode::tape, 100 + i % 200, std::to_string(i)));
        }
        const timespec pause{0, delayMs * 1000000L};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);

        if (fs::exists(path)) {
            HistoryStore store(path.string());
            ASSERT_TRUE(store.on()) << store.problem();
            const std::vector<SessionRecord> kept = store.recentSessions(1000000);
            for (std::size_t i = 0; i < kept.size(); ++i) {
                const SessionRecord& r = kept[i];
                EXPECT_EQ(r.id, static_cast<std::int64_t>(kept.size() - i));
                EXPECT_EQ(r.decodedText, std::to_string(r.id - 1));
                EXPECT_EQ(store.sessionEvents(r.id), session(Mode::tape, r.marks).events) << "session " << r.id;
            }
        }
        EXPECT_EQ(querySql(path, "PRAGMA quick_check"), fs::exists(path) ? "ok" : "");
    }
}

// A write that fails half way (here the file size limit) keeps nothing of that session
// and harms none before it.
TEST_F(HistoryTest, AFailedWriteLosesOnlyThatSession) {
    const int status = inChild([this] {
        signal(SIGXFSZ, SIG_IGN);
        HistoryStore store(path.string());
        if (!store.on() || store.save(session(Mode::note, 3, "first")) == 0) return 1;
        std::uintmax_t largest = fs::file_size(path);
        std::error_code ec;
        if (fs::exists(dir / "history.db-wal")) largest = std::max(largest, fs::file_size(dir / "history.db-wal", ec));
        const rlimit limit{largest, largest};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        if (store.save(session(Mode::note, 20000, "too big")) != 0) return 3;
        if (store.problem().find("was not saved") == std::string::npos) return 4;
        return 0;  // and closes, its checkpoint failing the same way
    });
    EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;

    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        const std::vector<SessionRecord> kept = store.recentSessions(10);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].decodedText, "first");
        EXPECT_EQ(store.sessionEvents(kept[0].id).size(), 6u);
    }
    EXPECT_EQ(querySql(path, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(querySql(path, "SELECT count(*) FROM key_events"), "6");
}

// A full disk (here the file size limit) as a new history is made: history is off, and
// neither the new file nor its log is left behind, however far the writing got.
TEST_F(HistoryTest, ANewHistoryThatCannotBeWrittenIsNotLeftBehind) {
    for (rlim_t limit : {0, 32, 1000, 4096, 5000, 20000}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const int status = inChild([&] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit size{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 1;
            HistoryStore store(path.string());  // its line goes to standard error, not to a file
            if (store.state() != HistoryStore::State::cannotOpen) return 2;
            return store.problem().find("nothing was left behind") == std::string::npos ? 3 : 0;
        });
        EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
        EXPECT_TRUE(snapshot().empty()) << "left behind: " << snapshot().begin()->first;
    }
    // With room, the same folder gets its history.
    HistoryStore store(path.string());
    EXPECT_TRUE(store.on()) << store.problem();
}

// ---- CSV export -------------------------------------------------------------------------

// The CSV's header: the sessions' columns.
std::vector<std::string> csvHeader() {
    std::vector<std::string> names;
    for (const history::Column<SessionRecord>& column : history::sessions.columns)
        names.emplace_back(column.name);
    return names;
}

// A column's place in a row.
std::size_t csvPlace(const std::string& name) {
    const std::vector<std::string> names = csvHeader();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) throw std::invalid_argument("no column " + name);
    return static_cast<std::size_t>(found - names.begin());
}

const std::size_t csvId = csvPlace("id"), csvStarted = csvPlace("started_at"), csvMode = csvPlace("mode"),
                  csvAlphabet = csvPlace("alphabet"), csvSpeed = csvPlace("speed_cpm"),
                  csvDecoded = csvPlace("decoded_text"), csvTracked = csvPlace("tracked_cpm"),
                  csvMarks = csvPlace("marks"), csvSent = csvPlace("sent_text"),
                  csvTotal = csvPlace("chars_total"), csvOffset = csvPlace("offset_rms_dots"),
                  csvWordGap = csvPlace("word_gap_dots");

// A strict RFC 4180 reader: every record ends in CRLF, a field holding a comma, a quote or
// a line break is quoted with its quotes doubled. Anything else fails the test.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string field;
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) {
                    ADD_FAILURE() << "a quoted field is not closed";
                    return records;
                }
                if (text[i] == '"' && text.compare(i, 2, "\"\"") != 0) break;
                if (text[i] == '"') ++i;
                field += text[i];
            }
            ++i;
        } else {
            for (; i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
                if (text[i] == '"') {
                    ADD_FAILURE() << "a quote in an unquoted field at byte " << i;
                    return records;
                }
                field += text[i];
            }
        }
        record.push_back(field);
        if (i < text.size() && text[i] == ',') {
            ++i;
        } else if (text.compare(i, 2, "\r\n") == 0) {
            records.push_back(std::move(record));
            record.clear();
            i += 2;
        } else {
            ADD_FAILURE() << "a field not followed by a comma or CRLF at byte " << i;
            return records;
        }
    }
    EXPECT_TRUE(record.empty()) << "the last record does not end in CRLF";
    return records;
}

class HistoryCsv : public HistoryTest {
protected:
    // Exports `path` to `csv`; its rows, header first, when it succeeded with `note`.
    std::vector<std::vector<std::string>> exportRows(const std::string& note = "") {
        const ErrorOr<CsvExport> exported = exportHistoryCsv(path.string(), csv.string());
        EXPECT_FALSE(exported.isError()) << exported.error().message;
        if (!exported.isError()) {
            EXPECT_EQ(exported.value().note, note);
        }
        const std::string text = readBytes(csv);
        EXPECT_EQ(text.rfind("id,started_at,", 0), 0u) << "no BOM, the header first";
        std::vector<std::vector<std::string>> rows = parseCsv(text);
        EXPECT_FALSE(rows.empty());
        if (!rows.empty()) {
            EXPECT_EQ(rows[0], csvHeader());
        }
        for (const auto& row : rows) EXPECT_EQ(row.size(), csvHeader().size());
        return rows;
    }

    // Exports and expects a refusal whose one line holds each of `inError`, with the folder
    // exactly as it was: no new file, none changed.
    void expectExportRefused(const std::vector<std::string>& inError) {
        const auto before = snapshot();
        const ErrorOr<CsvExport> exported = exportHistoryCsv(path.string(), csv.string());
        ASSERT_TRUE(exported.isError());
        const std::string& error = exported.error().message;
        for (const std::string& part : inError) EXPECT_NE(error.find(part), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(snapshot() == before) << "the folder changed";
    }

    void SetUp() override {
        HistoryTest::SetUp();
        csv = dir / "history.csv";
    }

    fs::path csv;
};

TEST_F(HistoryCsv, EverySessionIsARowOldestFirstAndTextReadsBackExactly) {
    const std::string texts[] = {
        "CQ DE JA1ABC", "", "a,b", "say \"hi\"", "\"", "two\nlines", "a lone\rCR", "CR LF\r\nend",
        "イロハ ニホヘト", " spaced ", ",\",\n",
    };
    const char* modeNames[] = {"oscillator", "note", "tape", "random_send"};
    std::vector<std::int64_t> ids;
    {
        HistoryStore store(path.string());
        ASSERT_TRUE(store.on()) << store.problem();
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            SessionRecord r = scoredSession(letters("AB"), "rw");
            r.mode = static_cast<Mode>(i % 4);
            r.alphabet = i % 2 ? Alphabet::kana : Alphabet::latin;
            r.decodedText = texts[i];
            r.score->sentText = texts[std::size(texts) - 1 - i];
            r.startedAt = "start " + texts[i];
            ids.push_back(store.save(r));
        }
    }
    writeBytes(csv, "an older export\n");  // replaced
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), std::size(texts) + 1);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string>& row = rows[i + 1];
        EXPECT_EQ(row[csvId], std::to_string(ids[i]));
        EXPECT_EQ(row[csvStarted], "start " + texts[i]);
        EXPECT_EQ(row[csvMode], modeNames[i % 4]);
        EXPECT_EQ(row[csvAlphabet], i % 2 ? "kana" : "latin");
        EXPECT_EQ(row[csvDecoded], texts[i]);
        EXPECT_EQ(row[csvSent], texts[std::size(texts) - 1 - i]);
    }
}

TEST_F(HistoryCsv, NumbersReadBackToTheSameValuesAndNullIsEmpty) {
    const double reals[] = {0.1, 1.0 / 3, 123456789.123456789, 1e300, -2.5e-7};
    SessionRecord scored = scoredSession(letters("ABC"), "rrw");
    scored.speedCpm = 120;
    scored.trackedCpm = 2.0 / 3;
    scored.score->offsetRmsDots = reals[0];
    scored.score->lengthRmsDots = reals[1];
    scored.score->dashDotRatio = reals[2];
    scored.score->charGapDots = reals[3];
    scored.score->wordGapDots = reals[4];
    SessionRecord plain = session(Mode::tape, 3);
    plain.trackedCpm = std::nan("");
    {
        HistoryStore store(path.string());
        ASSERT_NE(store.save(scored), 0);
        ASSERT_NE(store.save(plain), 0);
    }
    // Another program's mode and alphabet are written as they are.
    runSql(path,
           "INSERT INTO sessions (started_at, ended_at, mode, alphabet, speed_cpm, decoded_text, tracked_cpm, "
           "marks) VALUES ('x', 'y', 9, 'cyrillic', 60, '', 60.0, 0)");
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][csvSpeed], "120");
    EXPECT_EQ(rows[1][csvMarks], "4");
    EXPECT_EQ(rows[1][csvTotal], "3");
    EXPECT_EQ(std::strtod(rows[1][csvTracked].c_str(), nullptr), 2.0 / 3) << rows[1][csvTracked];
    for (std::size_t i = 0; i < std::size(reals); ++i)
        EXPECT_EQ(std::strtod(rows[1][csvOffset + i].c_str(), nullptr), reals[i]) << rows[1][csvOffset + i];

    EXPECT_EQ(rows[2][csvTracked], "");
    for (std::size_t column = csvSent; column <= csvWordGap; ++column) EXPECT_EQ(rows[2][column], "") << column;

    EXPECT_EQ(rows[3][csvMode], "9");
    EXPECT_EQ(rows[3][csvAlphabet], "cyrillic");
    EXPECT_EQ(std::strtod(rows[3][csvTracked].c_str(), nullptr), 60.0);
}

// A copied text's row carries its answer, speed, lesson and material, and its mode by name;
// other sessions leave those fields empty.
TEST_F(HistoryCsv, ACopiedTextsRowCarriesItsAnswerSpeedLessonAndMaterial) {
    SessionRecord lesson = copiedSession(letters("KM"), "rw", "2026-12-01T11:00:00+09:00", 31);
    lesson.copied->typedText = "K,\"N";
    lesson.copied->lesson = 7;
    lesson.copied->material = "koch";
    {
        HistoryStore store(path.string());
        ASSERT_NE(store.save(scoredSession(letters("AB"), "rw")), 0);
        ASSERT_NE(store.save(lesson), 0);
        ASSERT_NE(store.save(copiedSession(letters("AB"), "rr", "2026-12-02T11:00:00+09:00", 12)), 0);
    }
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 4u);
    const std::size_t typed = csvPlace("typed_text"), speed = csvPlace("effective_cpm"),
                      lessonAt = csvPlace("lesson"), material = csvPlace("material");
    const std::vector<std::string> want[] = {
        {"random_send", "", "", "", ""},
        {"copy", "K,\"N", "31", "7", "koch"},
        {"copy", "AB", "12", "", "groups"},
    };
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        EXPECT_EQ(
            (std::vector<std::string>{row[csvMode], row[typed], row[speed], row[lessonAt], row[material]}),
            want[i])
            << i;
        EXPECT_EQ(row[csvTotal], "2") << i;
    }
}

// An echo run is a row of mode echo with the drill's columns and no answer; its tries are in
// the history's echo_tries, not in the CSV.
TEST_F(HistoryCsv, AnEchoRunsRowCarriesItsSpeedLessonAndMaterial) {
    SessionRecord run = scoredSession(letters("CQ"), "rw", "2026-12-02T10:00:00+09:00");
    run.mode = Mode::echo;
    run.copied = CopiedText{std::nullopt, 27, 9, "koch", {}};
    run.echoTries = {{"CQ", "CA", false}};
    {
        HistoryStore store(path.string());
        ASSERT_NE(store.save(run), 0);
    }
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 2u);
    const std::vector<std::string>& row = rows[1];
    EXPECT_EQ((std::vector<std::string>{row[csvMode], row[csvSent], row[csvTotal], row[csvOffset],
                                        row[csvPlace("typed_text")], row[csvPlace("effective_cpm")],
                                        row[csvPlace("lesson")], row[csvPlace("material")]}),
              (std::vector<std::string>{"echo", "CQ", "2", "0.25", "", "27", "9", "koch"}));
}

// The history is only read: a file that is not there is not made, and none of SQLite's
// files is left beside it.
TEST_F(HistoryCsv, AHistoryWithoutSessionsGivesTheHeaderAlone) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& path);
    };
    const Case cases[] = {
        {"no file", [](const fs::path&) {}},
        {"an empty file", [](const fs::path& p) { writeBytes(p, ""); }},
        {"a new history", [](const fs::path& p) { HistoryStore store(p.string()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        fs::remove(csv);
        c.make(path);
        auto before = snapshot();
        const auto rows = exportRows();
        EXPECT_EQ(rows.size(), 1u);
        EXPECT_EQ(readBytes(csv), documentedSessionColumns + std::string("\r\n"));
        before[csv.string()] = readBytes(csv);
        EXPECT_TRUE(snapshot() == before) << "only the CSV is new";
    }
}

TEST_F(HistoryCsv, AnOlderHistoryHasItsLaterColumnsEmpty) {
    runSql(path,
           "CREATE TABLE sessions (id INTEGER PRIMARY KEY, started_at TEXT, ended_at TEXT, mode INTEGER, "
           "alphabet TEXT, speed_cpm INTEGER, decoded_text TEXT, tracked_cpm REAL, marks INTEGER);"
           "CREATE TABLE key_events (session_id INTEGER, t_ms INTEGER, down INTEGER);"
           "INSERT INTO sessions VALUES (1, 'a', 'b', 1, 'kana', 50, 'ホ', 49.5, 1);");
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"1", "a", "b", "note", "kana", "50", "ホ", "49.5", "1", "", "",
                                        "",  "",  "",  "",     "",     "",   "",   "",     "",  ""}));
}

// The export only reads: a history written full-width that the program has not opened
// since is left so, and exported plain.
TEST_F(HistoryCsv, AFullWidthHistoryNotYetOpenedIsExportedPlain) {
    writeFullWidthHistory(path);
    auto before = snapshot();
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][csvDecoded], plainDecoded[0]);
    EXPECT_EQ(rows[2][csvDecoded], plainDecoded[1]);
    EXPECT_EQ(rows[2][csvSent], plainSent);
    before[csv.string()] = readBytes(csv);
    EXPECT_TRUE(snapshot() == before) << "only the CSV is new";
}

// A newer layout only adds to ours: the columns this version knows are exported as they
// always were, the file is only read, and the user is told the CSV may lack what is newer.
TEST_F(HistoryCsv, ANewerVelkarosHistoryIsExportedInTheColumnsThisVersionKnows) {
    makeHistory(2);
    runSql(path,
           "ALTER TABLE sessions ADD COLUMN mood TEXT; UPDATE sessions SET mood = 'calm';"
           "INSERT INTO sessions (started_at, mode, alphabet, marks) VALUES ('x', 7, 'latin', 0);"
           "PRAGMA user_version = 5;");
    auto before = snapshot();
    const auto rows =
        exportRows(path.string() +
                   " was written by a newer Velkaro (version 5); the CSV holds the columns this "
                   "version knows");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][csvMode], "tape");
    EXPECT_EQ(rows[2][csvMarks], "41");
    EXPECT_EQ(rows[3][csvMode], "7");
    before[csv.string()] = readBytes(csv);
    EXPECT_TRUE(snapshot() == before) << "only the CSV is new";
}

TEST_F(HistoryCsv, AHistoryThatCannotBeReadIsRefusedAndTheOldCsvKept) {
    struct Case {
        const char* name;
        const char* inError;
        void (*make)(const fs::path& path);
    };
    const Case cases[] = {
        {"random bytes", "is damaged",
         [](const fs::path& p) { writeBytes(p, std::string(5000, '\x5a')); }},
        {"another program's database", "does not hold Velkaro's history",
         [](const fs::path& p) { runSql(p, "CREATE TABLE contacts (name TEXT);"); }},
        {"a folder", "cannot be", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
    };
    writeBytes(csv, "the last export\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make(path);
        expectExportRefused({path.string(), c.inError});
    }
}

TEST_F(HistoryCsv, AHistoryInUseByARunningCopyIsRefusedUntilItCloses) {
    makeHistory(2);
    writeBytes(csv, "the last export\r\n");
    auto running = std::make_unique<HistoryStore>(path.string());
    ASSERT_TRUE(running->on()) << running->problem();
    ASSERT_NE(running->save(session(Mode::note, 1)), 0);
    expectExportRefused({path.string(), "is in use by a running Velkaro; close it and try again"});
    EXPECT_NE(running->save(session(Mode::note, 2)), 0) << "the running copy goes on";

    running.reset();
    EXPECT_EQ(exportRows().size(), 5u);
}

// A place the CSV cannot go: refused with the path and the system's reason, nothing left
// behind, a file already there untouched.
TEST_F(HistoryCsv, ACsvThatCannotBeWrittenLeavesNothingBehind) {
    makeHistory(2);
    fs::create_directories(dir / "a folder");
    writeBytes(dir / "a folder" / "keep.txt", "keep");
    struct Case {
        fs::path csv;
        std::string reason;
    };
    const Case cases[] = {
        // A folder is no name for the CSV: one of its own is asked for.
        {dir / "a folder",
         "is a folder; give the CSV a file name, such as " + (dir / "a folder/history.csv").string()},
        {dir / "a folder" / "",
         "is a folder; give the CSV a file name, such as " + (dir / "a folder/history.csv").string()},
        {dir.string() + "/a folder//",
         "is a folder; give the CSV a file name, such as " + (dir / "a folder/history.csv").string()},
        {dir / "no folder" / "",
         "names a folder; give the CSV a file name, such as " + (dir / "no folder/history.csv").string()},
        {dir / "no folder" / "history.csv", "No such file or directory"},
        {dir / "a file" / "history.csv", "Not a directory"},
        // The history, or the log it will have, is never written over.
        {dir / "history.db", "is the history itself"},
        {dir / "a folder" / ".." / "history.db", "is the history itself"},
        {dir / "history.db-wal", "is the history itself"},
    };
    writeBytes(dir / "a file", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv.string());
        csv = c.csv;
        expectExportRefused({c.csv.string(), c.reason});
    }
}

// Permission bits stop nobody as root, so these run in a child that gives up root.
TEST_F(HistoryCsv, FoldersWeMayNotWriteInAreRefusedAndKeepTheirFiles) {
    makeHistory(2);
    const fs::path closed = dir / "closed";
    fs::create_directories(closed);
    csv = closed / "history.csv";
    writeBytes(csv, "the last export\r\n");
    fs::permissions(path, fs::perms(0644));
    struct Case {
        const char* name;
        fs::perms historyFolder;
        std::string inError[2];
    };
    const Case cases[] = {
        {"the CSV's", fs::perms::all, {csv.string(), std::strerror(EACCES)}},
        // SQLite reads a file on a write-ahead log only with its log beside it.
        {"the history's", fs::perms(0755), {path.string(), "its folder may not be written to"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(dir, c.historyFolder);
        fs::permissions(closed, fs::perms(0555));
        const auto before = snapshot();
        const int status = inChild([&] {
            if (!giveUpRoot()) return 77;
            const ErrorOr<CsvExport> exported = exportHistoryCsv(path.string(), csv.string());
            if (!exported.isError()) return 1;
            for (const std::string& part : c.inError)
                if (exported.error().message.find(part) == std::string::npos) return 2;
            return 0;
        });
        fs::permissions(dir, fs::perms(0755));
        if (exitedWith(status, 77)) GTEST_SKIP() << "cannot give up root here";
        EXPECT_TRUE(exitedWith(status, 0)) << "status " << status;
        EXPECT_TRUE(snapshot() == before) << "the folder changed";
    }
}

// A program killed while running leaves its last sessions in the log, not yet folded into
// the file: they are exported too, and the log is left for the program to fold in.
TEST_F(HistoryCsv, SessionsStillInTheLogOfAKilledProgramAreExported) {
    makeHistory(1);
    const int status = inChild([this]() -> int {
        HistoryStore store(path.string());
        if (store.save(session(Mode::note, 2, "in the log")) == 0) return 1;
        _exit(0);  // no closing, so no folding in
    });
    ASSERT_TRUE(exitedWith(status, 0)) << "status " << status;
    ASSERT_GT(fs::file_size(dir / "history.db-wal"), 0u);
    auto before = snapshot();
    const auto rows = exportRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][csvDecoded], "in the log");
    before[csv.string()] = readBytes(csv);
    EXPECT_TRUE(snapshot() == before) << "only the CSV is new";
}

// ---- local time -----------------------------------------------------------------------

class LocalTime : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = getenv("TZ");
        saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    std::optional<std::string> saved_;
};

TEST_F(LocalTime, IsWrittenWithItsOffset) {
    struct Case {
        const char* tz;
        std::int64_t unixMs;
        const char* text;
    };
    // 2026-12-13T11:01:02Z and 2026-07-01T12:00:00Z; POSIX zone rules, so no zone files needed.
    const std::int64_t december = 1797159662000, july = 1782907200000;
    const Case cases[] = {
        {"JST-9", december, "2026-12-13T20:01:02+09:00"},
        {"JST-9", december + 999, "2026-12-13T20:01:02+09:00"},  // to the second, rounded down
        {"UTC0", december, "2026-12-13T11:01:02+00:00"},
        {"NST+3:30", december, "2026-12-13T07:31:02-03:30"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", december, "2026-12-13T12:01:02+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", july, "2026-07-01T14:00:00+02:00"},
        {"UTC0", -1, "1969-12-31T23:59:59+00:00"},
        {"UTC0", 0, "1970-01-01T00:00:00+00:00"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(isoLocalTime(c.unixMs), c.text) << c.tz << " " << c.unixMs;
    }
}

}  // namespace
