#pragma once

#include "base/Exception.h"
#include "base/Value.h"
#include "base/async/Task.h"
#include "base/reflect/Converter.h"
#include "base/reflect/LenientLoad.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace NYX {

/// A failure of the database. One that SQLite answered carries its extended result code, and the system's error
/// number behind it when there is one, so that a refusal that may pass is told from one that lasts.
struct DatabaseException : Base::Exception {
    using Exception::Exception;
    DatabaseException(std::string message, int result, int systemError)
        : Exception(std::move(message)), m_Result(result), m_SystemError(systemError) {}

    /// SQLite's extended result code; 0 for a failure the application found itself, such as a later schema.
    [[nodiscard]] int Result() const noexcept { return m_Result; }
    /// The errno value behind it; 0 when there is none.
    [[nodiscard]] int SystemError() const noexcept { return m_SystemError; }

private:
    int m_Result = 0;
    int m_SystemError = 0;
};

/// Whether what refused an open or a write of a database may pass by itself, so that the same try lands later: no
/// space, an I/O error, a file that another connection holds busy or locked. One that lasts, such as a database of a
/// later schema, a file whose rights are not ours to give back or a user id that names no file, never does; nor does
/// no failure at all.
[[nodiscard]] bool MayPassLater(const std::exception_ptr& refusal) noexcept;

/// A reflected record of plain values, which names its text key: `std::string PrimaryKey() const`.
template <class T>
concept Persisted = requires(const T& item) {
    { item.PrimaryKey() } -> std::convertible_to<std::string>;
};

/// Records in one SQLite file, by class and key. A field that a class has gained since reads as its default, and one
/// it has lost is ignored. Only the thread that opened it may use it. Failures throw.
class ObjectDatabase : public std::enable_shared_from_this<ObjectDatabase> {
public:
    /// Creates the file when there is none. Refuses one of a later schema version.
    [[nodiscard]] static std::shared_ptr<ObjectDatabase> Open(const std::string& path, int schemaVersion);
    static void DeleteFiles(const std::string& path);
    /// What a check of the file at a path found: `Damaged` where something other than a file stands there, or the file
    /// is there but is no database, or one whose pages or indexes a crash or a failing disk spoiled; `Sound` where the
    /// whole file was read and found whole; `Unread` where there is nothing there, or the file merely cannot be read
    /// now (a failing disk, a file that another connection locks). It reads the whole file.
    enum class Integrity { Sound, Damaged, Unread };
    [[nodiscard]] static Integrity CheckIntegrity(const std::string& path);
    /// Whether CheckIntegrity finds the file damaged.
    [[nodiscard]] static bool IsDamaged(const std::string& path) { return CheckIntegrity(path) == Integrity::Damaged; }

    void Close();
    [[nodiscard]] bool IsClosed() const noexcept { return !m_Connection; }
    /// The file it was opened on. Owner thread only.
    [[nodiscard]] std::string Path() const;

    /// One transaction: when `changes` throws, none of them is kept. Nor when a statement of them failed for a full or
    /// failing disk, which undoes the whole transaction, though `changes` caught it and went on: the statements after
    /// it are refused too, rather than each kept alone, and Write throws.
    void Write(const std::function<void()>& changes);
    /// As Write, but while another connection is writing it waits over frames rather than blocking. Main thread.
    Base::Task<> WriteAsync(std::function<void()> changes);

    /// Throws when the key is taken.
    template <Persisted T>
    void Add(const T& item) {
        Run("INSERT INTO records VALUES (?, ?, ?)", {NameOf<T>(), item.PrimaryKey(), Encode(Reflect::Save(item))});
    }
    /// Stores the record over the one of that key, if there is one.
    template <Persisted T>
    void Replace(const T& item) {
        Run("UPDATE records SET fields = ?3 WHERE class = ?1 AND key = ?2",
            {NameOf<T>(), item.PrimaryKey(), Encode(Reflect::Save(item))});
    }
    template <Persisted T>
    void Remove(std::string_view key) {
        Run("DELETE FROM records WHERE class = ? AND key = ?", {NameOf<T>(), key});
    }
    template <Persisted T>
    [[nodiscard]] std::optional<T> Find(std::string_view key) {
        std::vector<T> found =
            Load<T>(Run("SELECT fields FROM records WHERE class = ? AND key = ?", {NameOf<T>(), key}));
        return found.empty() ? std::nullopt : std::optional(std::move(found.front()));
    }
    /// Oldest first.
    template <Persisted T>
    [[nodiscard]] std::vector<T> All() {
        return Load<T>(Run("SELECT fields FROM records WHERE class = ? ORDER BY rowid", {NameOf<T>()}));
    }

    /// The connection, for a store that keeps a table of its own in the user's file, with columns it indexes and
    /// queries by range. Owner thread only; Write and WriteAsync still frame its transactions.
    [[nodiscard]] sqlite3* Handle() const { return Connection(); }

private:
    struct Closer {
        /// The path of a connection that locks with a folder beside the file.
        std::string OwnLocksOf;
        void operator()(sqlite3* connection) const noexcept;
    };

    using Connected = std::unique_ptr<sqlite3, Closer>;

    ObjectDatabase() = default;

    /// Opens the file into `into` and answers SQLite's result. On a file system that takes no locks, it opens it again
    /// with locks of its own, saying so when `tell` is set.
    static int Connect(const std::string& path, int flags, Connected& into, bool tell);

    template <class T>
    static const std::string& NameOf() {
        return Reflect::TypeOf<T>().FullName();
    }
    template <class T>
    static std::vector<T> Load(const Base::Value& rows) {
        const Reflect::LenientLoad lenient;
        return Reflect::Load<std::vector<T>>(rows);
    }
    static std::string Encode(Base::Value fields);
    static Base::Task<> WriteWhenFree(std::shared_ptr<ObjectDatabase> self, std::function<void()> changes);

    sqlite3* Connection() const;
    /// Answers each row's first column, read as JSON.
    Base::ValueList Run(const char* sql, std::initializer_list<std::string_view> parameters = {});
    bool TryBegin();
    void Commit(const std::function<void()>& changes);
    /// The connection's commit hook: while the changes of a transaction run, a commit can only be that of a statement
    /// run alone after the library undid the transaction, and it is refused.
    static int RefuseStrayCommit(void* database) noexcept;

    Connected m_Connection;
    bool m_InChanges = false;
    std::thread::id m_Owner = std::this_thread::get_id();
};

/// All records of a class. It is live: each reading shows the database as it is then.
template <Persisted T>
class LiveQuery {
public:
    explicit LiveQuery(std::shared_ptr<ObjectDatabase> database) : m_Database(std::move(database)) {}
    [[nodiscard]] std::vector<T> ToList() const { return m_Database->template All<T>(); }

private:
    std::shared_ptr<ObjectDatabase> m_Database;
};

} // namespace NYX
