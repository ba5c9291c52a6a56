/*
 * Exercises the static preferences store against real SQLite files in a throwaway folder. The
 * fixture builds that folder and swaps the default logger for one writing to a string, so tests
 * can check both stored values and the messages a player's log would show. Reads are served from
 * memory, so a test that wants to see the file closes and reopens the store, or looks through a
 * second SQLite connection. Forked children stand in for crashes, rival processes and unprivileged
 * users. Since the store, the logger and the test clock are process-wide, teardown must put them
 * back before the next test.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/platform/clock.h"

namespace fs = std::filesystem;
using engine::Clock;
using engine::Prefs;

namespace {

// Returns the raw bytes. A file that cannot be opened also gives an empty string, so callers that
// must tell missing from empty check existence separately.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncates and rewrites the file in place, so a connection that already has it open sees the new
// bytes. Binary mode and the string's own length keep embedded zero bytes, and the stream is
// flushed and closed on return.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<fs::path> DamagedCopies(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        // rfind with position 0 can match only at the start, which makes this a prefix test. Names
        // with a trailing counter such as "-2" are counted too.
        if (e.path().filename().string().rfind("prefs.db.damaged-", 0) == 0)
            found.push_back(e.path());
    }
    return found;
}

// Runs `scenario` in a forked child and returns its exit code (or 100 + signal). As root the
// child first becomes `nobody`, so file permissions apply to it.
int RunUnprivileged(const std::function<int()>& scenario) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group is dropped first, because once the user is no longer root the process may not
        // change its group. Code 90 marks a failed drop and stays clear of the codes a scenario
        // returns.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
        // _exit skips static destructors and exit handlers, and control never returns to the test
        // body, so the child cannot run the parent's teardown and delete the shared folder.
        _exit(scenario());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 11 gives 111, so a crash cannot pass for the success code 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Gives each test its own root folder. The profile folder inside it is only named here, not
// created, so a plain Open has to create it, and tests that plant a file first must make the
// folder themselves.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the template has to be a mutable
        // string, and it holds the real path afterwards.
        std::string tmpl = (fs::temp_directory_path() / "ck-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // mkdtemp creates the folder for its owner alone. Others need read and search permission
        // so that a child running as another user can reach the profile inside.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        dir_ = root_ / "profile";
        db_ = dir_ / "prefs.db";
        // Capture log lines to check what the store reports.
        previousLogger_ = spdlog::default_logger();
        // The sink keeps a reference to log_, not a copy. The logger must therefore stop being the
        // default before the fixture's members are destroyed, which TearDown sees to.
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
    }

    void TearDown() override {
        // Closing comes first because it may still save and log, which needs the folder and the
        // capturing logger in place.
        Prefs::Close();
        Clock::ClearTestOverrides();
        spdlog::set_default_logger(previousLogger_);
        std::error_code ec;
        // A test may leave folders read-only, and entries cannot be removed from a folder without
        // write permission on it. The owner's rights are added back before the tree is deleted.
        for (const auto& e : fs::recursive_directory_iterator(root_, ec)) {
            if (e.is_directory())
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root_, ec);
    }

    // Closing saves pending changes and discards the values in memory, so whatever is read
    // afterwards came from the file.
    void Reopen() {
        Prefs::Close();
        ASSERT_TRUE(Prefs::Open(dir_.string()));
    }

    std::string Log() const { return log_.str(); }

    fs::path root_, dir_, db_;
    std::ostringstream log_;
    std::shared_ptr<spdlog::logger> previousLogger_;
};

TEST_F(PrefsTest, ValuesAreTypedByKeyAndSurviveReopen) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    EXPECT_TRUE(Prefs::Writable());
    // The explicit length 4 covers 'a', a zero byte, 'b' and 0xff. Without it the string would end
    // at the zero byte and the test would store just "a".
    const std::string binary("a\0b\xff", 4);
    Prefs::SetInt("Level", 7);
    Prefs::SetInt("min", INT_MIN);
    Prefs::SetInt("max", INT_MAX);
    Prefs::SetFloat("GameTime", 123.456f);
    Prefs::SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    Prefs::SetFloat("inf", -std::numeric_limits<float>::infinity());
    // SQLite turns a bound NaN into NULL, so this value needs care from the store to come back as
    // a float after a reopen.
    Prefs::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    Prefs::SetString("data_center", R"({"keys":["Money"],"values":[30]})");
    Prefs::SetString("empty", "");
    Prefs::SetString("binary", binary);
    Prefs::SetString("Ключ ✓", "значение");

    // The first pass reads the values as they were set. The save and reopen at its end make the
    // second pass read what was loaded from the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "after reopen");
        EXPECT_EQ(Prefs::GetInt("Level"), 7);
        EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
        EXPECT_EQ(Prefs::GetInt("max"), INT_MAX);
        EXPECT_EQ(Prefs::GetFloat("GameTime"), 123.456f);
        EXPECT_EQ(Prefs::GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
        EXPECT_EQ(Prefs::GetFloat("inf"), -std::numeric_limits<float>::infinity());
        // NaN compares unequal to itself, hence isnan. The default of 1 would show up here if the
        // key had been lost or had changed type.
        EXPECT_TRUE(std::isnan(Prefs::GetFloat("nan", 1.0f)));
        EXPECT_EQ(Prefs::GetString("data_center"), R"({"keys":["Money"],"values":[30]})");
        EXPECT_TRUE(Prefs::HasKey("empty"));
        // The non-empty default tells a stored empty string from an absent key.
        EXPECT_EQ(Prefs::GetString("empty", "x"), "");
        EXPECT_EQ(Prefs::GetString("binary"), binary);
        EXPECT_EQ(Prefs::GetString("Ключ ✓"), "значение");
        // Keys are case-sensitive; absent keys and wrong-type reads give the caller's default.
        EXPECT_FALSE(Prefs::HasKey("level"));
        EXPECT_EQ(Prefs::GetInt("level", 1), 1);
        // A float is not converted on an integer read: 123.456 gives the default -1, not 123.
        EXPECT_EQ(Prefs::GetInt("GameTime", -1), -1);
        EXPECT_EQ(Prefs::GetFloat("Level", 2.5f), 2.5f);
        EXPECT_EQ(Prefs::GetString("Level", "none"), "none");
        EXPECT_EQ(Prefs::GetInt("data_center", -1), -1);
        ASSERT_TRUE(Prefs::Save());
        Reopen();
    }
}

TEST_F(PrefsTest, SettingAnotherTypeReplacesTheValue) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("k", 5);
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetString("k", "five");
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetString("k"), "five");
    // A read with the wrong getter is reported, once however often the game asks.
    const std::string said = "Preference 'k' holds a string, not an integer; the default is used";
    const std::string log = Log();
    ASSERT_NE(log.find(said), std::string::npos) << log;
    // The first and last occurrence sit at the same position only if the message was logged once,
    // although the getter was called twice above.
    EXPECT_EQ(log.find(said), log.rfind(said));
    Prefs::SetFloat("k", 5.5f);
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    // The key has now been an int, a string and a float. Only the last type may come back from the
    // file, so the string read falls to its default.
    EXPECT_EQ(Prefs::GetString("k", "gone"), "gone");
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetFloat("k"), 5.5f);
}

TEST_F(PrefsTest, SaveCommitsOnlyWhatWasSetBeforeIt) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("saved", 1);
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetInt("pending", 2);
    EXPECT_EQ(Prefs::GetInt("pending"), 2);  // written through to memory at once

    // Read the file from a second connection while the store is still open.
    auto countRows = [&](const char* key) {
        // A separate connection sees committed rows only. The result -1 means the query itself
        // failed, which keeps an error from looking like zero rows. EXPECT is used because ASSERT
        // returns without a value and would not compile in a lambda that returns int.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs WHERE key = ?1", -1, &st, nullptr);
        // SQLITE_STATIC makes SQLite use the caller's pointer without copying; that holds because
        // the statement is finalized before the lambda returns.
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    EXPECT_EQ(countRows("saved"), 1);
    EXPECT_EQ(countRows("pending"), 0);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(countRows("pending"), 1);
}

TEST_F(PrefsTest, DeletionsPersist) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("a", 1);
    Prefs::SetInt("b", 2);
    Prefs::SetString("c", "3");
    ASSERT_TRUE(Prefs::Save());
    Prefs::DeleteKey("a");
    EXPECT_FALSE(Prefs::HasKey("a"));
    // No Save follows DeleteKey, so the deletion reaches the file only through the save that
    // closing performs.
    Reopen();  // Close() saves
    EXPECT_FALSE(Prefs::HasKey("a"));
    EXPECT_EQ(Prefs::GetInt("b"), 2);

    Prefs::DeleteAll();
    Prefs::SetInt("d", 4);  // set after DeleteAll in the same save: must survive it
    ASSERT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_FALSE(Prefs::HasKey("b"));
    EXPECT_FALSE(Prefs::HasKey("c"));
    EXPECT_EQ(Prefs::GetInt("d"), 4);
}

TEST_F(PrefsTest, FailedSaveKeepsChangesForTheNextSave) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("Money", 10);
    ASSERT_TRUE(Prefs::Save());

    // Another connection holds the write lock: the save fails, the change stays pending.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Prefs::SetInt("Money", 20);
    EXPECT_FALSE(Prefs::Save());
    // The logged failure has to name the database path.
    EXPECT_NE(Log().find(db_.string()), std::string::npos) << Log();
    EXPECT_EQ(Prefs::GetInt("Money"), 20);
    EXPECT_TRUE(DamagedCopies(dir_).empty());  // locked is not damaged
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Nothing is set again between the two saves. The file still holds 10, and this save must
    // write the 20 kept from the failed one.
    EXPECT_TRUE(Prefs::Save());
    Reopen();
    EXPECT_EQ(Prefs::GetInt("Money"), 20);

    // Closing is the last chance: it says when the changes it held could not be written.
    ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Prefs::SetInt("Money", 30);
    EXPECT_FALSE(Prefs::Close());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    // The 30 existed only in memory when Close failed, so the file still has the 20 from the last
    // good save.
    EXPECT_EQ(Prefs::GetInt("Money"), 20);
    EXPECT_TRUE(Prefs::Close());
}

TEST_F(PrefsTest, SavedValuesSurviveSigkill) {
    // The fork happens before the parent opens the store, because an SQLite connection must not be
    // carried across a fork. The parent opens it only once the child is dead.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (!Prefs::Open(dir_.string())) _exit(2);
        Prefs::SetInt("Level", 12);
        Prefs::SetFloat("GameTime", 99.5f);
        Prefs::SetString("data_center", R"({"keys":["Money"],"values":[1250]})");
        if (!Prefs::Save()) _exit(3);
        Prefs::SetInt("Level", 13);  // never saved: must not appear
        Prefs::SetInt("unsaved", 1);
        // SIGKILL cannot be caught, so no Close, destructor or exit handler runs. Whatever the
        // parent finds was put there by Save alone.
        kill(getpid(), SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);

    ASSERT_TRUE(Prefs::Open(dir_.string()));
    EXPECT_EQ(Prefs::GetInt("Level"), 12);
    EXPECT_EQ(Prefs::GetFloat("GameTime"), 99.5f);
    EXPECT_EQ(Prefs::GetString("data_center"), R"({"keys":["Money"],"values":[1250]})");
    EXPECT_FALSE(Prefs::HasKey("unsaved"));
}

// A file of our name that is not a usable store, built by `make` in the profile folder.
struct DamageCase {
    const char* name;
    // Called with an existing, empty profile folder; it must leave its file at the given path with
    // no connection open on it.
    std::function<void(const fs::path& db)> make;
};

// Runs the SQL and closes the connection, so the file is complete on disk when the store opens it.
// The ASSERT macros require a void function.
void MakeSqlite(const fs::path& db, const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
}

// The cases run from files that are not databases to valid databases with the wrong tables. The
// truncated header is 18 bytes: 15 visible characters, a zero byte, 0x10 and the literal's own
// terminating zero, far short of SQLite's 100-byte header. The two schema cases open without error
// in SQLite, so they are caught only by looking at the tables.
const DamageCase kDamageCases[] = {
    {"garbage",
     [](const fs::path& db) { WriteFile(db, std::string(5000, '\x5a') + "not sqlite"); }},
    {"emptied", [](const fs::path& db) { WriteFile(db, ""); }},
    {"truncated header",
     [](const fs::path& db) { WriteFile(db, std::string("SQLite format 3\0\x10", 18)); }},
    {"foreign schema",
     [](const fs::path& db) { MakeSqlite(db, "CREATE TABLE scores (player TEXT, points INT);"); }},
    {"wrong columns",
     [](const fs::path& db) { MakeSqlite(db, "CREATE TABLE prefs (k TEXT, v TEXT);"); }},
    {"corrupt pages",
     [](const fs::path& db) {
         // A valid store with many pages, then the middle pages overwritten.
         MakeSqlite(db,
                    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
                    " value) WITHOUT ROWID;"
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                    " INSERT INTO prefs SELECT 'key' || i, 2, printf('%.200c', 'x') FROM n;");
         std::string bytes = ReadFile(db);
         // 2000 rows of 200 characters are at least 400,000 bytes, well above the 65,536 required
         // here. This guarantees that the range overwritten below lies inside the file.
         ASSERT_GT(bytes.size(), 16u * 4096);
         // With 4096-byte pages this leaves the first four intact, header and schema included. The
         // file still looks like a proper store, and the damage shows only when rows are read.
         for (size_t i = 4 * 4096; i < 12 * 4096; ++i) bytes[i] = static_cast<char>(i * 7);
         WriteFile(db, bytes);
     }},
};

TEST_F(PrefsTest, DamagedFileIsReportedSetAsideAndReplaced) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so the count of one damaged copy below belongs to
        // this case alone.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.make(db_);
        // Read before Open, which moves the file away from this path.
        const std::string original = ReadFile(db_);
        log_.str("");
        // The fixed time 2024-03-05 14:07:09 makes the name of the set-aside copy predictable:
        // 20240305T140709Z.
        Clock::SetTestNow(std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} +
                          std::chrono::hours{14} + std::chrono::minutes{7} +
                          std::chrono::seconds{9});

        ASSERT_TRUE(Prefs::Open(dir_.string()));
        EXPECT_NE(Log().find("Preferences file " + db_.string() + " is damaged"), std::string::npos)
            << Log();
        const fs::path aside = dir_ / "prefs.db.damaged-20240305T140709Z";
        // Checked before the contents are compared, because in the emptied case a missing copy
        // would read as an empty string and match.
        ASSERT_TRUE(fs::exists(aside)) << Log();
        EXPECT_EQ(ReadFile(aside), original);  // kept as it was, for inspection
        EXPECT_NE(Log().find(aside.string()), std::string::npos) << Log();

        // The fresh store works and persists.
        EXPECT_FALSE(Prefs::HasKey("key1"));
        Prefs::SetInt("Level", 3);
        ASSERT_TRUE(Prefs::Save());
        Reopen();
        EXPECT_EQ(Prefs::GetInt("Level"), 3);
        // Still one copy after the reopen, so the replacement store was not itself taken for
        // damaged.
        EXPECT_EQ(DamagedCopies(dir_).size(), 1u);
        Prefs::Close();
    }
}

TEST_F(PrefsTest, SecondDamageInTheSameSecondKeepsBothCopies) {
    // The clock stands still, so both copies ask for the same name, 20240101T000000Z. The second
    // must get the suffix "-2" and not overwrite the first.
    Clock::SetTestNow(std::chrono::sys_days{std::chrono::year{2024} / 1 / 1});
    fs::create_directories(dir_);
    WriteFile(db_, "first garbage, long enough to be read as a header.......................");
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    // Closed before the next write, so the second garbage is met by Open and not by a save in
    // progress.
    Prefs::Close();
    WriteFile(db_, "second garbage, long enough to be read as a header......................");
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    EXPECT_EQ(ReadFile(dir_ / "prefs.db.damaged-20240101T000000Z").substr(0, 5), "first");
    EXPECT_EQ(ReadFile(dir_ / "prefs.db.damaged-20240101T000000Z-2").substr(0, 6), "second");
}

// Another copy of the game creating the store at this moment holds an empty file and a journal
// beside it: that file is left alone, and its writer's first save goes through.
TEST_F(PrefsTest, AnEmptyFileBeingWrittenByAnotherProgramIsLeftAlone) {
    fs::create_directories(dir_);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db_.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; CREATE TABLE mine (x); INSERT INTO mine VALUES (7);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Confirms the situation under test: the uncommitted table is not in the main file yet, which
    // is still 0 bytes long and looks just like an emptied store.
    ASSERT_EQ(fs::file_size(db_), 0u);
    // The result is deliberately not checked. What matters is that the file is neither moved nor
    // reported as damaged.
    Prefs::Open(dir_.string());  // finds the file in use, and says so
    Prefs::Close();
    EXPECT_TRUE(DamagedCopies(dir_).empty()) << Log();
    EXPECT_EQ(Log().find("is damaged"), std::string::npos) << Log();
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The other writer's commit landed at the original path, so the file was not renamed
    // underneath it.
    EXPECT_GT(fs::file_size(db_), 0u);
}

// Two copies of the game started together on a new profile (a double click on the launcher):
// both get a working store that keeps what each saves, and neither takes the file the other is
// making for a damaged one. The race is short, so it is run many times.
TEST_F(PrefsTest, TwoCopiesStartingTogetherOnANewProfileBothKeepTheirSaves) {
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(dir_);
        // A pipe used as a starting gate: both children block reading it, and closing the last
        // write end releases them together with end of file.
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t copies[2];
        for (int k = 0; k < 2; ++k) {
            copies[k] = fork();
            if (copies[k] == 0) {
                // The child must close its own copy of the write end, or its read would wait
                // forever for an end of file that it is holding back itself.
                close(gate[1]);
                char c;
                (void)!read(gate[0], &c, 1);  // both go when the parent closes the gate
                const bool opened = Prefs::Open(dir_.string());
                // Each child writes its own key, copy0 or copy1. Both must be found afterwards, so
                // one process's save may not wipe out rows the other has written.
                Prefs::SetInt("copy" + std::to_string(k), 1);
                const bool saved = Prefs::Save();
                Prefs::Close();
                _exit(opened && saved ? 0 : 1);
            }
        }
        close(gate[0]);
        close(gate[1]);
        for (pid_t pid : copies) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_TRUE(DamagedCopies(dir_).empty());
        // The children logged into their own copies of this buffer, so what is shown on failure
        // comes from the parent's reopen in this round.
        log_.str("");
        Reopen();
        EXPECT_EQ(Prefs::GetInt("copy0"), 1) << Log();
        EXPECT_EQ(Prefs::GetInt("copy1"), 1) << Log();
        // Closed before the next round, so the folder can be removed and the next children do not
        // inherit an open connection.
        Prefs::Close();
        if (HasFailure()) break;
    }
}

TEST_F(PrefsTest, FileDamagedWhileOpenLosesNoValue) {
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("Level", 4);
    Prefs::SetString("data_center", R"({"keys":["Money"],"values":[70]})");
    ASSERT_TRUE(Prefs::Save());
    // Overwrites the whole file while the store has it open, so the two values saved above now
    // exist only in memory.
    WriteFile(db_, std::string(8192, '\x13'));
    Prefs::SetInt("Consent", 1);
    // Only Consent is pending, yet the save must succeed by writing every value to a fresh file.
    // Writing just the pending change would lose Level and data_center.
    EXPECT_TRUE(Prefs::Save());
    EXPECT_NE(Log().find("is damaged"), std::string::npos) << Log();
    EXPECT_EQ(DamagedCopies(dir_).size(), 1u);
    Reopen();
    EXPECT_EQ(Prefs::GetInt("Level"), 4);
    EXPECT_EQ(Prefs::GetString("data_center"), R"({"keys":["Money"],"values":[70]})");
    EXPECT_EQ(Prefs::GetInt("Consent"), 1);
}

TEST_F(PrefsTest, RowsThatDoNotFitTheirTypeAreSkipped) {
    fs::create_directories(dir_);
    // The value column has no declared type, so SQLite keeps each value in the form given: 'seven'
    // stays text and x'00ff' stays a blob. The 9999999999 fits SQLite's 64-bit integer but exceeds
    // INT_MAX, 2147483647.
    MakeSqlite(db_,
               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
               " WITHOUT ROWID;"
               "INSERT INTO prefs VALUES ('good', 0, 5), ('huge', 0, 9999999999),"
               " ('textint', 0, 'seven'), ('oddtype', 9, 1), ('blobtext', 2, x'00ff');");
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    EXPECT_EQ(Prefs::GetInt("good"), 5);
    EXPECT_FALSE(Prefs::HasKey("huge"));
    EXPECT_FALSE(Prefs::HasKey("textint"));
    EXPECT_FALSE(Prefs::HasKey("oddtype"));
    // Each line says what is wrong with the row.
    EXPECT_NE(Log().find("'huge' holds 9999999999, which is out of range for an int"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("'textint' is an int but holds a stored text value"), std::string::npos)
        << Log();
    EXPECT_NE(Log().find("'blobtext' is a string but holds a stored blob value"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("'oddtype' has the unknown type code 9"), std::string::npos) << Log();
    // Bad rows are skipped one by one; they do not condemn the file, and the good row beside them
    // was loaded.
    EXPECT_TRUE(DamagedCopies(dir_).empty());
}

TEST_F(PrefsTest, MissingProfileFolderIsCreated) {
    // Three levels are missing here, since the profile folder itself does not exist yet.
    const fs::path nested = dir_ / "a" / "b";
    ASSERT_TRUE(Prefs::Open(nested.string()));
    EXPECT_EQ(Prefs::ProfileDir(), nested.string());
    Prefs::SetInt("Level", 2);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_TRUE(fs::exists(nested / "prefs.db"));
}

TEST_F(PrefsTest, UncreatableProfileFolderLeavesAWorkingMemoryStore) {
    // A regular file as the parent makes folder creation fail even for root, which permission bits
    // would not do.
    WriteFile(root_ / "file", "a file, not a folder");
    const fs::path bad = root_ / "file" / "profile";
    EXPECT_FALSE(Prefs::Open(bad.string()));
    EXPECT_NE(Log().find(bad.string()), std::string::npos) << Log();
    EXPECT_EQ(Prefs::ProfileDir(), "");
    Prefs::SetInt("Level", 5);
    EXPECT_EQ(Prefs::GetInt("Level"), 5);
    // Values set after a failed Open can be read back, but Save has to admit that nothing was
    // stored.
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(Prefs::Open(""));
}

TEST_F(PrefsTest, ReadOnlyProfileFolderDoesNotCrash) {
    const fs::path empty = root_ / "empty-readonly";
    fs::create_directories(empty);
    ASSERT_TRUE(Prefs::Open(dir_.string()));
    Prefs::SetInt("Level", 9);
    // Closing writes Level to the file while the folder is still writable, and leaves no
    // connection open for the child to inherit.
    Prefs::Close();
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(empty, readOnly);
    fs::permissions(dir_, readOnly);

    // Exit codes name the first check that failed.
    const int code = RunUnprivileged([&] {
        // Nowhere to create the file: memory only.
        if (Prefs::Open(empty.string())) return 10;
        Prefs::SetInt("x", 1);
        if (Prefs::GetInt("x") != 1) return 11;
        if (Prefs::Save()) return 12;
        // An existing file that cannot be written: its values are read, saving reports failure.
        Prefs::Open(dir_.string());
        if (Prefs::Writable()) return 17;
        if (Prefs::GetInt("Level") != 9) return 13;
        Prefs::SetInt("Level", 10);
        if (Prefs::Save()) return 14;
        // The failed save must not roll the value back: the file keeps 9 while memory answers 10.
        if (Prefs::GetInt("Level") != 10) return 15;
        if (!DamagedCopies(dir_).empty()) return 16;
        // Said read-only when it opened: closing it is no failure of its own.
        if (!Prefs::Close()) return 18;
        return 0;
    });
    // Besides the scenario's own codes, 90 means the privileges could not be dropped and anything
    // above 100 means a signal ended the child.
    EXPECT_EQ(code, 0);
}

TEST(DefaultProfileDirTest, FollowsXdgDataHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate the pointers from getenv. Afterwards the
    // pointers serve only as a sign of whether the variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(engine::DefaultProfileDir(), "/data/xdg/crowdkeep");
    setenv("XDG_DATA_HOME", "relative/xdg", 1);  // invalid by XDG rules: ignored
    EXPECT_EQ(engine::DefaultProfileDir(), "/home/player/.local/share/crowdkeep");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(engine::DefaultProfileDir(), "/home/player/.local/share/crowdkeep");

    // A variable that was unset is unset again, not left behind as an empty string, so later tests
    // in this process see the original environment.
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
