#pragma once

#include "base/Immortal.h"
#include "sdk/core/runtime/Backoff.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/storage/ObjectDatabase.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace NYX {

/// A database of its own for each character that signs in, in the application's internal storage. Main thread.
/// The operations on records work on the current user's, and throw when it cannot be opened.
class RealmManager {
public:
    [[nodiscard]] static RealmManager& Instance();
    [[nodiscard]] static std::string GetWritableOsLocation();

    /// How long an open that the disk refused waits before it is tried again: doubled each time, up to the longest,
    /// until the database is made. Only a refusal that may pass is tried again (see MayPassLater). A try opens the file
    /// on the device alone, so that it is short: the database is made soon after the disk takes it again, however
    /// many opens it refused in a row.
    static constexpr float OpenRetrySeconds = 1;
    static constexpr float OpenRetryLongestSeconds = 4;
    static constexpr const char* OpenRetryTimerId = "TimerId_RealmManager_open";

    /// Opens that user's database; the previous user's stays open. An open that fails for what may pass (no space, an
    /// I/O error, a busy file) is tried again a while later, while that user stays current, no close came and the
    /// session in force at the sign-in lasts (any logout, another account's login, ends it), so that a database a full
    /// disk refused is made once there is space. One that fails for what lasts (a later schema, rights not ours to give
    /// back) is not, and one line says why. The file is checked for damage once a sign-in: a try again of the open of
    /// a file found whole does not read it whole again.
    void SetUserId(std::string userId);
    /// Null, with the reason logged, when it cannot be opened.
    std::shared_ptr<ObjectDatabase> GetRealmInstance();
    /// What refused the current user's database at its last open; null once it opened.
    [[nodiscard]] std::exception_ptr OpenRefusal();
    /// The user whose database GetRealmInstance answers; empty before the first sign-in.
    [[nodiscard]] std::string UserId();
    /// Whether the session in force at the current user's sign-in lasts. Once it is gone (a logout, another account's
    /// login), the user stays named but is not in play until it is signed in again.
    [[nodiscard]] bool SignInLasts();
    /// The file of that user's database. Throws for an id that names no file.
    [[nodiscard]] std::string PathOf(const std::string& userId) const;
    /// The current user stays, so the next use opens that database again; a retried open ends.
    void CloseAllRealms();
    /// Closes all databases and deletes the current user's, giving the owner back the rights to its folder and files
    /// first, as the open does. Throws, closing nothing, when the current user names no file; and for a file not
    /// deleted (a right the application cannot give back).
    void DeleteRealmInstance();
    /// Closes that user's database alone and deletes its files, the others staying open; for the current user, it is
    /// DeleteRealmInstance, which closes them all. The rights are given back first, as there. Throws for an id that
    /// names no file, before anything is closed, and for a file not deleted.
    void DeleteUserDatabase(const std::string& userId);
    /// Closes the database, which a store found damaged, and sets its file aside as the first free "<path>.damaged";
    /// the next use of that user opens a new one.
    void SetAside(const std::shared_ptr<ObjectDatabase>& database);
    /// Closes all databases and starts again with no user, in the files folder of now, as a new process would.
    static void Reopen();

    /// Throws when the key is taken.
    template <Persisted T>
    void Add(const T& item) {
        const auto database = Current();
        database->Write([&] { database->Add(item); });
    }
    template <Persisted T>
    Base::Task<> AddAsync(T item) {
        const auto database = Current();
        std::function<void()> add = [&] { database->Add(item); };
        co_await database->WriteAsync(std::move(add));
    }
    /// Nothing happens for an unknown key. The action must leave the key as it is.
    template <Persisted T>
    void Update(const std::string& primaryKey, const std::function<void(T&)>& updateAction) {
        const auto database = Current();
        database->Write([&] {
            if (std::optional<T> item = database->Find<T>(primaryKey)) {
                updateAction(*item);
                if (item->PrimaryKey() != primaryKey) {
                    throw DatabaseException("The primary key of a stored record cannot change.");
                }
                database->Replace(*item);
            }
        });
    }
    template <Persisted T>
    void Delete(const std::string& primaryKey) {
        const auto database = Current();
        database->Write([&] { database->Remove<T>(primaryKey); });
    }
    template <Persisted T>
    [[nodiscard]] LiveQuery<T> GetAll() {
        return LiveQuery<T>(Current());
    }

private:
    friend class Base::Immortal<RealmManager>;
    static Base::Immortal<RealmManager>& Stored();
    RealmManager();

    std::shared_ptr<ObjectDatabase> Current();
    [[nodiscard]] std::string CurrentPath() const;
    static void SetAsideFiles(const std::string& path);
    /// Tries the current user's open again a while later.
    void OpenLater();

    std::recursive_mutex m_Lock;
    Base::StringMap<std::shared_ptr<ObjectDatabase>> m_Databases;
    const std::string m_DatabaseDirectory;
    std::string m_UserId;
    Backoff m_OpenRetry{OpenRetrySeconds, OpenRetryLongestSeconds};
    std::exception_ptr m_OpenRefusal;
    /// The sign-in or logout that came last (see SetUserId and CloseAllRealms).
    uint64_t m_Round = 0;
    /// The session in force at the last sign-in: a retried open ends with it.
    std::optional<SessionTicket> m_Session;
    /// The file that the check found whole, while its open is refused: empty once it opened, or at a sign-in or a
    /// close.
    std::string m_Whole;
};

} // namespace NYX
