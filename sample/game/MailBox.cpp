/*
 * Keeps a local copy of the character's mails and changes it through the SDK's mail calls. Engine
 * events and finished operations end in List, which reads both boxes from the cache and passes
 * them to OnListed; that replaces the copy, finds the opened mail again and raises the change
 * counter. Operations pass through Done first, which records the notice before listing.
 */
#include "MailBox.h"

#include "core/log/D.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/services/mail/SDKMail.h"

#include <algorithm>

namespace Sample {

using NYX::MailDataPtr;
using NYX::SDKMail;

MailBox::~MailBox() {
    // A box that never started has not set up the engine, so it must not shut it down either.
    if (m_Started) {
        SDKMail::Deinit();
    }
}

void MailBox::Start() {
    // The exchange sets the flag and returns its old value, so a second call leaves before it
    // reaches Init.
    if (std::exchange(m_Started, true)) {
        return;
    }
    // The engine answers on the main thread. The box is listed once the first synchronisation has ended, again when a
    // mail arrives or expires, and after each operation.
    SDKMail::Init(NYX::V3SDKManager::Instance().ClientID, nullptr, std::nullopt, false,
                  m_Lifetime.Guard(
                      [this](bool success, const std::string&, const std::optional<std::vector<MailDataPtr>>& mails) {
                          // The notice is set before List, because List raises the counter that
                          // tells a window to redraw. A failed or empty answer keeps the old
                          // notice but still lists.
                          if (success && mails && !mails->empty()) {
                              KVN::D::Log("[Sample] Mail: {0} new", mails->size());
                              m_Notice = "arrived";
                          }
                          List();
                      }),
                  m_Lifetime.Guard([this] { OnSynced(); }),
                  m_Lifetime.Guard([this](bool, int, const std::string&, const std::vector<int64_t>&) { List(); }));
}

std::string MailBox::State() const {
    // Asked afresh on each call and ahead of m_Synced, so a service switched off later reads "off"
    // even after the first synchronisation. Such a switch does not move m_Changes.
    if (!NYX::V3SDKManager::Instance().ServiceStatus().MailServiceOpened) {
        return "off";
    }
    return m_Synced ? "ready" : "syncing";
}

void MailBox::OnSynced() {
    m_Synced = true;
    List();
}

void MailBox::List() {
    // The callback below fills this local by reference, so it relies on the cache answering before
    // GetMailListNew returns.
    std::vector<MailDataPtr> mails;
    for (const int32_t box : {Inbox, Collected}) {
        // Before the first synchronisation the cache refuses, and the box stays empty.
        SDKMail::GetMailListNew(
            0, Page, box,
            [&mails](bool success, const std::string&, const std::optional<std::vector<MailDataPtr>>& page) {
                if (success && page) {
                    // Entries without a Base are dropped here, which lets OnListed and the window
                    // read Base without a check.
                    std::ranges::copy_if(*page, std::back_inserter(mails),
                                         [](const MailDataPtr& mail) { return mail && mail->Base; });
                }
            });
    }
    OnListed(std::move(mails));
}

void MailBox::OnListed(std::vector<MailDataPtr> mails) {
    m_Mails = std::move(mails);
    // The opened mail as the box now holds it, moved or not; gone once it has been deleted or has expired.
    if (m_Opened) {
        // Matched by id, since a listing may bring other objects: with 7 opened, a list of 5, 7, 9
        // gives its own 7, and a list of 5, 9 gives null.
        const auto listed = std::ranges::find(m_Mails, m_Opened->Base->MailId,
                                              [](const MailDataPtr& mail) { return mail->Base->MailId; });
        m_Opened = listed == m_Mails.end() ? nullptr : *listed;
    }
    ++m_Changes;
}

void MailBox::OnOpened(const MailDataPtr& mail) {
    m_Opened = mail;
    // A mail that was already read causes no listing, so this step alone announces it.
    ++m_Changes;
}

void MailBox::Open(int64_t mailId) {
    SDKMail::GetMailContent(mailId, m_Lifetime.Guard([this, mailId](bool success, const std::string& message,
                                                                    const MailDataPtr& mail) {
        if (!success || !mail || !mail->Base) {
            Done(false, "", message);
            return;
        }
        OnOpened(mail);
        // The empty notice passed to Done keeps the previous notice when marking as read succeeds.
        if (!mail->Base->IsRead()) {
            SDKMail::ReadMail(std::to_string(mailId),
                              m_Lifetime.Guard([this](bool read, const std::string& text,
                                                      const std::optional<Base::ValueMap>&) { Done(read, "", text); }),
                              true, std::nullopt);
        }
    }));
}

void MailBox::Collect(int64_t mailId) {
    SDKMail::CollectionMail(
        std::to_string(mailId), std::to_string(Collected),
        m_Lifetime.Guard([this](bool success, const std::string& message, const std::optional<Base::ValueMap>&) {
            Done(success, "collected", message);
        }),
        std::nullopt);
}

void MailBox::Delete(int64_t mailId) {
    SDKMail::DeleteMails(
        "", std::vector<int64_t>{mailId}, std::nullopt,
        m_Lifetime.Guard([this](bool success, const std::string& message, const std::optional<Base::ValueMap>&) {
            Done(success, "deleted", message);
        }),
        false);
}

void MailBox::Done(bool success, const std::string& notice, const std::string& reason) {
    if (!success) {
        KVN::D::Warning("[Sample] Mail: {0}", reason);
    }
    // Done(true, "collected", "") gives "collected", Done(true, "", "") changes nothing, and
    // Done(false, "deleted", "timeout") gives "failed: timeout". MailWindow cuts off that prefix
    // by its length.
    if (!success || !notice.empty()) {
        m_Notice = success ? notice : "failed: " + reason;
    }
    List();
}

} // namespace Sample
