/*
 * Plays a generated clip through the FFmpeg decoder and reads back which frame is on show. The
 * clip colours each frame so that one pixel's green value gives its number; with 30 frames in 3
 * seconds, the frame is the time times ten, rounded down. Decoding runs on the thread pool and
 * time moves only by steps, so a test settles the pool before it trusts a picture or an event.
 */
#include "base/async/Threads.h"
#include "base/io/File.h"
#include "host/video/FfmpegDecoder.h"
#include "platform/render/Texture.h"
#include "platform/video/VideoPlayer.h"
#include "support/engine/EngineTest.h"
#include "support/main/Folders.h"
#include "support/video/Clip.h"
#include "ui/widgets/image/KVNRawImage.h"
#include "ui/widgets/video/KVNVideoPlayer.h"

namespace {

using namespace Engine;
using namespace KVN::UI;
using testing::ElementsAre;

class Video : public Testing::EngineTest {
protected:
    Video() {
        Host::InstallFfmpegDecoder();
        Testing::WriteClip(m_Clip, 30);
        m_Player->SetOnStartListener([this] { m_Events.push_back("start"); });
        m_Player->SetOnPauseListener([this] { m_Events.push_back("pause"); });
        m_Player->SetOnResumeListener([this] { m_Events.push_back("resume"); });
        m_Player->SetOnFinishListener([this] { m_Events.push_back("finish"); });
    }
    // Runs before the members are destroyed, so no pool job is still decoding the clip while they
    // go.
    ~Video() override { Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1)); }

    /// Lets the decoder catch up while no time passes.
    static void Settle() {
        // A step can hand the pool new work, which the next round then waits for. The zero time
        // step keeps the playing position where it is.
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1)));
            Step(1, 0);
        }
    }

    int ShownFrame() {
        Settle();
        return Testing::ClipFrameOf(m_Image->GetTexture()->GetPixel(24, 4).G);
    }

    const std::string m_Clip = std::filesystem::path(Testing::ScratchDir()) / "clip.mp4";
    const Ref<KVNRawImage> m_Image = Spawn<KVNRawImage>();
    // Added to the image's own object, so m_Image must be declared, and thus built, before it.
    const Ref<KVNVideoPlayer> m_Player = m_Image->GetSceneObject()->AddComponent<KVNVideoPlayer>();
    std::vector<std::string> m_Events;
};

TEST_F(Video, PlaysPausesSeeksAndFinishes) {
    m_Player->Play("file://" + m_Clip);
    // The clip is not open yet and its duration is still 0, so this seek is dropped: frame 0
    // shows, not 20.
    m_Player->SetVideoTime(2);
    EXPECT_EQ(m_Player->GetVideoDuration(), 0);
    EXPECT_EQ(ShownFrame(), 0);
    EXPECT_FLOAT_EQ(m_Player->GetVideoDuration(), 3);
    EXPECT_GT(m_Image->GetTexture()->GetPixel(24, 28).G, 245) << "white is on top";

    // 25 steps of 0.05 make 1.25 s, which is frame 12.
    Step(25, 0.05);
    EXPECT_EQ(ShownFrame(), 12);
    m_Player->Pause();
    // Neither the second Pause nor the Stop of a paused clip raises an event or moves the time.
    m_Player->Pause();
    m_Player->Stop();
    Step(10, 0.05);
    EXPECT_TRUE(m_Player->Paused());
    EXPECT_NEAR(m_Player->GetVideoTime(), 1.25, 1e-3);

    // 1.25 - 0.7 = 0.55 s, frame 5. The next offset would go below zero and is held at the start.
    m_Player->SetVideoTimeOffset(-0.7f);
    EXPECT_EQ(ShownFrame(), 5);
    m_Player->SetVideoTimeOffset(-9);
    EXPECT_EQ(ShownFrame(), 0);
    m_Player->SetVideoTime(2.75f);
    EXPECT_EQ(ShownFrame(), 27);

    m_Player->Resume();
    // One second from 2.75 s runs past the end at 3 s, which raises "finish".
    Step(20, 0.05);
    EXPECT_THAT(m_Events, ElementsAre("start", "pause", "resume", "finish"));
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(Video, ABadSourceIsReportedAndTheNextOnePlays) {
    const std::string damaged = m_Clip + ".cut";
    Base::Bytes bytes = Base::File::ReadBytes(m_Clip);
    bytes.resize(bytes.size() / 2);
    Base::File::WriteAtomic(damaged, bytes);
    for (const std::string& url : {damaged, m_Clip + ".absent", "concat:" + m_Clip}) {
        // Each source has to log its own error, not pass on the one before.
        ClearLog();
        m_Player->Play(url);
        Settle();
        EXPECT_TRUE(Logged(LogType::Error, "cannot be played")) << url;
    }
    m_Player->Play(m_Clip);
    Settle();
    m_Player->Stop();
    // The three failed sources raised no event, and stopping a playing clip counts as finishing
    // it.
    EXPECT_THAT(m_Events, ElementsAre("start", "finish"));

    m_Player->Play(m_Clip);
    // The player goes while its clip is still being opened, and no late "start" may reach the
    // listeners.
    DestroyImmediate(m_Player->GetSceneObject());
    Settle();
    EXPECT_EQ(m_Events.size(), 2u);

    ClearLog();
    const auto unseen = Spawn<KVNVideoPlayer>();
    unseen->Play(m_Clip);
    Settle();
    EXPECT_FLOAT_EQ(unseen->GetVideoDuration(), 3) << "it plays with nothing to show it on";
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(Video, TheEnginePlayerLoopsOrHoldsItsLastPicture) {
    const auto player = Spawn<VideoPlayer>();
    player->SetUrl(m_Clip);
    player->Loop = true;
    Step();
    Settle();
    // 65 steps make 3.25 s: a quarter second into the second round, so frame 2.
    Step(65, 0.05);
    Settle();
    EXPECT_EQ(Testing::ClipFrameOf(player->GetTexture()->GetPixel(24, 4).G), 2);
    player->Loop = false;
    // Another 3.25 s passes the end without looping, and the last of the frames 0 to 29 stays.
    Step(65, 0.05);
    Settle();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(Testing::ClipFrameOf(player->GetTexture()->GetPixel(24, 4).G), 29);
}

} // namespace
