#include "sdk/core/storage/ObjectDatabase.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "platform/engine/Waits.h"
#include "sdk/core/log/LogUtil.h"

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace NYX {
namespace {

constexpr int LockWaitMilliseconds = 5000;

void Check(sqlite3* connection, int result, int expected = SQLITE_OK) {
    if (result != expected) {
        throw DatabaseException(sqlite3_errmsg(connection), connection ? sqlite3_extended_errcode(connection) : result,
                                sqlite3_system_errno(connection));
    }
}

/// Whether a file that could not be opened for that errno value may open later: the disk or the system was short of
/// room, descriptors or memory, or failing, rather than the path or its rights being wrong. A file missing is among
/// them: where the database's read and write open fails, as a full disk fails the making of its file, the database
/// library tries a read-only open too, and tells the error of that one.
bool OpenMayPass(int error) noexcept {
    switch (error) {
    case ENOENT:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case EAGAIN:
    case EINTR:
    case EBUSY:
        return true;
    default:
        return false;
    }
}

/// Whether the database library opened the file at the path to read alone for what may pass. It does so wherever its
/// open to read and write fails, and a full disk refuses the opening or the making of the file: a database opened so
/// refuses every write for as long as it stays open, its schema too. Where the file's rights or its file system take no
/// writes, that lasts, and the file is read as it is.
bool ReadAloneForAWhile(sqlite3* connection, const std::string& path) {
    return sqlite3_db_readonly(connection, "main") == 1 && ::access(path.c_str(), W_OK) == 0;
}

/// Leaves only what reads back from JSON into the field it came from.
void MakeStorable(Base::Value& value) {
    if (value.IsBytes()) {
        value = Base::ValueList(value.AsBytes().begin(), value.AsBytes().end());
    } else if (value.IsList()) {
        for (Base::Value& item : value.AsList()) {
            MakeStorable(item);
        }
    } else if (value.IsMap()) {
        for (auto& entry : value.AsMap()) {
            MakeStorable(entry.second);
        }
    } else if (value.IsDouble() && !std::isfinite(value.AsDouble())) {
        throw DatabaseException("A number that is not finite cannot be stored.");
    }
}

/// Whether the file system of the folder takes the byte-range locks SQLite's usual file layer takes. They are tried on
/// a file of its own beside the database, never on the database: closing any descriptor of a file drops every lock the
/// process holds on it, those of its open connections too. They are taken through the call that layer uses.
bool TakesLocks(const std::string& path) {
    sqlite3_vfs* usual = sqlite3_vfs_find(nullptr);
    using Fcntl = int (*)(int, int, ...);
    const auto lock = reinterpret_cast<Fcntl>(usual->xGetSystemCall(usual, "fcntl"));
    const std::string trial = path + "-locks";
    const int file = ::open(trial.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0) {
        return true; // Nothing is known: the database's own use says what is wrong.
    }
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_len = 1;
    const bool refused = lock(file, F_SETLK, &range) != 0 && Base::LocksUnsupported(errno);
    ::close(file);
    ::unlink(trial.c_str());
    return !refused;
}

/// The connections of this process that lock a file with a folder beside it, by path.
struct OwnLocks {
    std::mutex Lock;
    std::map<std::string, int> Connections;

    static OwnLocks& Instance() {
        static OwnLocks locks;
        return locks;
    }

    void Join(const std::string& path) {
        const std::lock_guard lock(Lock);
        if (Connections[path]++ == 0) {
            ClearStale(path + ".lock");
        }
    }
    /// A lock folder that no connection of this process holds, and that has stood longer than any lock is waited for,
    /// was left by a process that ended while it held it: it would keep the file locked for ever. One that is younger
    /// may be another client's, which a file system that takes no locks does not keep out, and stays. Anything else in
    /// its place would refuse every lock, and is set aside.
    static void ClearStale(const std::string& folder) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::file_status status = fs::symlink_status(folder, error);
        if (error || status.type() == fs::file_type::not_found) {
            return;
        }
        if (status.type() != fs::file_type::directory) {
            try {
                const std::string aside = Base::File::SetAside(folder);
                NYX_WARNING("ObjectDatabase: {0} stood in place of the lock folder {1}", aside, folder);
            } catch (const std::exception& failure) {
                NYX_WARNING("ObjectDatabase: what stands in place of the lock folder {0} stays: {1}", folder,
                            failure.what());
            }
            return;
        }
        const fs::file_time_type made = fs::last_write_time(folder, error);
        if (!error && fs::file_time_type::clock::now() - made > std::chrono::milliseconds(LockWaitMilliseconds)) {
            ::rmdir(folder.c_str());
        }
    }
    void Leave(const std::string& path) noexcept {
        const std::lock_guard lock(Lock);
        if (const auto found = Connections.find(path); found != Connections.end() && --found->second == 0) {
            Connections.erase(found);
        }
    }
};

} // namespace

void ObjectDatabase::Closer::operator()(sqlite3* connection) const noexcept {
    sqlite3_close_v2(connection);
    if (!OwnLocksOf.empty()) {
        OwnLocks::Instance().Leave(OwnLocksOf);
    }
}

int ObjectDatabase::Connect(const std::string& path, int flags, Connected& into, bool tell) {
    const auto open = [&](const char* files) {
        sqlite3* connection = nullptr;
        into.reset();
        const int result = sqlite3_open_v2(path.c_str(), &connection, flags, files);
        into = Connected(connection, Closer{.OwnLocksOf = files ? path : ""});
        return result;
    };
    if (const int opened = open(nullptr); opened != SQLITE_OK) {
        return opened;
    }
    // The first read takes the first lock, and does not wait for it: a file system that takes no locks answers as a
    // file that another connection locks, which would be waited out in full at every open, and then fail.
    const int first = sqlite3_exec(into.get(), "PRAGMA user_version", nullptr, nullptr, nullptr);
    if ((first == SQLITE_BUSY || sqlite3_extended_errcode(into.get()) == SQLITE_IOERR_LOCK) && !TakesLocks(path)) {
        // A folder on such a file system still keeps its records: its locks are then folders made beside the file.
        if (tell) {
            NYX_WARNING(
                "ObjectDatabase: the file system of {0} takes no locks; its locks are kept as a folder {0}.lock", path);
        }
        OwnLocks::Instance().Join(path);
        if (const int opened = open("unix-dotfile"); opened != SQLITE_OK) {
            return opened;
        }
    }
    sqlite3_busy_timeout(into.get(), LockWaitMilliseconds);
    return SQLITE_OK;
}

std::shared_ptr<ObjectDatabase> ObjectDatabase::Open(const std::string& path, int schemaVersion) {
    const std::shared_ptr<ObjectDatabase> database(new ObjectDatabase);
    const int opened = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, database->m_Connection, true);
    Check(database->m_Connection.get(), opened);
    if (ReadAloneForAWhile(database->m_Connection.get(), path)) {
        throw DatabaseException("The database " + path +
                                    " opened only to be read, as the disk or the system refused its writes for now.",
                                SQLITE_CANTOPEN, EAGAIN);
    }
    sqlite3_commit_hook(database->m_Connection.get(), &RefuseStrayCommit, database.get());

    const int64_t stored = database->Run("PRAGMA user_version").at(0).AsInt();
    if (stored > schemaVersion) {
        throw DatabaseException("The database was written with the later schema version " + std::to_string(stored) +
                                ".");
    }
    if (stored < schemaVersion) {
        database->Write([&] {
            database->Run(
                "CREATE TABLE IF NOT EXISTS records (class TEXT, key TEXT, fields TEXT, PRIMARY KEY (class, key))");
            database->Run(("PRAGMA user_version = " + std::to_string(schemaVersion)).c_str());
        });
    }
    return database;
}

bool MayPassLater(const std::exception_ptr& refusal) noexcept {
    if (!refusal) {
        return false;
    }
    try {
        std::rethrow_exception(refusal);
    } catch (const DatabaseException& error) {
        if (error.Result() == SQLITE_ABORT_ROLLBACK) {
            // The library undoes a whole transaction itself only for a full or failing disk, a busy file or want of
            // memory.
            return true;
        }
        switch (error.Result() & 0xff) {
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
            return true;
        case SQLITE_CANTOPEN:
            return OpenMayPass(error.SystemError());
        default:
            return false;
        }
    } catch (const Base::IOException& error) {
        // The file layer tells a full disk and a failing one from a path that is missing or not ours.
        return error.Code() == Base::ResultCode::DiskFull || error.Code() == Base::ResultCode::IO;
    } catch (...) {
        return false;
    }
}

ObjectDatabase::Integrity ObjectDatabase::CheckIntegrity(const std::string& path) {
    if (!Base::File::Exists(path)) {
        // A folder, or whatever else is no file, holds no database and keeps one from being made there.
        std::error_code ignored;
        return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found &&
                       !std::filesystem::is_regular_file(path, ignored)
                   ? Integrity::Damaged
                   : Integrity::Unread;
    }
    const auto spoiled = [](int result) {
        return result == SQLITE_NOTADB || result == SQLITE_CORRUPT ? Integrity::Damaged : Integrity::Unread;
    };
    Connected connection;
    if (const int result = Connect(path, SQLITE_OPEN_READWRITE, connection, false); result != SQLITE_OK) {
        return spoiled(result);
    }
    sqlite3* opened = connection.get();
    // The first line of the check: "ok" for a sound file. The whole check, not the quick one: an index entry that a
    // flipped byte points at another row would show that row in the place of the one it names.
    std::string verdict;
    const auto first = [](void* into, int columns, char** values, char**) {
        auto& text = *static_cast<std::string*>(into);
        if (text.empty() && columns > 0 && values[0]) {
            text = values[0];
        }
        return 0;
    };
    if (const int checked = sqlite3_exec(opened, "PRAGMA integrity_check", first, &verdict, nullptr);
        checked != SQLITE_OK) {
        return spoiled(checked);
    }
    return verdict == "ok" ? Integrity::Sound : Integrity::Damaged;
}

void ObjectDatabase::DeleteFiles(const std::string& path) {
    Base::File::Delete(path);
    Base::File::Delete(path + "-journal");
}

void ObjectDatabase::Close() {
    if (!IsClosed()) {
        Check(m_Connection.get(), sqlite3_close(Connection()));
        static_cast<void>(m_Connection.release());
        if (const std::string& own = m_Connection.get_deleter().OwnLocksOf; !own.empty()) {
            OwnLocks::Instance().Leave(own);
        }
    }
}

std::string ObjectDatabase::Path() const {
    const char* path = sqlite3_db_filename(Connection(), "main");
    return path ? path : "";
}

void ObjectDatabase::Write(const std::function<void()>& changes) {
    Run("BEGIN IMMEDIATE");
    Commit(changes);
}

Base::Task<> ObjectDatabase::WriteAsync(std::function<void()> changes) {
    return WriteWhenFree(shared_from_this(), std::move(changes));
}

Base::Task<> ObjectDatabase::WriteWhenFree(std::shared_ptr<ObjectDatabase> self, std::function<void()> changes) {
    while (!self->TryBegin()) {
        co_await Engine::NextFrame();
    }
    self->Commit(changes);
}

bool ObjectDatabase::TryBegin() {
    sqlite3* connection = Connection();
    if (!sqlite3_get_autocommit(connection)) {
        return false;
    }
    sqlite3_busy_timeout(connection, 0);
    const int result = sqlite3_exec(connection, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(connection, LockWaitMilliseconds);
    if (result == SQLITE_BUSY) {
        return false;
    }
    Check(connection, result);
    return true;
}

int ObjectDatabase::RefuseStrayCommit(void* database) noexcept {
    return static_cast<const ObjectDatabase*>(database)->m_InChanges ? 1 : 0;
}

void ObjectDatabase::Commit(const std::function<void()>& changes) {
    try {
        m_InChanges = true;
        changes();
        m_InChanges = false;
        if (sqlite3_get_autocommit(Connection())) {
            // A full or failing disk, or want of memory, made the library undo the whole transaction while the changes
            // went on, which refused every later statement: none of them is kept.
            throw DatabaseException("The transaction was undone, as the disk or the system refused a change in it; "
                                    "none of its changes is kept.",
                                    SQLITE_ABORT_ROLLBACK, 0);
        }
        Run("COMMIT");
    } catch (...) {
        m_InChanges = false;
        if (!IsClosed()) {
            sqlite3_exec(m_Connection.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        throw;
    }
}

std::string ObjectDatabase::Encode(Base::Value fields) {
    MakeStorable(fields);
    return Base::Json::Write(fields);
}

sqlite3* ObjectDatabase::Connection() const {
    if (std::this_thread::get_id() != m_Owner) {
        throw DatabaseException("The database belongs to another thread.");
    }
    if (IsClosed()) {
        throw DatabaseException("The database is closed.");
    }
    return m_Connection.get();
}

Base::ValueList ObjectDatabase::Run(const char* sql, std::initializer_list<std::string_view> parameters) {
    sqlite3* connection = Connection();
    sqlite3_stmt* statement = nullptr;
    Check(connection, sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr));
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> finalizer(statement, &sqlite3_finalize);

    int index = 0;
    for (const std::string_view text : parameters) {
        const char* data = text.empty() ? "" : text.data(); // A null pointer would bind NULL.
        Check(connection, sqlite3_bind_text64(statement, ++index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
    }
    Base::ValueList rows;
    int result = sqlite3_step(statement);
    for (; result == SQLITE_ROW; result = sqlite3_step(statement)) {
        const auto* json = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        rows.push_back(Base::Json::Parse(json ? json : ""));
    }
    Check(connection, result, SQLITE_DONE);
    return rows;
}

} // namespace NYX
