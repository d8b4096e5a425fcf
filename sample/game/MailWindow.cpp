/*
 * Draws a MailBox and turns clicks into calls on it. Clicks change nothing on screen themselves:
 * they ask the box for an operation, the answer moves the box's change counter, and Update sees
 * the difference and calls Refresh. Refresh redraws the list, the opened mail and the notice in
 * one go, and remembers the counter and state it drew, so frames without a change cost only a
 * comparison.
 */
#include "MailWindow.h"

#include "MailBox.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "config/localization/LocalizationMgr.h"

namespace Sample {

using KVN::Localization::LocalizationMgr;
using NYX::MailDataPtr;

namespace {

std::string SubjectOf(const NYX::MailData& mail) {
    // A mail without a Base, a head or a subject gives an empty string.
    return mail.Base && mail.Base->Head ? mail.Base->Head->Subject.value_or("") : std::string();
}

std::string SenderOf(const NYX::MailData& mail) {
    return mail.Base && mail.Base->Head ? mail.Base->Head->From.value_or("") : std::string();
}

/// The mail server marks a mail whose attachment waits with 1.
bool HoldsAttachment(const NYX::MailData& mail) {
    // Both conditions count: a mail filed under Collected may still carry the mark 1, and the box
    // test keeps it from being offered for collecting again.
    return mail.HasAttachment == 1 && mail.BoxId() != MailBox::Collected;
}

} // namespace

void MailWindow::OnLoad() {
    for (int row = 0; row < Rows; ++row) {
        // Each row object is named by its index, which OnRowClick reads back from the name.
        AddListener(KVN::EventTriggerType::Click, "Board/List/" + std::to_string(row), {this, &MailWindow::OnRowClick});
    }
    AddListener(KVN::EventTriggerType::Click, "Board/Opened/Collect", {this, &MailWindow::OnCollectClick});
    AddListener(KVN::EventTriggerType::Click, "Board/Opened/Delete", {this, &MailWindow::OnDeleteClick});
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &MailWindow::OnBackClick});
    // Draws once before updates begin, so that the first Update compares against values really
    // shown.
    Refresh();
    SetUpdateEnable(true);
}

void MailWindow::OnDestroyed() {
    SetUpdateEnable(false);
}

MailBox& MailWindow::Box() const {
    // The window must be opened with a MailBoxData whose Box is set: the cast throws std::bad_cast
    // for other data, and the pointer is dereferenced unchecked.
    return *dynamic_cast<const MailBoxData&>(*InitData()).Box;
}

void MailWindow::Refresh() {
    const MailBox& box = Box();
    // Counter and state are noted together with the drawing; Update compares against exactly these
    // two.
    m_ShownChanges = box.Changes();
    m_ShownState = box.State();
    SetText("Board/Title", LocalizationMgr::Get("LC_SAMPLE_mail_box"));
    const auto& mails = box.Mails();
    if (m_ShownState == "ready") {
        // Counts over the whole list, not just the rows: 7 listed mails read as 7 even with 5
        // rows. Base needs no check, as MailBox::List drops mails without one.
        const auto unread = std::ranges::count_if(mails, [](const MailDataPtr& mail) { return !mail->Base->IsRead(); });
        SetText("Board/State", LocalizationMgr::Format("LC_SAMPLE_mail_count", mails.size(), unread));
    } else {
        // The state is the end of the text key, "syncing" giving LC_SAMPLE_mail_syncing, so a new
        // state in MailBox needs a text of its own.
        SetText("Board/State", LocalizationMgr::Get("LC_SAMPLE_mail_" + m_ShownState));
    }
    for (int row = 0; row < Rows; ++row) {
        const std::string path = "Board/List/" + std::to_string(row);
        // With 3 mails, rows 0 to 2 are shown and rows 3 and 4 are hidden and skipped, which keeps
        // the index below within the list.
        const bool filled = static_cast<size_t>(row) < mails.size();
        ShowChild(path, filled);
        if (!filled) {
            continue;
        }
        const NYX::MailData& mail = *mails[static_cast<size_t>(row)];
        SetText(path + "/Subject", SubjectOf(mail));
        std::vector<std::string> marks{LocalizationMgr::Format("LC_SAMPLE_mail_from", SenderOf(mail))};
        if (!mail.Base->IsRead()) {
            marks.push_back(LocalizationMgr::Get("LC_SAMPLE_mail_unread"));
        }
        // The two marks exclude each other, because HoldsAttachment is false for a collected mail.
        if (HoldsAttachment(mail)) {
            marks.push_back(LocalizationMgr::Get("LC_SAMPLE_mail_has_attachment"));
        } else if (mail.BoxId() == MailBox::Collected) {
            marks.push_back(LocalizationMgr::Get("LC_SAMPLE_mail_was_collected"));
        }
        SetText(path + "/Marks", Base::Join(" · ", marks));
    }
    RefreshOpened();
    // An empty notice clears the line. "failed: " is 8 characters long, so "failed: timeout"
    // passes "timeout" to the text; other notices are the end of a text key. The prefix must stay
    // the same as in MailBox::Done.
    const std::string& notice = box.Notice();
    SetText("Board/Notice", notice.empty() ? std::string()
                            : notice.starts_with("failed: ")
                                ? LocalizationMgr::Format("LC_SAMPLE_mail_failed", notice.substr(8))
                                : LocalizationMgr::Get("LC_SAMPLE_mail_" + notice));
}

void MailWindow::RefreshOpened() {
    const MailDataPtr& opened = Box().Opened();
    SetText("Board/Opened/Collect/Text", LocalizationMgr::Get("LC_SAMPLE_mail_collect"));
    SetText("Board/Opened/Delete/Text", LocalizationMgr::Get("LC_SAMPLE_mail_delete"));
    // Collect appears only while an attachment waits, Delete for any opened mail.
    ShowChild("Board/Opened/Collect", opened && HoldsAttachment(*opened));
    ShowChild("Board/Opened/Delete", opened != nullptr);
    // Clears what the last opened mail left behind, once that mail is gone from the box.
    if (!opened) {
        SetText("Board/Opened/Subject", "");
        SetText("Board/Opened/Body", LocalizationMgr::Get("LC_SAMPLE_mail_choose"));
        SetText("Board/Opened/Attachment", "");
        return;
    }
    SetText("Board/Opened/Subject", SubjectOf(*opened));
    SetText("Board/Opened/Body", opened->Body.value_or(""));
    const std::string attachment = opened->Attachment.value_or("");
    // Blank attachments show nothing, waiting ones the text for taking them, and the rest the text
    // for one already collected.
    SetText("Board/Opened/Attachment",
            Base::IsBlank(attachment)  ? std::string()
            : HoldsAttachment(*opened) ? LocalizationMgr::Format("LC_SAMPLE_mail_attachment", attachment)
                                       : LocalizationMgr::Format("LC_SAMPLE_mail_collected_attachment", attachment));
}

void MailWindow::Update(float /*deltaTime*/) {
    // The state is compared as well, because the mail service can be switched on or off without
    // moving the counter.
    if (Box().Changes() != m_ShownChanges || Box().State() != m_ShownState) {
        Refresh();
    }
}

bool MailWindow::OpenRow(int row) {
    const auto& mails = Box().Mails();
    // The negative test comes before the cast, which would turn -1 into a huge index. With 3
    // mails, row 3 is refused.
    if (row < 0 || static_cast<size_t>(row) >= mails.size()) {
        return false;
    }
    Box().Open(mails[static_cast<size_t>(row)]->Base->MailId);
    // True means only that the content was asked for; success or failure shows later through the
    // box.
    return true;
}

bool MailWindow::CollectOpened() {
    // Taken as a copy of the pointer, so it stays on this mail even if the box changes its opened
    // one during the call.
    const MailDataPtr opened = Box().Opened();
    // Tested here too, since the method is public and can be called without the button.
    if (!opened || !HoldsAttachment(*opened)) {
        return false;
    }
    Box().Collect(opened->Base->MailId);
    return true;
}

bool MailWindow::DeleteOpened() {
    const MailDataPtr opened = Box().Opened();
    if (!opened) {
        return false;
    }
    Box().Delete(opened->Base->MailId);
    return true;
}

void MailWindow::OnRowClick(Engine::Ref<Engine::SceneObject> row, Engine::PointerEventData& /*event*/) {
    // The name "2" opens row 2; a name that is no number becomes -1, which OpenRow refuses.
    OpenRow(Base::TryParse<int>(row->Name()).value_or(-1));
}

void MailWindow::OnCollectClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    CollectOpened();
}

void MailWindow::OnDeleteClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    DeleteOpened();
}

void MailWindow::OnBackClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
