#include "sdk/core/storage/RealmManager.h"

#include "base/ErrorText.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "platform/engine/Application.h"
#include "platform/java/Object.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/session/SessionTicket.h"

#include <atomic>
#include <iterator>

namespace NYX {
namespace {

constexpr int SchemaVersion = 1;

} // namespace

RealmManager::RealmManager() : m_DatabaseDirectory(GetWritableOsLocation() + "/nyx/database") {}

Base::Immortal<RealmManager>& RealmManager::Stored() {
    static Base::Immortal<RealmManager> s_Instance;
    return s_Instance;
}

RealmManager& RealmManager::Instance() {
    return *Stored();
}

void RealmManager::Reopen() {
    RealmManager& manager = *Stored();
    manager.CloseAllRealms();
    manager.~RealmManager();
    new (&manager) RealmManager();
}

std::string RealmManager::GetWritableOsLocation() {
    try {
        const auto folder = Java::CurrentActivity().Call<Java::Object>("getFilesDir");
        if (const auto path = folder ? folder.Call<std::optional<std::string>>("getAbsolutePath") : std::nullopt) {
            return *path;
        }
        NYX_LOG("Using fallback path");
    } catch (const std::exception& error) {
        NYX_LOG(Base::Describe(error));
    }
    return "/data/data/" + Engine::Application::Identifier() + "/files";
}

namespace {

/// Counts the sign-ins and logouts of the process, across the manager's renewals, so that a try of an open that was
/// due before one of them finds that it is stale.
std::atomic<uint64_t> s_Rounds{0};

} // namespace

void RealmManager::SetUserId(std::string userId) {
    const std::lock_guard lock(m_Lock);
    m_UserId = std::move(userId);
    m_OpenRetry.Reset();
    m_Round = ++s_Rounds;
    m_Session = SessionTicket::Current();
    m_Whole.clear();
    if (!GetRealmInstance()) {
        OpenLater();
    }
}

void RealmManager::OpenLater() {
    if (!MayPassLater(m_OpenRefusal)) {
        // A later schema, rights not ours to give back or a user id that names no file: no wait mends them, and a try
        // each minute would only say so again for the whole run.
        NYX_LOG("RealmManager: the database of {0} is not opened again until the next sign-in, as what refused it "
                "does not pass: {1}",
                m_UserId, m_OpenRefusal ? Base::TextOf(m_OpenRefusal).Message : "unknown");
        return;
    }
    const float wait = m_OpenRetry.Next();
    NYX_LOG("RealmManager: the database of {0} is opened again in {1} seconds", m_UserId, wait);
    TimerManager::Instance().RegisterTimer(
        OpenRetryTimerId, wait,
        // A firing already handed to the main thread still runs after a logout unregisters the timer: it opens
        // nothing once a logout or another sign-in has come. Nor once the session of the sign-in has ended in any other
        // way (a logout that leaves the databases open, another account's login): the character is no longer in play.
        [this, round = m_Round] {
            const std::lock_guard lock(m_Lock);
            if (m_Round != round) {
                return;
            }
            if (m_Session && m_Session->Gone()) {
                NYX_LOG("RealmManager: the database of {0} is not opened again, as the session it was signed in for "
                        "has ended",
                        m_UserId);
                return;
            }
            if (!GetRealmInstance()) {
                OpenLater();
            }
        },
        1);
}

std::shared_ptr<ObjectDatabase> RealmManager::GetRealmInstance() {
    try {
        const std::lock_guard lock(m_Lock);
        if (const auto cached = m_Databases.find(m_UserId);
            cached != m_Databases.end() && !cached->second->IsClosed()) {
            m_OpenRefusal = nullptr;
            return cached->second;
        }
        const std::string path = CurrentPath();
        // The folder and the files are ours alone: rights taken from them are given back first, as a file that only
        // cannot be opened would otherwise stop every use.
        Base::KeptFile::MakeFolder(m_DatabaseDirectory);
        Base::KeptFile::MendRights(path);
        // A journal is never anything but a file: what else stands in its place would stop every write.
        (void)Base::KeptFile::SetAsideUnlessFile(path + "-journal");
        Base::KeptFile::MendRights(path + "-journal");
        // The check reads the whole file on the main thread: a file found whole is not read again by the tries of its
        // open that a full disk keeps refusing, nor by the stores that reach this open meanwhile.
        if (m_Whole != path) {
            switch (ObjectDatabase::CheckIntegrity(path)) {
            case ObjectDatabase::Integrity::Damaged:
                // Nothing could read it again, and every later use would fail: it is set aside, beside the new one,
                // and what mirrors the server, such as the private chat history, is synced into the new one.
                NYX_LOG("RealmManager: the database {0} is damaged and is set aside under the first free name of "
                        "{0}.damaged, {0}.damaged.2, ...",
                        path);
                SetAsideFiles(path);
                break;
            case ObjectDatabase::Integrity::Sound:
                m_Whole = path;
                break;
            case ObjectDatabase::Integrity::Unread:
                break;
            }
        }
        auto opened = m_Databases.insert_or_assign(m_UserId, ObjectDatabase::Open(path, SchemaVersion)).first->second;
        m_OpenRefusal = nullptr;
        m_Whole.clear();
        return opened;
    } catch (const std::exception& error) {
        NYX_LOG("RealmManager.GetRealmInstance() exception: {0}", error.what());
        const std::lock_guard lock(m_Lock);
        m_OpenRefusal = std::current_exception();
        return nullptr;
    }
}

std::exception_ptr RealmManager::OpenRefusal() {
    const std::lock_guard lock(m_Lock);
    return m_OpenRefusal;
}

bool RealmManager::SignInLasts() {
    const std::lock_guard lock(m_Lock);
    return !m_Session || !m_Session->Gone();
}

std::string RealmManager::UserId() {
    const std::lock_guard lock(m_Lock);
    return m_UserId;
}

void RealmManager::CloseAllRealms() {
    const std::lock_guard lock(m_Lock);
    m_Round = ++s_Rounds;
    m_Whole.clear();
    TimerManager::Instance().UnregisterTimer(OpenRetryTimerId);
    for (const auto& [userId, database] : m_Databases) {
        try {
            database->Close();
        } catch (const std::exception& error) {
            NYX_LOG("close all realms exception: {0}", error.what());
        }
    }
    m_Databases.clear();
}

namespace {

/// Deletes a user's database files. The folder and the files are ours alone, as at the open: rights taken from them are
/// given back first, as a file that only cannot be unlinked would keep a history the user asked to be rid of.
void DeleteDatabaseFiles(const std::string& path) {
    Base::KeptFile::MendRights(path);
    Base::KeptFile::MendRights(path + "-journal");
    ObjectDatabase::DeleteFiles(path);
}

} // namespace

void RealmManager::DeleteRealmInstance() {
    const std::lock_guard lock(m_Lock);
    const std::string path = CurrentPath();
    CloseAllRealms();
    DeleteDatabaseFiles(path);
}

void RealmManager::DeleteUserDatabase(const std::string& userId) {
    const std::lock_guard lock(m_Lock);
    const std::string path = PathOf(userId);
    if (userId == m_UserId) {
        DeleteRealmInstance();
        return;
    }
    if (const auto open = m_Databases.find(userId); open != m_Databases.end()) {
        const std::shared_ptr<ObjectDatabase> database = open->second;
        m_Databases.erase(open);
        try {
            database->Close();
        } catch (const std::exception& error) {
            NYX_LOG("close realm of {0} exception: {1}", userId, error.what());
        }
    }
    DeleteDatabaseFiles(path);
}

void RealmManager::SetAside(const std::shared_ptr<ObjectDatabase>& database) {
    const std::lock_guard lock(m_Lock);
    const std::string path = database->Path();
    m_Whole.clear();
    for (auto open = m_Databases.begin(); open != m_Databases.end();) {
        open = open->second == database ? m_Databases.erase(open) : std::next(open);
    }
    database->Close();
    NYX_LOG("RealmManager: the database {0} is damaged and is set aside under the first free name of {0}.damaged, "
            "{0}.damaged.2, ...",
            path);
    SetAsideFiles(path);
}

void RealmManager::SetAsideFiles(const std::string& path) {
    Base::KeptFile::SetAside(path);
    if (!Base::KeptFile::SetAsideUnlessFile(path + "-journal")) {
        Base::File::Delete(path + "-journal");
    }
}

std::shared_ptr<ObjectDatabase> RealmManager::Current() {
    if (auto database = GetRealmInstance()) {
        return database;
    }
    throw DatabaseException("The current user's database cannot be opened.");
}

std::string RealmManager::CurrentPath() const {
    return PathOf(m_UserId);
}

std::string RealmManager::PathOf(const std::string& userId) const {
    const std::string name = userId + ".realm";
    if (userId.empty() || !Base::Path::IsSafeName(name)) {
        throw Base::ArgumentException("The user id is missing or cannot name a file.");
    }
    return Base::Path::Combine(m_DatabaseDirectory, name);
}

} // namespace NYX
