#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/reflect/Class.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Time.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/CacheCleaner.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"
#include "support/sdk/JournalWriteRefused.h"
#include "support/sdk/SdkTest.h"
#include "support/sdk/WriteOpenRefused.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <unistd.h>

namespace NYX {
namespace {

namespace File = Base::File;
using testing::IsEmpty;

struct Note {
    std::string Id;
    int Stars = 0;
    Base::Bytes Picture{};

    [[nodiscard]] std::string PrimaryKey() const { return Id; }
    bool operator==(const Note&) const = default;
};

class UserDatabase : public Testing::SdkTest {
protected:
    UserDatabase() {
        const Reflect::ModuleScope module("Notes");
        Reflect::Class<Note>("Note")
            .Field("Id", &Note::Id)
            .Field("Stars", &Note::Stars)
            .Field("Picture", &Note::Picture);
    }
    static std::string PathOf(const std::string& user) {
        return RealmManager::GetWritableOsLocation() + "/nyx/database/" + user + ".realm";
    }

    RealmManager& m_Manager = RealmManager::Instance();
};

TEST_F(UserDatabase, KeepsRecordsByKeyAndRollsBackAFailedChange) {
    m_Manager.SetUserId("7");
    const auto notes = m_Manager.GetAll<Note>();
    const Note odd{"'; DROP TABLE records; --", 1, {0, 255}};
    m_Manager.Add(odd);
    Await(m_Manager.AddAsync(Note{"b", 2}));
    m_Manager.Add(Note{"c", 3});
    EXPECT_THROW(m_Manager.Add(Note{"b", 9}), DatabaseException);
    EXPECT_THROW(Await(m_Manager.AddAsync(Note{"b", 9})), DatabaseException);
    EXPECT_THROW(m_Manager.Update<Note>("b", [](Note& note) { note.Id = "c"; }), DatabaseException);
    for (const char* key : {"b", "unknown"}) {
        m_Manager.Update<Note>(key, [](Note& note) { note.Stars += 10; });
    }
    m_Manager.Delete<Note>("c");
    m_Manager.Delete<Note>("unknown");
    const auto database = m_Manager.GetRealmInstance();
    EXPECT_THROW(database->Write([&] { database->Add(Note{"d"}), database->Add(odd); }), DatabaseException);
    std::jthread([&] { EXPECT_THROW(m_Manager.Add(Note{"e"}), DatabaseException); }).join();

    const std::vector<Note> expected{odd, {"b", 12}};
    EXPECT_EQ(notes.ToList(), expected);
    m_Manager.CloseAllRealms();
    EXPECT_EQ(m_Manager.GetAll<Note>().ToList(), expected);
}

TEST_F(UserDatabase, AnAsynchronousAddWaitsForAnotherWriter) {
    m_Manager.SetUserId("7");
    std::optional<Base::Task<>> add;
    ObjectDatabase::Open(PathOf("7"), 1)->Write([&] {
        add = m_Manager.AddAsync(Note{"a"});
        Step(3);
        EXPECT_FALSE(add->IsCompleted());
    });
    Await(*add);
    EXPECT_TRUE(m_Manager.GetRealmInstance()->Find<Note>("a"));
}

TEST_F(UserDatabase, DeletingClosesAllAndRemovesOnlyTheCurrentUsersFile) {
    m_Manager.SetUserId("7");
    m_Manager.Add(Note{"a"});
    const auto first = m_Manager.GetRealmInstance();
    m_Manager.SetUserId("8");
    EXPECT_THAT(m_Manager.GetAll<Note>().ToList(), IsEmpty());
    m_Manager.DeleteRealmInstance();
    EXPECT_TRUE(first->IsClosed());
    EXPECT_TRUE(File::Exists(PathOf("7")));
    EXPECT_FALSE(File::Exists(PathOf("8")));
}

// Deleting one user's database: the current user's is DeleteRealmInstance, which closes them all; an id that names no
// file, also while the current user is none, throws and touches nothing; another user's closes and deletes that one
// alone, the current user's staying in use; one of no database deletes nothing.
TEST_F(UserDatabase, DeletingOneUsersDatabaseClosesAndDeletesThatOneAlone) {
    struct Case {
        const char* name;
        std::string current;
        std::string deleted;
        bool throws;
        std::vector<bool> closed;
        std::vector<bool> kept;
        // The current user's through DeleteRealmInstance, `deleted` unused.
        bool throughTheCurrent = false;
    };
    const std::vector<std::string> users = {"1", "2", "3"};
    const Case cases[] = {
        {"the current user's", "3", "3", false, {true, true, true}, {true, true, false}},
        {"an id that names no file", "3", "../3", true, {false, false, false}, {true, true, true}},
        {"no id while there is no current user", "", "", true, {false, false, false}, {true, true, true}},
        {"another user's, a third open", "3", "1", false, {true, false, false}, {false, true, true}},
        {"a user of no database", "3", "4", false, {false, false, false}, {true, true, true}},
        {"the current user's while there is none", "", "", true, {false, false, false}, {true, true, true}, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        for (const std::string& user : users) {
            m_Manager.SetUserId(user);
            m_Manager.DeleteRealmInstance();
        }
        std::vector<std::shared_ptr<ObjectDatabase>> open;
        for (const std::string& user : users) {
            m_Manager.SetUserId(user);
            m_Manager.Add(Note{"of " + user});
            open.push_back(m_Manager.GetRealmInstance());
        }
        m_Manager.SetUserId(each.current);
        const auto remove = [&] {
            each.throughTheCurrent ? m_Manager.DeleteRealmInstance() : m_Manager.DeleteUserDatabase(each.deleted);
        };
        if (each.throws) {
            EXPECT_THROW(remove(), Base::ArgumentException);
        } else {
            EXPECT_NO_THROW(remove());
        }
        std::vector<bool> closed;
        std::vector<bool> kept;
        for (size_t index = 0; index < users.size(); ++index) {
            closed.push_back(open[index]->IsClosed());
            kept.push_back(File::Exists(PathOf(users[index])));
        }
        EXPECT_EQ(closed, each.closed);
        EXPECT_EQ(kept, each.kept);
        if (each.current == "3" && !each.closed[2]) {
            // The current user's database is still the one in use, its records there.
            EXPECT_EQ(m_Manager.GetRealmInstance(), open[2]);
            EXPECT_EQ(m_Manager.GetAll<Note>().ToList(), std::vector<Note>{{"of 3"}});
        }
        for (size_t index = 0; index < users.size(); ++index) {
            if (each.kept[index]) {
                m_Manager.SetUserId(users[index]);
                EXPECT_EQ(m_Manager.GetAll<Note>().ToList(), std::vector<Note>{{"of " + users[index]}});
            }
        }
        m_Manager.CloseAllRealms();
    }
}

// The sign-in's open of the character's database, which a full disk refused, is tried again until the database is
// made, with no use of it in between; a logout ends the tries.
/// Whether the database at the path was made: its file holds its tables.
bool Made(const std::string& path) {
    sqlite3* database = nullptr;
    bool tables = false;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        tables = sqlite3_exec(database, "SELECT 1 FROM records", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(database);
    return tables;
}

TEST_F(UserDatabase, AnOpenAFullDiskRefusedIsMadeOnceThereIsSpaceUntilALogout) {
    const auto made = Made;
    StartPump();
    for (const char* user : {"31", "32"}) {
        File::Delete(PathOf(user));
    }
    {
        const Testing::NoSpace full;
        m_Manager.SetUserId("31");
        StepFor(RealmManager::OpenRetrySeconds + 1);
    }
    EXPECT_FALSE(made(PathOf("31")));
    ASSERT_TRUE(StepUntil([&] { return made(PathOf("31")); }, 4 * RealmManager::OpenRetrySeconds));

    {
        const Testing::NoSpace full;
        m_Manager.SetUserId("32");
        m_Manager.CloseAllRealms();
    }
    StepFor(4 * RealmManager::OpenRetrySeconds);
    EXPECT_FALSE(made(PathOf("32")));
}

// A try that the timer had already handed to the main thread when the logout came finds the logout and makes
// nothing, nor tries again.
TEST_F(UserDatabase, ATryAlreadyDueWhenALogoutComesOpensNothing) {
    StartPump();
    File::Delete(PathOf("33"));
    {
        const Testing::NoSpace full;
        m_Manager.SetUserId("33");
        // The try is due and waits for the main thread, which runs no frame before the logout.
        AdvanceClock(RealmManager::OpenRetrySeconds + 1);
    }
    m_Manager.CloseAllRealms();
    StepFor(4 * RealmManager::OpenRetrySeconds);
    EXPECT_FALSE(Made(PathOf("33")));
    EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId));
}

// Where a full disk refuses the database library's open of the file to write, the library opens it to read alone,
// and every write of it is refused for as long as it stays open, its table too. Such an open, at a sign-in or at the
// try again after a first write was refused, is a refusal that passes: the database is whole once there is space.
TEST_F(UserDatabase, AnOpenToWriteAFullDiskRefusedIsMadeWholeOnceThereIsSpace) {
    StartPump();
    const struct {
        const char* What;
        const char* User;
        bool MadeBefore;
    } cases[] = {
        {"the try again after the first write was refused", "35", false},
        {"a sign-in to a database made before", "36", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = PathOf(c.User);
        File::Delete(path);
        if (c.MadeBefore) {
            m_Manager.SetUserId(c.User);
            m_Manager.Add(Note{"kept"});
            m_Manager.CloseAllRealms();
        } else {
            const Testing::NoSpace full;
            m_Manager.SetUserId(c.User);
            ASSERT_TRUE(File::Exists(path)); // Made, without its table.
        }
        {
            // The first open to write checks the file for damage; the second is the one that keeps it open.
            const Testing::WriteOpenRefused refused(path, 2, ENOSPC);
            if (c.MadeBefore) {
                m_Manager.SetUserId(c.User);
            }
            ASSERT_TRUE(StepUntil([] { return Testing::WriteOpenRefused::Met(); }, 2 * RealmManager::OpenRetrySeconds));
        }
        ASSERT_TRUE(StepUntil([] { return !NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId); },
                              4 * RealmManager::OpenRetryLongestSeconds));
        EXPECT_TRUE(Made(path));
        EXPECT_EQ(m_Manager.OpenRefusal(), nullptr);
        EXPECT_NO_THROW(m_Manager.Add(Note{"after"}));
        EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), c.MadeBefore ? 2u : 1u);
        m_Manager.CloseAllRealms();
    }
}

// A disk that stays full a while refuses opens of the database file to write in a row, from the sign-in's: the
// database is opened, with no use of it in between, within the minute a game waits once the disk takes it again, both
// a new one (eight refused opens, one a try) and one made before (sixteen: its first try opens the file twice, once
// for the check for damage). Tries that back off to a minute apart would take minutes.
TEST_F(UserDatabase, RefusedOpensInARowAreMadeGoodWithinAMinute) {
    StartPump();
    const struct {
        const char* User;
        bool MadeBefore;
        int Refused;
    } cases[] = {{"37", false, 8}, {"38", true, 16}};
    for (const auto& [user, madeBefore, inARow] : cases) {
        SCOPED_TRACE(madeBefore ? "a database made before" : "a new database");
        const std::string path = PathOf(user);
        File::Delete(path);
        if (madeBefore) {
            m_Manager.SetUserId(user);
            m_Manager.Add(Note{"kept"});
            m_Manager.CloseAllRealms();
        }
        {
            const Testing::WriteOpenRefused refused(path, 1, ENOSPC, inARow);
            const double began = Engine::Time::RealTimeAsDouble();
            m_Manager.SetUserId(user);
            ASSERT_TRUE(StepUntil(
                [&] {
                    return Testing::WriteOpenRefused::MetAll() && !m_Manager.OpenRefusal() &&
                           !NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId);
                },
                60))
                << "the database was still refused after " << Engine::Time::RealTimeAsDouble() - began << " seconds";
        }
        EXPECT_TRUE(Made(path));
        EXPECT_NO_THROW(m_Manager.Add(Note{"after"}));
        EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), madeBefore ? 2u : 1u);
        m_Manager.CloseAllRealms();
    }
}

/// While it lives, counts the bytes that the database library's own file layer reads of the file at a path.
class FileReads {
public:
    explicit FileReads(const std::string& path) {
        s_Path = std::filesystem::weakly_canonical(path).string();
        s_Bytes = 0;
        m_Calls.Replace("read", &Read);
        m_Calls.Replace("pread", &ReadAt);
        m_Calls.Replace("pread64", &ReadAt64);
    }

    [[nodiscard]] static long long Bytes() { return s_Bytes; }

private:
    static ssize_t Counted(int descriptor, ssize_t read) {
        const int error = errno;
        if (read > 0 && Testing::DatabaseSystemCalls::PathOf(descriptor) == s_Path) {
            s_Bytes += read;
        }
        errno = error;
        return read;
    }
    static ssize_t Read(int descriptor, void* into, size_t size) {
        return Counted(descriptor, ::read(descriptor, into, size));
    }
    static ssize_t ReadAt(int descriptor, void* into, size_t size, off_t at) {
        return Counted(descriptor, ::pread(descriptor, into, size, at));
    }
    static ssize_t ReadAt64(int descriptor, void* into, size_t size, off64_t at) {
        return Counted(descriptor, ::pread64(descriptor, into, size, at));
    }

    static inline std::string s_Path;
    static inline std::atomic<long long> s_Bytes = 0;

    Testing::DatabaseSystemCalls m_Calls;
};

// The check for damage reads the whole file, on the main thread. While a disk that stays full refuses the tries of the
// open one after another, and the stores reach the same open meanwhile, a file found whole is read whole once: the
// next sign-in checks it again, as another user's sign-in checks that user's file.
TEST_F(UserDatabase, AFileFoundWholeIsReadWholeOnceASignInThoughItsOpenIsRefusedAgainAndAgain) {
    StartPump();
    for (const char* user : {"51", "52"}) {
        File::Delete(PathOf(user));
        m_Manager.SetUserId(user);
        for (int note = 0; note < 64; ++note) {
            m_Manager.Add(Note{std::to_string(note), note, Base::Bytes(4096, static_cast<uint8_t>(note))});
        }
        m_Manager.CloseAllRealms();
    }
    for (const auto& [what, user] :
         {std::pair{"a sign-in", "51"}, {"the next sign-in", "51"}, {"another user's sign-in", "52"}}) {
        SCOPED_TRACE(what);
        const std::string path = PathOf(user);
        const auto whole = static_cast<long long>(std::filesystem::file_size(path));
        const FileReads reads(path);
        {
            const Testing::WriteOpenRefused refused(path, 1, ENOSPC, 8);
            m_Manager.SetUserId(user);
            // The check read it whole though the file may not be written: the library fell back to reading it.
            EXPECT_GE(Testing::WriteOpenRefused::FallBacks(), 1);
            EXPECT_GE(FileReads::Bytes(), whole);
            // The private history and the session list, which reach the same open.
            for (int store = 0; store < 2; ++store) {
                EXPECT_EQ(m_Manager.GetRealmInstance(), nullptr);
            }
            ASSERT_TRUE(StepUntil([&] { return Testing::WriteOpenRefused::MetAll() && !m_Manager.OpenRefusal(); }, 60));
        }
        EXPECT_GE(FileReads::Bytes(), whole);
        EXPECT_LT(FileReads::Bytes(), 2 * whole) << "read whole " << FileReads::Bytes() / whole << " times";
        EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), 64u);
        m_Manager.CloseAllRealms();
    }
}

// A sign-in checks its file again, though the sign-in before, whose open is still refused, found it whole: the file
// may have changed between them.
TEST_F(UserDatabase, ASignInChecksItsFileAgainThoughTheOneBeforeFoundItWhole) {
    StartPump();
    const std::string user = "53";
    File::Delete(PathOf(user));
    m_Manager.SetUserId(user);
    for (int note = 0; note < 16; ++note) {
        m_Manager.Add(Note{std::to_string(note), note, Base::Bytes(4096, static_cast<uint8_t>(note))});
    }
    m_Manager.CloseAllRealms();
    const std::string path = PathOf(user);
    const auto whole = static_cast<long long>(std::filesystem::file_size(path));
    const FileReads reads(path);
    {
        const Testing::WriteOpenRefused refused(path, 1, ENOSPC, 1000);
        m_Manager.SetUserId(user);
        ASSERT_GE(Testing::WriteOpenRefused::FallBacks(), 1);
        ASSERT_GE(FileReads::Bytes(), whole);
        EXPECT_EQ(m_Manager.GetRealmInstance(), nullptr);
        const long long first = FileReads::Bytes();
        EXPECT_LT(first, 2 * whole);
        m_Manager.SetUserId(user);
        EXPECT_EQ(m_Manager.GetRealmInstance(), nullptr);
        EXPECT_GE(FileReads::Bytes() - first, whole);
        m_Manager.CloseAllRealms();
    }
    m_Manager.SetUserId(user);
    EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), 16u);
    m_Manager.CloseAllRealms();
}

// Whatever ends the session of a sign-in whose open a full disk refused ends the tries of that open: each logout,
// those that leave the databases open too, and another account's login. The character is no longer in play.
TEST_F(UserDatabase, EveryWayTheSessionEndsEndsTheTriesOfItsOpen) {
    StartPump();
    SDKAuthImplement& engine = SDKAuthImplement::Instance();
    // Not the channel in force, so that no channel is asked to log out.
    const Login::Platform other = Login::Platform::Email;
    const std::pair<const char*, std::function<void()>> ends[] = {
        {"the full logout", [&] { engine.LogOutV3(nullptr); }},
        {"the logout after a failed login", [&] { engine.LogOutV3(nullptr, Base::Value()); }},
        {"the logout of one channel", [&] { engine.LogOutV3(other, nullptr, Base::Value()); }},
        {"LogOut", [&] { (void)engine.LogOut(other); }},
        {"the game's logout", [] { SDKAuth::LogOutV3(nullptr); }},
        {"the game's logout of one channel", [&] { SDKAuth::LogOutV3(other, nullptr, Base::Value()); }},
        {"another account's login",
         [&] { SDKContext::Instance().AuthResultInfo().SetAuth2Info(other, R"({"account_id":"2002","jwt":"j"})"); }},
    };
    int user = 60;
    for (const auto& [what, end] : ends) {
        SCOPED_TRACE(what);
        const std::string path = PathOf(std::to_string(++user));
        File::Delete(path);
        SDKContext::Instance().AuthResultInfo().SetAuth2Info(other, R"({"account_id":"2001","jwt":"j"})");
        {
            const Testing::NoSpace full;
            m_Manager.SetUserId(std::to_string(user));
        }
        ASSERT_TRUE(NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId));
        end();
        StepFor(4 * RealmManager::OpenRetryLongestSeconds);
        EXPECT_FALSE(Made(path));
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId));
        SDKContext::Instance().Logout();
    }
}

// An open refused for what lasts, a database that a later build wrote or a user id that names no file, is tried once
// and not again, and one line says why; a full disk, which passes, is tried again (above).
TEST_F(UserDatabase, AnOpenRefusedForWhatLastsIsTriedOnceAndOneLineSaysWhy) {
    StartPump();
    EnableLogs();
    const auto times = [](std::string_view text) {
        return std::ranges::count_if(LogEntries(), [&](const Testing::LogEntry& entry) {
            return entry.Message.find(text) != std::string::npos;
        });
    };
    Base::Directory::CreateParent(PathOf("41"));
    File::Delete(PathOf("41"));
    sqlite3* later = nullptr;
    ASSERT_EQ(sqlite3_open(PathOf("41").c_str(), &later), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(later, "PRAGMA user_version = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(later);

    for (const auto& [user, why] : {std::pair{"41", "later schema version 2"}, {"../41", "cannot name a file"}}) {
        ClearLog();
        m_Manager.SetUserId(user);
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId)) << user;
        StepFor(4 * RealmManager::OpenRetrySeconds);
        EXPECT_EQ(times("RealmManager.GetRealmInstance() exception"), 1) << user;
        EXPECT_EQ(times("is not opened again until the next sign-in, as what refused it does not pass"), 1) << user;
        EXPECT_EQ(times(why), 2) << user;
        EXPECT_FALSE(NYX::TimerManager::Instance().HasTimer(RealmManager::OpenRetryTimerId)) << user;
    }
}

// What refuses an open or a write may pass (no space, a failing disk, a file another connection holds) or last
// (a later schema, rights, a path that is not there), as the file layer and SQLite tell them apart.
TEST_F(UserDatabase, ARefusalThatMayPassIsToldFromOneThatLasts) {
    const auto thrown = [](const std::function<void()>& refuse) {
        try {
            refuse();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    };
    const auto fileError = [&](int error) { return thrown([&] { Base::ThrowFileError(error, "/x/y"); }); };
    const auto sqlite = [&](int result, int error) {
        return thrown([&] { throw DatabaseException("refused", result, error); });
    };
    Base::Directory::CreateParent(PathOf("43"));
    File::Delete(PathOf("43"));
    std::exception_ptr full;
    {
        const Testing::NoSpace none;
        full = thrown([&] { (void)ObjectDatabase::Open(PathOf("43"), 1); });
    }
    const struct {
        const char* Name;
        std::exception_ptr Refusal;
        bool Passes;
    } cases[] = {
        {"a full disk at an open", full, true},
        {"ENOSPC", fileError(ENOSPC), true},
        {"EIO", fileError(EIO), true},
        {"EACCES", fileError(EACCES), false},
        {"EISDIR", fileError(EISDIR), false},
        {"ENOENT", fileError(ENOENT), false},
        {"SQLITE_FULL", sqlite(SQLITE_FULL, 0), true},
        {"SQLITE_IOERR_WRITE", sqlite(SQLITE_IOERR_WRITE, EIO), true},
        {"SQLITE_BUSY", sqlite(SQLITE_BUSY, 0), true},
        {"SQLITE_LOCKED", sqlite(SQLITE_LOCKED, 0), true},
        {"SQLITE_CANTOPEN for no descriptors", sqlite(SQLITE_CANTOPEN, EMFILE), true},
        {"SQLITE_CANTOPEN of a file that could not be made", sqlite(SQLITE_CANTOPEN, ENOENT), true},
        {"SQLITE_CANTOPEN for rights", sqlite(SQLITE_CANTOPEN, EACCES), false},
        {"SQLITE_READONLY", sqlite(SQLITE_READONLY, 0), false},
        {"SQLITE_NOTADB", sqlite(SQLITE_NOTADB, 0), false},
        {"a later schema", thrown([] { throw DatabaseException("The database was written with a later schema."); }),
         false},
        {"no refusal", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MayPassLater(c.Refusal), c.Passes) << c.Name;
    }
}

// A change of a transaction that a full or failing disk refused makes the database library undo the whole of it: the
// changes that a caller goes on with after catching that refusal are refused too, rather than each kept alone, and the
// write is told to have failed for what may pass. Wherever the refused write of the journal comes, the transaction is
// kept whole or not at all.
TEST_F(UserDatabase, ATransactionThatOneRefusedWriteOfTheJournalUndidKeepsNoneOfItsChanges) {
    const std::vector<std::string> keys = {"a", "b", "c", "d", "e"};
    for (const int error : {ENOSPC, EIO}) {
        for (int at = 1;; ++at) {
            SCOPED_TRACE("write " + std::to_string(at) + " of the journal refused: " + std::strerror(error));
            m_Manager.SetUserId("7");
            m_Manager.DeleteRealmInstance();
            const auto database = ObjectDatabase::Open(PathOf("7"), 1);
            database->Add(Note{"kept", 1});
            std::exception_ptr failed;
            {
                const Testing::JournalWriteRefused refused(at, error);
                try {
                    database->Write([&] {
                        for (const std::string& key : keys) {
                            try {
                                database->Add(Note{key, 2, Base::Bytes(3000, 7)});
                            } catch (const DatabaseException&) {
                                // Each change goes on alone, as a store of rows that may each be stored already does.
                            }
                        }
                    });
                } catch (const DatabaseException&) {
                    failed = std::current_exception();
                }
                if (!Testing::JournalWriteRefused::Met()) {
                    EXPECT_FALSE(failed);
                    EXPECT_EQ(database->All<Note>().size(), keys.size() + 1);
                    break;
                }
            }
            std::vector<std::string> stored;
            for (const Note& note : database->All<Note>()) {
                stored.push_back(note.Id);
            }
            if (failed) {
                EXPECT_TRUE(MayPassLater(failed));
                EXPECT_EQ(stored, std::vector<std::string>{"kept"});
            } else {
                // The refused write was the journal's last, once the transaction was in place.
                EXPECT_EQ(stored.size(), keys.size() + 1);
            }
            database->Close();
        }
    }
}

TEST_F(UserDatabase, AFailingCloseDoesNotKeepTheOthersOpen) {
    const auto open = [&](const char* user) {
        m_Manager.SetUserId(user);
        return m_Manager.GetRealmInstance();
    };
    const auto before = open("1");
    std::shared_ptr<ObjectDatabase> foreign;
    std::jthread([&] { foreign = open("2"); }).join();
    const auto after = open("3");
    m_Manager.CloseAllRealms();
    EXPECT_THAT((std::vector{before->IsClosed(), foreign->IsClosed(), after->IsClosed()}),
                testing::ElementsAre(true, false, true));
}

TEST_F(UserDatabase, RefusesUnsafeIdsAndANewerFile) {
    for (const std::string& id : {std::string(), std::string("../x"), std::string("a\0b", 3)}) {
        m_Manager.SetUserId(id);
        EXPECT_EQ(m_Manager.GetRealmInstance(), nullptr);
        EXPECT_THROW(m_Manager.Add(Note{"a"}), DatabaseException);
        EXPECT_THROW(m_Manager.DeleteRealmInstance(), Base::ArgumentException);
    }
    Base::Directory::CreateParent(PathOf("newer"));
    ObjectDatabase::Open(PathOf("newer"), 2)->Close();
    m_Manager.SetUserId("newer");
    EXPECT_EQ(m_Manager.GetRealmInstance(), nullptr);
    EXPECT_TRUE(File::Exists(PathOf("newer")));
    Simulated::ScriptResult(Simulated::ActivityClass, "getFilesDir", {});
    EXPECT_EQ(RealmManager::GetWritableOsLocation(), "/data/data/" + Engine::Application::Identifier() + "/files");
}

TEST_F(UserDatabase, ADamagedFileIsSetAsideAndANewOneServes) {
    m_Manager.SetUserId("7");
    for (int index = 0; index < 200; ++index) {
        m_Manager.Add(Note{"note " + std::to_string(index), index, Base::Bytes(64, 7)});
    }
    m_Manager.CloseAllRealms();
    const Base::Bytes sound = File::ReadBytes(PathOf("7"));
    const std::vector<std::pair<const char*, Base::Bytes>> cases{
        {"no database", Base::Bytes(200, 'x')},
        {"cut short", Base::Bytes(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(sound.size() / 2))},
        {"zeroed", Base::Bytes(sound.size(), 0)},
    };
    // Each damaged copy is kept under a name of its own: an earlier one is never replaced.
    for (size_t index = 0; index < cases.size(); ++index) {
        const auto& [harm, bytes] = cases[index];
        File::WriteAtomic(PathOf("7"), bytes);
        m_Manager.SetUserId("7");
        ASSERT_NE(m_Manager.GetRealmInstance(), nullptr) << harm;
        EXPECT_THAT(m_Manager.GetAll<Note>().ToList(), IsEmpty()) << harm;
        m_Manager.Add(Note{"a"});
        const std::string aside = PathOf("7") + ".damaged" + (index == 0 ? "" : "." + std::to_string(index + 1));
        EXPECT_EQ(File::ReadBytes(aside), bytes) << harm << ": what it held is kept aside";
        m_Manager.CloseAllRealms();
    }
    EXPECT_EQ(File::ReadBytes(PathOf("7") + ".damaged"), cases.front().second);
    // A sound file is opened as it is.
    File::WriteAtomic(PathOf("7"), sound);
    m_Manager.SetUserId("7");
    EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), 200u);
}

// As a device's user, to whom rights count. The private chat sync keeps its place here, so none of these may stop it.
TEST_F(UserDatabase, AFolderInItsPlaceOrRightsTakenFromItNeverStopTheDatabase) {
    namespace fs = std::filesystem;
    const std::string path = PathOf("7"), folder = fs::path(path).parent_path();
    const struct {
        const char* What;
        std::function<void()> Harm;
        bool Kept;
    } harms[] = {
        {"a folder in its place", [&] { File::Delete(path), fs::create_directories(path + "/in"); }, false},
        {"a file in place of its folder", [&] { fs::remove_all(folder), File::WriteAtomic(folder, "x"); }, false},
        {"the file at mode 000", [&] { fs::permissions(path, fs::perms::none); }, true},
        {"its folder at mode 000", [&] { fs::permissions(folder, fs::perms::none); }, true},
        {"a folder in place of its journal", [&] { fs::create_directories(path + "-journal/in"); }, true},
    };
    if (const std::string role = Testing::ProcessRole(); !role.empty()) {
        const auto& harm = harms[std::stoul(role)];
        m_Manager.SetUserId("7");
        ASSERT_NE(m_Manager.GetRealmInstance(), nullptr) << harm.What;
        EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), harm.Kept ? 3u : 0u) << harm.What;
        EXPECT_NO_THROW(m_Manager.Add(Note{"after"})) << harm.What;
        m_Manager.CloseAllRealms();
        return;
    }
    for (size_t index = 0; index < std::size(harms); ++index) {
        m_Manager.SetUserId("7");
        m_Manager.DeleteRealmInstance();
        for (const char* id : {"a", "b", "c"}) {
            m_Manager.Add(Note{id});
        }
        m_Manager.CloseAllRealms();
        harms[index].Harm();
        EXPECT_EQ(Testing::RunUnprivileged(std::to_string(index)), 0) << harms[index].What;
    }
}

/// SQLite's own file layer meets a file system that takes no byte-range locks, as some network folders are: each lock
/// is refused with the error given, as the kernel refuses it there.
class RefusedLocks {
public:
    explicit RefusedLocks(int error) {
        s_Error = error;
        s_Refused = 0;
        Layer()->xSetSystemCall(Layer(), "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(&Fcntl));
    }
    ~RefusedLocks() { Layer()->xSetSystemCall(Layer(), "fcntl", nullptr); }
    RefusedLocks(const RefusedLocks&) = delete;
    RefusedLocks& operator=(const RefusedLocks&) = delete;

    [[nodiscard]] static int Refused() { return s_Refused; }

private:
    static sqlite3_vfs* Layer() { return sqlite3_vfs_find(nullptr); }
    /// A build for 32 bits asks for the locks of large files by commands of their own.
    static bool IsLock(int command) {
        return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_SETLK64 ||
               command == F_SETLKW64 || command == F_GETLK64;
    }
    static int Fcntl(int file, int command, ...) {
        va_list arguments;
        va_start(arguments, command);
        void* argument = va_arg(arguments, void*);
        va_end(arguments);
        if (IsLock(command)) {
            ++s_Refused;
            errno = s_Error;
            return -1;
        }
        return ::fcntl(file, command, argument);
    }

    static inline int s_Error = 0;
    static inline std::atomic<int> s_Refused = 0;
};

TEST_F(UserDatabase, OnAFileSystemThatTakesNoLocksTheRecordsAreKeptAndNoLockIsWaitedFor) {
    namespace fs = std::filesystem;
    EnableLogs();
    const auto toldOfNoLocks = [] {
        return std::ranges::count_if(LogEntries(), [](const Testing::LogEntry& entry) {
            return entry.Message.find("takes no locks") != std::string::npos;
        });
    };
    for (const auto& [name, error] : {std::pair{"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOSYS", ENOSYS}}) {
        m_Manager.SetUserId("7");
        m_Manager.DeleteRealmInstance();
        const RefusedLocks refused(error);
        ClearLog();
        m_Manager.SetUserId("7");
        ASSERT_NE(m_Manager.GetRealmInstance(), nullptr) << name;
        m_Manager.Add(Note{"a"});
        Await(m_Manager.AddAsync(Note{"b"}));
        m_Manager.CloseAllRealms();
        // A process that ended while it changed the file left its lock behind, a minute ago.
        const std::string lock = PathOf("7") + ".lock";
        fs::create_directory(lock);
        fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::minutes(1));
        m_Manager.SetUserId("7");
        EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), 2u) << name;
        EXPECT_EQ(toldOfNoLocks(), 2) << name << ": once for each time the file is opened";
        // Each opening meets one refusal and tries the file system once; waiting for the lock would try it again and
        // again.
        EXPECT_LE(RefusedLocks::Refused(), 8) << name;
        m_Manager.CloseAllRealms();
        EXPECT_FALSE(fs::exists(PathOf("7") + ".lock")) << name;
        EXPECT_FALSE(fs::exists(PathOf("7") + "-locks")) << name;
    }
}

// Where the file system takes no locks, a file in the place of the lock folder would refuse every lock: it is set
// aside.
TEST_F(UserDatabase, OnAFileSystemThatTakesNoLocksAFileInPlaceOfItsLockFolderIsSetAside) {
    namespace fs = std::filesystem;
    const RefusedLocks refused(ENOLCK);
    const std::string lock = PathOf("8") + ".lock";
    m_Manager.SetUserId("8");
    ASSERT_NE(m_Manager.GetRealmInstance(), nullptr);
    m_Manager.Add(Note{"a"});
    m_Manager.CloseAllRealms();

    File::WriteAtomic(lock, std::string_view("not a folder"));
    m_Manager.SetUserId("8");
    EXPECT_EQ(m_Manager.GetAll<Note>().ToList().size(), 1u);
    m_Manager.CloseAllRealms();
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(File::ReadText(lock + ".damaged"), "not a folder");
}

class UserTable : public Testing::SdkTest {
protected:
    static SDKAuthChannelUserInfo User(int type, const std::string& id, int64_t time) {
        SDKAuthChannelUserInfo user;
        user.LoginType = type;
        user.LoginTimeStamp = time;
        user.UserId = id;
        user.Token = "channel-secret";
        return user;
    }

    const SdkUserTable& m_Table = SdkUserTable::Ins();
    const std::string m_Path = SdkUserTable::SdkUserTablePath();
};

TEST_F(UserTable, HoldsOneEntryPerAccountWithTheLatestFirst) {
    EXPECT_FALSE(m_Table.GetLastInfo());
    for (const auto& user :
         {User(1, "a", 100), User(2, "a", 300), User(1, "A", 200), User(3, "x", 1), User(1, "a", 250)}) {
        m_Table.UpdateInfo(user);
    }
    m_Table.DeleteInfo(User(3, "x", 0));
    const auto at = [](int64_t time) { return testing::Field(&SDKAuthChannelUserInfo::LoginTimeStamp, time); };
    EXPECT_THAT(m_Table.GetInfo().value(), testing::ElementsAre(at(300), at(250), at(200)));
    EXPECT_EQ(m_Table.GetLastInfo().value().LoginType, 2);

    File::Delete(m_Path);
    m_Table.UpdateInfo(User(1, "a", 1));
    EXPECT_FALSE(m_Table.GetInfo());
}

TEST_F(UserTable, ReadsAnOlderEntryAndProtectsItsTokenOnTheNextChange) {
    const std::string plain = "Y2hhbm5lbC1zZWNyZXQ=";
    File::WriteAtomic(m_Path, R"(<root><info login_type="1" login_timestamp="5" user_id="YQ==" token=")" + plain +
                                  "\"/></root>");
    SDKAuthChannelUserInfo user = m_Table.GetLastInfo().value();
    EXPECT_EQ(user.Token, "channel-secret");
    user.AvatarURL = "http://pictures/a?t=channel-secret";
    user.UserName = "<\"Zoë\" &\n co>";
    user.JsonString = R"({"refresh_token":"lasting-secret"})";
    m_Table.UpdateInfo(user);

    EXPECT_THAT(FilesContaining("lasting-secret"), IsEmpty());
    EXPECT_THAT(FilesContaining("channel-secret"), IsEmpty());
    EXPECT_THAT(FilesContaining(plain), IsEmpty());
    const SDKAuthChannelUserInfo read = m_Table.GetLastInfo().value();
    EXPECT_EQ(std::tie(read.Token, read.AvatarURL, read.UserName), std::tie(user.Token, user.AvatarURL, user.UserName));
    EXPECT_EQ(read.JsonString, user.JsonString);
}

TEST_F(UserTable, AFailedChangeLeavesTheFileAsItWas) {
    EXPECT_THROW(m_Table.UpdateInfo(SDKAuthChannelUserInfo()), Base::ArgumentException);
    for (const std::string text : {"<root><info", R"(<root><info login_type="x"/></root>)", "<other/>"}) {
        File::WriteAtomic(m_Path, text);
        EXPECT_THROW(m_Table.UpdateInfo(User(1, "a", 1)), Base::FormatException) << text;
        EXPECT_EQ(File::ReadText(m_Path), text);
    }
}

TEST_F(UserTable, ATableDamagedBetweenRunsIsSetAsideAndTheNextRunRecordsSignInsAgain) {
    if (Testing::ProcessRole() == "restarted") {
        // The fixture's first call has opened the table.
        EXPECT_NO_THROW((void)m_Table.GetInfo());
        EXPECT_NO_THROW(m_Table.UpdateInfo(User(2, "b", 900)));
        const auto last = m_Table.GetLastInfo();
        EXPECT_TRUE(last && last->UserId == "b" && last->Token == "channel-secret");
        return;
    }
    std::mt19937 random(7);
    for (const Testing::Harm harm :
         {Testing::Harm::Removed, Testing::Harm::Truncated, Testing::Harm::Zeroed, Testing::Harm::Flipped}) {
        File::WriteAtomic(m_Path, std::string_view("<root/>"));
        File::Delete(m_Path + ".damaged");
        m_Table.UpdateInfo(User(1, "a", 100));
        ASSERT_EQ(m_Table.GetLastInfo().value().UserId, "a");
        Testing::Damage(m_Path, harm, random);
        const std::optional<Base::Bytes> damaged =
            File::Exists(m_Path) ? std::optional(File::ReadBytes(m_Path)) : std::nullopt;
        ASSERT_EQ(Testing::RunInNewProcess("restarted"), 0) << Testing::NameOf(harm);
        // A table that still reads is kept; one that does not is kept aside as it was.
        if (File::Exists(m_Path + ".damaged")) {
            EXPECT_EQ(File::ReadBytes(m_Path + ".damaged"), damaged.value_or(Base::Bytes())) << Testing::NameOf(harm);
        }
        if (harm != Testing::Harm::Flipped) {
            EXPECT_EQ(File::Exists(m_Path + ".damaged"), harm != Testing::Harm::Removed) << Testing::NameOf(harm);
        }
    }
}

// The automatic login asks the table at every launch: a folder in its place never makes it throw, and a sign-in that
// met a full disk reaches it once there is space, with no further change, so that a kill then keeps it.
TEST_F(UserTable, AFolderInItsPlaceIsSetAsideAndASignInOnAFullDiskLandsOnceThereIsSpace) {
    const std::string role = Testing::ProcessRole();
    if (role == "over a folder") {
        EXPECT_TRUE(std::filesystem::is_directory(m_Path + ".damaged/in"));
        EXPECT_FALSE(m_Table.GetLastInfo().has_value());
        m_Table.UpdateInfo(User(1, "a", 100));
        ASSERT_EQ(m_Table.GetLastInfo().value().UserId, "a");
        // Once more while the table is open: the folder is set aside again, the table names no sign-in, and the next
        // one is recorded in a new table.
        File::Delete(m_Path);
        std::filesystem::create_directories(m_Path + "/in");
        EXPECT_FALSE(m_Table.GetLastInfo().has_value());
        EXPECT_TRUE(std::filesystem::is_directory(m_Path + ".damaged/in"));
        m_Table.UpdateInfo(User(3, "c", 300));
        EXPECT_EQ(m_Table.GetLastInfo().value_or(User(0, "", 0)).UserId, "c");
        return;
    }
    if (role == "killed") {
        {
            const Testing::NoSpace full;
            m_Table.UpdateInfo(User(2, "b", 200));
            EXPECT_EQ(m_Table.GetLastInfo().value().UserId, "b") << "the held write is read";
            AdvanceClock(3 * Engine::KeptWrites::RetrySeconds);
        }
        AdvanceClock(Engine::KeptWrites::RetrySeconds);
        std::raise(SIGKILL);
    }
    if (role == "restarted") {
        EXPECT_EQ(m_Table.GetLastInfo().value().UserId, "b");
        return;
    }
    File::Delete(m_Path);
    std::filesystem::create_directories(m_Path + "/in");
    ASSERT_EQ(Testing::RunInNewProcess("over a folder"), 0);
    File::WriteAtomic(m_Path, std::string_view("<root/>"));
    ASSERT_EQ(Testing::RunInNewProcess("killed"), 128 + SIGKILL);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

// A sign-in that waits for the disk is the table until it lands: a folder found in the file's place meanwhile does not
// make way for a new, empty table, and the held sign-in lands over the folder once there is space.
TEST_F(UserTable, AFolderInItsPlaceWhileASignInWaitsForTheDiskKeepsThatSignIn) {
    m_Table.UpdateInfo(User(1, "a", 100));
    {
        const Testing::NoSpace full;
        m_Table.UpdateInfo(User(2, "b", 200));
        ASSERT_TRUE(Base::KeptFile::IsHeld(m_Path));
        File::Delete(m_Path);
        std::filesystem::create_directories(m_Path + "/in");
        EXPECT_EQ(m_Table.GetLastInfo().value_or(User(0, "", 0)).UserId, "b");
        EXPECT_EQ(m_Table.GetInfo().value_or(std::vector<SDKAuthChannelUserInfo>()).size(), 2u);
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    ASSERT_FALSE(Base::KeptFile::IsHeld(m_Path));
    EXPECT_TRUE(std::filesystem::is_directory(m_Path + ".damaged/in"));
    EXPECT_THAT(File::ReadText(m_Path), testing::HasSubstr(R"(login_timestamp="200")"));
    EXPECT_EQ(m_Table.GetInfo().value_or(std::vector<SDKAuthChannelUserInfo>()).size(), 2u);
}

using Caches = Testing::SdkTest;

TEST_F(Caches, OnlyTheNewerAvatarsAreCountedButEverythingIsCleaned) {
    using Utils::CacheCleaner;
    EnableLogs();
    EXPECT_EQ(CacheCleaner::GetDirectorySize("/no/such/folder"), 0);
    ASSERT_THAT(DayLog(), testing::HasSubstr("GetDirectorySize failed"));
    const std::string cache = Engine::Application::TemporaryCachePath();
    for (const char* file : {"/NyxAvatarCache/a", "/NyxAvatarCacheNew/b", "/NyxAvatarCacheNew/c/d", "/other"}) {
        Base::Directory::CreateParent(cache + file);
        File::WriteAtomic(cache + file, "123");
    }
    EXPECT_EQ(CacheCleaner::GetTotalCacheSize(), 6);
    CacheCleaner::CleanAllCache();
    EXPECT_EQ(CacheCleaner::GetDirectorySize(cache), 3);
    EXPECT_THAT(DayLog(), testing::Not(testing::HasSubstr("GetDirectorySize failed")));
}

} // namespace
} // namespace NYX
