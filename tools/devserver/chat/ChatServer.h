#pragma once

#include "base/Value.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DevServer {

/// A way to spoil a frame that the chat proxy sends: what a broken proxy or a cut link hands the client in its place.
enum class FrameSpoiling {
    /// A frame with no text at all.
    Empty,
    /// The first half of the frame's text.
    Half,
    /// The frame's JSON object as the one value of a list.
    InAList,
    /// Each top-level member of the frame a value of another type: a text a number, anything else a text.
    Retyped,
    /// The frame with a member of padding that takes it past the client's cap.
    OverCap,
    /// The frame sent twice.
    Twice,
    /// A frame of a kind that no client knows in its place, with the frame's other members.
    UnknownKind,
};

struct ChatOptions {
    /// 0 takes a free one.
    int Port = 0;
    /// The domain of the jids it gives.
    std::string Domain = "chat.kvn.local";
};

/// The chat proxy on loopback: JSON frames over a TLS WebSocket at "/nyx/cproxy/ws", with rooms, private messages
/// and their acknowledgements, mutes, history pages, replies, sticky announcements, black lists and the stranger
/// switch, private sessions and the paged sync of private history. It makes its own certificate at start, for 127.0.0.1
/// and localhost, which clients must be told to trust. A connection must carry a bearer token that the token check
/// accepts for its character. Any thread.
class ChatServer {
public:
    using TokenCheck = std::function<bool(const std::string& characterId, const std::string& token)>;
    /// The key under which the name service announces it.
    static constexpr const char* ServiceKey = "cproxy";

    explicit ChatServer(ChatOptions options = {});
    ~ChatServer();
    ChatServer(const ChatServer&) = delete;
    ChatServer& operator=(const ChatServer&) = delete;

    [[nodiscard]] int Port() const;
    /// The certificate it serves, in PEM.
    [[nodiscard]] std::string CertificatePem() const;

    /// Replaces the token check; by default a token is accepted only after AllowToken.
    void SetTokenCheck(TokenCheck check);
    void AllowToken(const std::string& characterId, const std::string& token);
    /// A muted character's messages are refused with the code 405, by a "chat" frame and then an acknowledgement.
    void Mute(const std::string& characterId, bool muted);
    /// While false, a muted character's refusal is the "chat" frame alone, with no acknowledgement after it.
    void AcknowledgeMutedSends(bool acknowledge);
    /// While true, every connection's "login" frame refuses the login (success false, code 401), and the socket stays
    /// open.
    void RefuseLogins(bool refuse);
    /// While true, a new connection's "login" frame is held back, the socket open; false sends the held ones, each
    /// refusing or naming the jid as the settings then say.
    void HoldLogins(bool hold);
    /// The "jid" that the "login" frames carry from now on, of whatever kind; null gives each connection its own.
    void SetLoginJid(Base::Value jid);
    /// While false, the refusal of an unknown room names no room.
    void NameRefusedRooms(bool name);
    /// While true, the socket's query values are taken as they stand, without undoing their escapes.
    void ReadQueriesAsTheyStand(bool asTheyStand);
    /// While false, pings are read and left unanswered, with the socket kept open.
    void AnswerPings(bool answer);
    /// While true, every answer to a client's frame, its "login" frame among them, is sent twice.
    void AnswerTwice(bool twice);
    /// A bad network for chat: this share of the frames received, in percent, chosen by the seed and by how many of
    /// that type came before, is dropped unanswered, answered late (at most LongestStall), silences the pings of its
    /// connection from then on, or cuts that connection. 0 spoils nothing.
    void SpoilFrames(int percent, uint64_t seed);
    static constexpr std::chrono::milliseconds LongestStall{4000};
    /// Pins a payload (its JSON text) in a room, and tells the room's members.
    void SetStickyAnnouncement(const std::string& room, const std::string& payloadJson);
    /// Sends a frame as it stands to every connection of the character, or to all with an empty id.
    void Push(const std::string& characterId, const std::string& frame);
    /// Tells the character's connections of a mail server's notice, {"message_type": "new" or "lost", "new_mails" or
    /// "lost_mails": [{"nmid": id}, ...]}, as the chat's "NewMailToUser" mail notice.
    void PushMailNotice(const std::string& characterId, const Base::Value& notice);
    /// PushMailNotice as a mail service's notice sink, which does nothing once this server is gone.
    [[nodiscard]] std::function<void(const std::string& characterId, const Base::Value& notice)> MailNoticeSink() const;
    /// Holds the answers to the next `count` frames whose type matches `type` (a pattern, in which `*` stands for any
    /// run of characters), as a slow way back does: each frame takes effect at once, and what it sends its own
    /// connection, made from the state then, waits until ReleaseAnswers. What it sends others goes at once.
    void HoldAnswers(std::string type, int count = 1);
    /// How many frames of a matching type have their answers held now.
    [[nodiscard]] size_t HoldingAnswers(const std::string& type = "*") const;
    /// Sends every held answer, oldest first, on its connection if that is still open; holds no more.
    void ReleaseAnswers();
    /// The types of the frames received so far, each once, in the order they first came; "login" stands for a
    /// connection, whose first answer is its "login" frame, held as the answer of a frame is.
    [[nodiscard]] std::vector<std::string> ReceivedTypes() const;
    /// Spoils the next frame sent to a client whose "type" is `type` in that way (for OverCap, made `overCap` bytes
    /// long at least); every other frame goes as it is. Replaces a spoiling that has not met its frame yet.
    void SpoilSent(std::string type, FrameSpoiling spoiling, size_t overCap = 0);
    /// Spoils no frame more that SpoilSent asked for.
    void StopSpoilingSent();
    /// How many frames SpoilSent spoiled so far.
    [[nodiscard]] size_t SpoiledSent() const;
    /// The types of the frames sent to clients so far, each once, in the order they first went: the kinds of frame
    /// that a client receives. Held answers count once they go.
    [[nodiscard]] std::vector<std::string> SentTypes() const;
    /// Answers that many more private-history sync pages and holds later requests until it is called again; -1,
    /// the default, answers every one, held ones first.
    void AnswerSyncPages(int64_t pages);
    /// Tells the character's connections to delete the private history they keep.
    void ClearPrivateChat(const std::string& characterId);
    /// The dbids of the messages kept for a room, or between two characters, oldest first, each with its body (the
    /// payload's JSON text).
    [[nodiscard]] std::vector<std::pair<int64_t, std::string>> Kept(const std::string& room) const;
    [[nodiscard]] std::vector<std::pair<int64_t, std::string>>
    Kept(const std::string& clientId, const std::string& character, const std::string& peer) const;
    /// The messages kept for every room and every pair of characters at a moment, by Keep, for Restore.
    struct KeptHistory {
        std::map<std::string, std::vector<Base::ValueMap>> Messages;
    };
    [[nodiscard]] KeptHistory Keep() const;
    /// Keeps what `kept` holds and no other message, as though none came after its Keep: the history pages and the
    /// private sync give that alone from then on. The dbids of messages to come still follow every one given before,
    /// so that no dbid is given twice.
    void Restore(KeptHistory kept);
    [[nodiscard]] size_t ClientCount() const;
    /// Connections opened so far, refused ones not counted.
    [[nodiscard]] size_t Connections() const;
    /// Frames of that type received so far.
    [[nodiscard]] size_t Received(const std::string& type) const;
    void DropClients();

private:
    struct State;
    class Session;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
