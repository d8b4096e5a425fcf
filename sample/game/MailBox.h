#pragma once

#include "Lifetime.h"
#include "sdk/services/mail/MailRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sample {

/// The character's mail box through the public mail API: its mails, the one the player opened, and what the last
/// operation came to. The mail engine keeps the box in step with the mail server and brings a new mail as soon as the
/// chat's mail notice announces it, so the box follows without asking again. Main thread.
///
/// The mail API takes no attachment itself: the game's own server grants it. "Collecting" files the mail into the box
/// of collected mails, so that the player sees what is still to be taken.
class MailBox {
public:
    /// The box the server delivers to.
    static constexpr int32_t Inbox = 0;
    /// Where a collected mail goes.
    static constexpr int32_t Collected = 1;
    /// How many mails of each box it lists.
    static constexpr int32_t Page = 5;

    MailBox() = default;
    ~MailBox();
    MailBox(const MailBox&) = delete;
    MailBox& operator=(const MailBox&) = delete;

    /// Opens the mail of the game's character, which must have logged in.
    void Start();
    /// Fetches the mail's content and marks it read.
    void Open(int64_t mailId);
    void Collect(int64_t mailId);
    void Delete(int64_t mailId);

    /// "off" while the mail service is switched off, "syncing" until the box is in step, then "ready".
    [[nodiscard]] std::string State() const;
    /// The mails of the inbox, then those collected, each newest first.
    [[nodiscard]] const std::vector<NYX::MailDataPtr>& Mails() const noexcept { return m_Mails; }
    /// The mail last opened while it is in the box, else null.
    [[nodiscard]] const NYX::MailDataPtr& Opened() const noexcept { return m_Opened; }
    /// What the last operation or notice came to: "arrived", "collected", "deleted", "failed: " and the reason, or
    /// empty.
    [[nodiscard]] const std::string& Notice() const noexcept { return m_Notice; }
    /// Counts the changes, so that a window sees when to draw again.
    [[nodiscard]] int64_t Changes() const noexcept { return m_Changes; }

    // What the mail engine answers; public so that a test can play the answers.
    /// The first synchronisation has ended: the box is in step with the server.
    void OnSynced();
    /// The box's mails, as the engine's cache lists them.
    void OnListed(std::vector<NYX::MailDataPtr> mails);
    /// The content of a mail that the player opened has come.
    void OnOpened(const NYX::MailDataPtr& mail);

private:
    /// Lists the box again from the mail engine's cache, which answers at once.
    void List();

    void Done(bool success, const std::string& notice, const std::string& reason);

    bool m_Started = false;
    bool m_Synced = false;
    std::vector<NYX::MailDataPtr> m_Mails;
    NYX::MailDataPtr m_Opened;
    std::string m_Notice;
    int64_t m_Changes = 0;
    Lifetime m_Lifetime;
};

} // namespace Sample
