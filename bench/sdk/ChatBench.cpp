/*
 * Times two chat paths against the bare library work beneath them: dispatching a pushed room
 * message against three nlohmann-json parses, and reading a page of private history against the
 * same SQL run directly through SQLite. Both paths use the one WsChatManager instance. The message
 * text and the history database are built on first use and kept for later calls, so their making
 * costs nothing in the timed part.
 */
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "sdk/chat/ChatHistoryStore.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/storage/ObjectDatabase.h"
#include "support/Bench.h"
#include "support/sdk/ChatFrames.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace NYX::Chat {
namespace {

/// A pushed room message: the frame, its record inside a string, and the record's body inside another.
const std::string& RoomMessage() {
    static const std::string frame = [] {
        const std::string body = Base::Json::Write(Base::ValueMap{
            {"payloadTypeInString", "text"},
            {"payloadTypeInEnum", 0},
            {"meta", R"({"playerID":"1002","avatar":"a/17.png","level":41})"},
            {"textPayloadValue",
             Base::ValueMap{{"payloadTypeInString", "text"},
                            {"payloadTypeInEnum", 0},
                            {"content", "Rally at the north gate before the next attack wave, bring siege units."},
                            {"sourceLanguage", "en"},
                            {"contentTranslated", Base::ValueMap{{"de", "Sammeln am Nordtor."}, {"fr", "Au nord."}}}}},
            {"source", "player"}});
        // The body is already JSON text when it goes into the record, and the record is text again
        // inside the frame. A reader therefore has to parse three times, as the baseline below
        // does with "result" and then "body".
        return Frames::PushedFrame(Frames::RoomRecord(body));
    }();
    return frame;
}

// The whole dispatch of a pushed message: type, envelope, record and body read, the message made and handed on; against
// the three levels parsed with nlohmann-json alone.
void ChatFrameDispatch(benchmark::State& state) {
    WsChatManager& core = WsChatManager::Instance();
    core.SetTransport(std::make_shared<Frames::SilentTransport>());
    const std::string& frame = RoomMessage();
    Bench::TimeInTurn(
        state, [&] { core.OnReceiveStanza(frame); },
        [&] {
            const nlohmann::json outer = nlohmann::json::parse(frame);
            const nlohmann::json record = nlohmann::json::parse(outer["result"].get<std::string>());
            benchmark::DoNotOptimize(nlohmann::json::parse(record["body"].get<std::string>()));
        });
}
BENCHMARK(ChatFrameDispatch)->Unit(benchmark::kMicrosecond)->UseManualTime();

// Dealt out in turn, these give each peer 2,000 messages, 50 seconds apart.
constexpr int HistoryRows = 100'000;
constexpr int HistoryPeers = 50;
constexpr int64_t HistoryTickStep = 10'000'000; // one second between messages

std::string PeerJid(int peer) {
    return "gateway2|q9:1.2.3|" + std::to_string(2000 + peer) + "@chat.kvn";
}

/// 100,000 private messages with 50 peers, in a database file of their own, made once.
struct PrivateHistory {
    const std::string Folder = std::filesystem::temp_directory_path() / ("kvn-chat-bench-" + std::to_string(getpid()));
    std::shared_ptr<ObjectDatabase> Database;
    std::shared_ptr<ChatHistoryStore> Store;

    PrivateHistory() {
        Base::Directory::Create(Folder);
        Database = ObjectDatabase::Open(Folder + "/history.realm", 1);
        // The store asks for the database through this callback, which captures the object's
        // address, so a PrivateHistory must stay where it was built. History() keeps it in a
        // static for that reason among others.
        Store = std::make_shared<ChatHistoryStore>(WsChatManager::Instance(), [this] { return Database; });
        const std::string body = Base::Json::Write(Base::ValueMap{
            {"payloadTypeInString", "text"},
            {"payloadTypeInEnum", 0},
            {"meta", R"({"playerID":"1002"})"},
            {"textPayloadValue", Base::ValueMap{{"payloadTypeInString", "text"},
                                                {"payloadTypeInEnum", 0},
                                                {"content", "Meet me at the north gate before the next wave."}}},
            {"source", "player"}});
        std::vector<ChatMessageDataBaseModel> rows;
        rows.reserve(HistoryRows);
        for (int index = 0; index < HistoryRows; ++index) {
            const std::string peer = PeerJid(index % HistoryPeers);
            // Every third row is sent by the player, and since 3 does not divide 50, each peer's
            // talk runs both ways. For peer 17, rows 17 and 67 come from the peer and row 117 from
            // the player.
            const bool mine = index % 3 == 0;
            // The ids start above the 32-bit range, hence the 64-bit sum. A peer's address carries
            // "/phone" as sender but stands bare as receiver, so a search for one peer has to
            // match both forms.
            rows.push_back({std::to_string(int64_t{5'000'000'000} + index), "0",
                            int64_t{638'000'000'000'000'000} + index * HistoryTickStep,
                            mine ? "gateway2|q9:1.2.3|1001@chat.kvn" : peer + "/phone",
                            mine ? peer : "gateway2|q9:1.2.3|1001@chat.kvn", "", body, "", "PeerToPeer"});
        }
        Store->AddPrivateChatToDB(std::move(rows));
        // Empties the main thread's queue during setup, so that nothing waiting there falls into
        // the timed calls.
        NyxThreadMgr::DrainMainThreadQueue();
    }
    ~PrivateHistory() {
        // The order matters: the store lets go of its reference first, then the database is
        // closed, and only then is the folder holding its file deleted.
        Store.reset();
        Database->Close();
        Base::Directory::Delete(Folder);
    }
    /// A time halfway through the history.
    [[nodiscard]] static int64_t Middle() {
        // This is the time of row 50,000. Of the 2,000 messages with any one peer, 1,000 come
        // before it, so a page of twenty can be filled.
        return int64_t{638'000'000'000'000'000} + HistoryRows / 2 * HistoryTickStep;
    }
};

PrivateHistory& History() {
    // Built at the first call and destroyed at program exit. The benchmark function may be entered
    // several times while the library settles on an iteration count, and the 100,000 rows are
    // inserted only once.
    static PrivateHistory history;
    return history;
}

// A page of twenty messages with one peer before a time, as the game asks for it: the query, and each row read into
// the message the game is handed; against the same statement run directly on the connection, each column of each row
// read.
void ChatHistoryQuery(benchmark::State& state) {
    PrivateHistory& history = History();
    sqlite3* connection = history.Database->Handle();
    const std::string peer = PeerJid(17);
    const std::string lower = peer + "/";
    const std::string upper = peer + "0";
    size_t found = 0;
    size_t bytes = 0;
    Bench::TimeInTurn(
        state,
        [&] {
            history.Store->GetPrivateChatHistoryFormDB(
                peer, PrivateHistory::Middle(), 20,
                [&](std::vector<ChatMessage> messages, const std::string& failure) {
                    if (!failure.empty()) {
                        state.SkipWithError(failure.c_str());
                    }
                    // Keeps the size of the latest page for the check after timing; had the
                    // callback not run, it would still be 0 and fail that check.
                    found = messages.size();
                },
                true);
            benchmark::DoNotOptimize(found);
        },
        [&] {
            sqlite3_stmt* statement = nullptr;
            // Prepared and finalized in each call, so compiling the SQL is part of the baseline's
            // time.
            sqlite3_prepare_v2(connection, ChatHistoryStore::PrivateMessageQuery(true), -1, &statement, nullptr);
            // SQLITE_STATIC tells SQLite not to copy the text, so peer, lower and upper must
            // outlive the statement; they are declared outside the lambda.
            sqlite3_bind_text(statement, 1, peer.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(statement, 2, PrivateHistory::Middle());
            sqlite3_bind_int64(statement, 3, 20);
            sqlite3_bind_text(statement, 4, lower.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(statement, 5, upper.c_str(), -1, SQLITE_STATIC);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < 9; ++column) {
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                    // Asked for after the text, since sqlite3_column_text may convert a number to
                    // text and the byte count is then that of the converted value.
                    bytes += static_cast<size_t>(sqlite3_column_bytes(statement, column));
                }
            }
            sqlite3_finalize(statement);
            benchmark::DoNotOptimize(bytes);
        });
    // A short or empty page would make the timing look good for less work, so any other count is
    // reported as an error.
    if (found != 20) {
        state.SkipWithError("The page did not hold twenty messages.");
    }
}
BENCHMARK(ChatHistoryQuery)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
} // namespace NYX::Chat
