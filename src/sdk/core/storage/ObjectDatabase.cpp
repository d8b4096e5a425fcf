#include "sdk/core/storage/ObjectDatabase.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "platform/engine/Waits.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>

namespace NYX {
namespace {

constexpr int LockWaitMilliseconds = 5000;

void Check(sqlite3* connection, int result, int expected = SQLITE_OK) {
    if (result != expected) {
        throw DatabaseException(sqlite3_errmsg(connection));
    }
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

} // namespace

void ObjectDatabase::Closer::operator()(sqlite3* connection) const noexcept {
    sqlite3_close_v2(connection);
}

std::shared_ptr<ObjectDatabase> ObjectDatabase::Open(const std::string& path, int schemaVersion) {
    const std::shared_ptr<ObjectDatabase> database(new ObjectDatabase);
    sqlite3* connection = nullptr;
    const int opened = sqlite3_open(path.c_str(), &connection);
    database->m_Connection.reset(connection);
    Check(connection, opened);
    sqlite3_busy_timeout(connection, LockWaitMilliseconds);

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

bool ObjectDatabase::IsDamaged(const std::string& path) {
    if (!Base::File::Exists(path)) {
        // A folder, or whatever else is no file, holds no database and keeps one from being made there.
        std::error_code ignored;
        return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found &&
               !std::filesystem::is_regular_file(path, ignored);
    }
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(path.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, Closer> connection(opened);
    if (result != SQLITE_OK) {
        return result == SQLITE_NOTADB || result == SQLITE_CORRUPT;
    }
    sqlite3_busy_timeout(opened, LockWaitMilliseconds);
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
    const int checked = sqlite3_exec(opened, "PRAGMA integrity_check", first, &verdict, nullptr);
    if (checked != SQLITE_OK) {
        return checked == SQLITE_NOTADB || checked == SQLITE_CORRUPT;
    }
    return verdict != "ok";
}

void ObjectDatabase::DeleteFiles(const std::string& path) {
    Base::File::Delete(path);
    Base::File::Delete(path + "-journal");
}

void ObjectDatabase::Close() {
    if (!IsClosed()) {
        Check(m_Connection.get(), sqlite3_close(Connection()));
        static_cast<void>(m_Connection.release());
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

void ObjectDatabase::Commit(const std::function<void()>& changes) {
    try {
        changes();
        Run("COMMIT");
    } catch (...) {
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
