/*
 * Runs the minors' play-time check against a settable clock and simulated channel dialogs, then
 * compares the dialogs shown, the answers heard and the exits asked for. The fixture pins the time
 * zone, puts one account token in the two places the code reads it from, and collects exits
 * through the common callback. A test sets the local time and the minor's flags, calls the check,
 * and steps the clock so that the check's timer can act. Answering a dialog is a step of its own,
 * because some results follow only from the answer.
 */
#include "sdk/account/AntiAddictionManager.h"

#include "sdk/account/SDKAuth.h"

#include "base/text/Format.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/studio/InternalChannel.h"
#include "platform/java/Object.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

using namespace NYX;
using Simulated::AnswerInternalDialog;
using Simulated::InternalDialogs;
using testing::ElementsAre;
using testing::IsEmpty;

/// One answer of the check, as text.
struct Heard {
    std::vector<std::string> Lines;

    // The callback holds `this`, so a Heard must outlive the answers still due to it. An answer is
    // kept as success, code and message, such as "True 2003 closed"; the fourth argument is
    // dropped.
    OnNyxFinish<std::string> Callback() {
        return [this](bool success, int code, const std::string& msg, const std::string&) {
            Lines.push_back(Base::Format("{0} {1} {2}", success, code, msg));
        };
    }
};

// The duration is in seconds: ten minutes left reads "Duration 600".
std::string Shown(const Simulated::InternalDialog& dialog) {
    return Base::Format("{0} {1}", dialog.Kind, dialog.Duration);
}

// Lists dialogs in the order shown since the last clear. Answered ones stay in the list, so its
// size counts showings, not open dialogs.
std::vector<std::string> ShownDialogs() {
    std::vector<std::string> shown;
    for (const auto& dialog : InternalDialogs()) {
        shown.push_back(Shown(dialog));
    }
    return shown;
}

class MinorProtection : public Testing::SdkTest {
protected:
    MinorProtection() {
        // Eight hours ahead of UTC all year, so that 20:00 there is 12:00 UTC.
        if (const char* zone = std::getenv("TZ")) {
            m_FormerZone = zone;
        }
        setenv("TZ", "Asia/Shanghai", 1);
        // The C library takes up a changed TZ here, so this has to follow setenv and come before
        // any local time is read.
        tzset();
        StartPump();
        Simulated::ClearInternalDialogs();
        // The token goes in two places because they are read separately: the check at login looks
        // at the hub's copy, the running timer at SDKAuth's.
        Hub().AuthResultInfo().jwt = "account-token";
        SDKAuth::AuthResultInfo = std::make_shared<AuthAccountInfo>(AuthAccountInfo{.jwt = "account-token"});
        Hub().SetCommonCallback([this](Login::ResultCode code, const std::string& msg) {
            m_Exits.push_back(Base::Format("{0} {1}", Base::ToText(code), msg));
        });
    }
    ~MinorProtection() override {
        AntiAddictionManager::Instance().StopCheckTimer();
        // The zone is the process's: later tests read the device's time zone from it.
        if (m_FormerZone) {
            setenv("TZ", m_FormerZone->c_str(), 1);
        } else {
            // A variable that was not set is removed again, not set to empty, since an empty TZ
            // means UTC and not the system's default.
            unsetenv("TZ");
        }
        tzset();
    }

    std::optional<std::string> m_FormerZone;

    static V3SDKManager& Hub() { return V3SDKManager::Instance(); }

    /// Sets the local time of day on 2024-06-15.
    static void SetLocalTime(int hour, int minute, int second = 0) {
        using namespace std::chrono;
        // Local 20:40 becomes 12:40 UTC. An hour below 8 gives a negative offset, which lands on
        // the evening before in UTC and is still the right instant.
        SetUtcNow(sys_days(2024y / June / 15) + hours(hour - 8) + minutes(minute) + seconds(second));
    }

    // The flags are independent of the clock, so a test must choose both to agree. The holiday
    // comes from here, not from the date that SetLocalTime uses.
    static void SetMinor(bool holiday, bool inWindow) {
        SDKAuthResultInfo& auth = Hub().AuthResultInfo();
        auth.anti_is_adult = false;
        auth.anti_is_holiday = holiday;
        auth.isPlayAllowTime = inWindow;
    }

    Heard m_Heard;
    std::vector<std::string> m_Exits;
};

TEST_F(MinorProtection, DecidesAtLoginWhetherThePlayerMayEnter) {
    struct Case {
        const char* Name;
        int Hour;
        int Minute;
        bool Holiday;
        bool InWindow;
        std::vector<std::string> Dialogs;
        bool Timer;
    };
    // The window is 20:00 to 21:00. At 20:50, 600 seconds are left; at 19:30 the opening is 1800
    // seconds away; at 20:10 it is 600 seconds past, hence -600. At 20:40 the 1200 seconds left
    // are still above the 900 at which the warning comes.
    const Case cases[] = {
        {"inside the window", 20, 40, true, true, {}, true},
        {"inside, ten minutes left", 20, 50, true, true, {"Duration 600"}, true},
        {"before the window", 19, 30, true, false, {"CountDown 1800"}, true},
        {"during the opening hour", 20, 10, true, false, {"CountDown -600"}, true},
        {"late at night", 22, 0, true, false, {"NotPlayAllowTime 0"}, true},
        {"on a school day", 20, 30, false, true, {"NotPlayAllowTime 0"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Simulated::ClearInternalDialogs();
        SetLocalTime(c.Hour, c.Minute);
        SetMinor(c.Holiday, c.InWindow);
        AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
        Settle();
        EXPECT_EQ(ShownDialogs(), c.Dialogs);
        // The school-day row comes after rows that leave a timer, so its false also shows that no
        // earlier timer was carried over.
        EXPECT_EQ(TimerManager::Instance().HasTimer(AntiAddictionManager::TimerId), c.Timer);
        if (c.InWindow && c.Holiday) {
            EXPECT_THAT(m_Heard.Lines, ElementsAre("True 2000 NOT adult account,but is play allow time."));
        } else {
            // The channel's dialog answers for the player, once even when the channel reports twice.
            EXPECT_THAT(m_Heard.Lines, IsEmpty());
            ASSERT_TRUE(AnswerInternalDialog(2003, "closed", 2));
            Settle();
            // A second round gives a repeated answer time to arrive, so that the single line below
            // means something.
            Settle();
            EXPECT_THAT(m_Heard.Lines, ElementsAre("True 2003 closed"));
        }
        m_Heard.Lines.clear();
        // The row with ten minutes left still has its dialog open here. The result is ignored
        // because other rows have nothing to answer.
        AnswerInternalDialog(0);
    }

    Hub().AuthResultInfo().anti_is_adult = true;
    AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
    // The account is still marked adult, so the 2001 answer shows that the missing token is looked
    // at first.
    Hub().AuthResultInfo().jwt.clear();
    AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
    EXPECT_THAT(m_Heard.Lines, ElementsAre("True 2000 Adult with none login limit.",
                                           "True 2001 AddictionInfo null.Check if init and login succeed?"));
    EXPECT_FALSE(TimerManager::Instance().HasTimer(AntiAddictionManager::TimerId));
    EXPECT_THAT(m_Exits, IsEmpty());
}

TEST_F(MinorProtection, WarnsAtQuarterToNineAndSendsTheMinorOutOnceAtNine) {
    SetLocalTime(20, 40);
    SetMinor(true, true);
    AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
    // Reaches 20:44:50, ten seconds before the warning is due; the next step goes to 20:45:10.
    StepFor(4 * 60 + 50, 0.5);
    EXPECT_THAT(ShownDialogs(), IsEmpty());
    StepFor(20, 0.5);
    ASSERT_EQ(InternalDialogs().size(), 1u);
    EXPECT_EQ(InternalDialogs()[0].Kind, "Duration");
    // The warning comes with the first tick at or after 20:45, so up to ten seconds of the 900 may
    // be gone.
    EXPECT_LE(InternalDialogs()[0].Duration, 900);
    EXPECT_GE(InternalDialogs()[0].Duration, 890);
    AnswerInternalDialog(0);

    // Reaches about 20:59:40 with no second warning; the 40 seconds after it cross nine o'clock.
    StepFor(14 * 60 + 30, 1);
    EXPECT_EQ(ShownDialogs().size(), 1u);
    StepFor(40, 0.5);
    EXPECT_EQ(ShownDialogs(), (std::vector<std::string>{Shown(InternalDialogs()[0]), "TimeUp 0"}));
    // The exit waits until the player has answered the time-up dialog.
    EXPECT_THAT(m_Exits, IsEmpty());
    ASSERT_TRUE(AnswerInternalDialog(0));
    Settle();
    EXPECT_THAT(m_Exits, ElementsAre("ExitGame Anti addiction time up and user ui shown."));
    StepFor(60, 1);
    EXPECT_EQ(InternalDialogs().size(), 2u);
    EXPECT_EQ(m_Exits.size(), 1u);
}

TEST_F(MinorProtection, ATickOnTheStrokeOfNineEndsThePlayOnce) {
    // Started at each second of one tick's span, one of these runs has a tick at exactly 21:00:00.
    for (int second = 30; second < 35; ++second) {
        SCOPED_TRACE(second);
        Simulated::ClearInternalDialogs();
        m_Exits.clear();
        SetLocalTime(20, 59, second);
        SetMinor(true, true);
        AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
        AnswerInternalDialog(0);
        StepFor(60, 0.25);
        // The first text is taken from the dialog itself, since the seconds left differ with each
        // start: 30 for 20:59:30, 26 for 20:59:34.
        EXPECT_EQ(ShownDialogs(), (std::vector<std::string>{Shown(InternalDialogs()[0]), "TimeUp 0"}));
        // Answers whatever is still open, so that a doubled time-up dialog would show up as a
        // second exit.
        while (AnswerInternalDialog(0)) {
        }
        Settle();
        EXPECT_EQ(m_Exits.size(), 1u);
    }
}

TEST_F(MinorProtection, EndsThePlayWhenThePhoneWakesAfterMidnight) {
    SetLocalTime(20, 50);
    SetMinor(true, true);
    AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
    StepFor(6, 0.5);
    AnswerInternalDialog(0);
    // The phone sleeps until the next morning.
    AdvanceClock(11 * 60 * 60);
    // Eleven hours after 20:50 it is 07:50 the next day. By the time of day alone that is before
    // the window, so the end must be noticed although the clock reads earlier than 21:00.
    StepFor(12, 0.5);
    EXPECT_THAT(ShownDialogs(), ElementsAre("Duration 600", "TimeUp 0"));
    ASSERT_TRUE(AnswerInternalDialog(0));
    Settle();
    EXPECT_EQ(m_Exits.size(), 1u);
    StepFor(30, 1);
    EXPECT_EQ(InternalDialogs().size(), 2u);
}

TEST_F(MinorProtection, StopsWatchingOnceTheAccountIsGone) {
    EnableLogs();
    SetLocalTime(20, 58);
    SetMinor(true, true);
    AntiAddictionManager::Instance().CheckAuthedAntiAddiction(m_Heard.Callback());
    AnswerInternalDialog(0);
    SDKAuth::AuthResultInfo = nullptr;
    // Runs to 21:03, past the end of play, so a timer still watching would have shown the time-up
    // dialog.
    StepFor(5 * 60, 0.5);
    EXPECT_THAT(ShownDialogs(), ElementsAre("Duration 120"));
    EXPECT_TRUE(Logged("Not need CheckGaming Anti addiction duration while jwt is null."));
    EXPECT_THAT(m_Exits, IsEmpty());
}

TEST_F(MinorProtection, DialogsAnswerWithoutTheChannel) {
    Java::Registry::Remove(Simulated::InternalChannelClass);
    Heard heard;
    // False says that no dialog was shown, yet the callback is still answered. That answer comes
    // on a later step and not inside the call, which is why nothing is heard before Settle.
    EXPECT_FALSE(InternalSDK::showAntiAddictionDurationDialog(600, heard.Callback()));
    InternalSDK::ShowAntiAddictionTimeUp(heard.Callback());
    EXPECT_THAT(heard.Lines, IsEmpty());
    Settle();
    EXPECT_THAT(heard.Lines,
                ElementsAre("False 2001 Android java object null.", "False 2001 Android java object null."));
    EXPECT_EQ(InternalSDK::GetInternalCacheLoginType(), "");
}

} // namespace
