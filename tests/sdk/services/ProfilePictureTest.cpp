/*
 * Runs the SDK's profile picture, gallery and album calls against a local development file server
 * and a simulated device, and checks what the game's callbacks hear. A picture flow goes from the
 * settings to the picker, then to a local stage, and, if an upload is asked for and there is a
 * picture to send, to the server and an upload stage. The fixture's callback appends these stages
 * to one list, which the tests wait on by length and then compare. That list grows across flows,
 * so a test running several clears it in between or counts the older entries in. Picker answers
 * and server replies have to be set before the flow that meets them.
 */
#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "devserver/services/files/FileService.h"
#include "host/simulated/studio/Pictures.h"
#include "platform/engine/Application.h"
#include "platform/render/Texture.h"
#include "sdk/services/files/ProfileUpload.h"
#include "support/sdk/SdkServicesTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX {
namespace {

using namespace testing;
using Files = SDKFileServer;
using Status = SDKFileProfileStatus;
using ProfileUpload::ProfileFileConfig;
using ProfileUpload::ProfileFileTailor;
using ProfileUpload::UserProfileConfig;

// One call of a flow's status callback. The defaulted equality compares all three fields, so a
// test can match a whole stage or a whole list of them.
struct Stage {
    Status Code;
    std::string Message;
    std::string Data;
    friend bool operator==(const Stage&, const Stage&) = default;
    // GoogleTest finds this by argument lookup and uses it when a comparison fails; without it a
    // stage would be printed as raw bytes.
    friend void PrintTo(const Stage& stage, std::ostream* out) {
        *out << static_cast<int>(stage.Code) << " " << stage.Message << " " << stage.Data;
    }
};

// Builds fresh objects on each call, so a test can blank one field without touching another flow's
// settings. The defaults describe a flow that uploads a PNG cropped to a width of 64.
std::shared_ptr<UserProfileConfig> Settings(Files::FileUploadType upload = Files::FileUploadType::Upload,
                                            std::optional<std::string> mime = "image/png") {
    auto file = std::make_shared<ProfileFileConfig>();
    file->uploadType = upload;
    file->mime = std::move(mime);
    file->tailor = std::make_shared<ProfileFileTailor>();
    file->tailor->width = 64;
    auto settings = std::make_shared<UserProfileConfig>();
    settings->SetAndroidMainActivityFullName(Simulated::GameActivityClass);
    settings->SetCheckType(Files::FileCheckType::WeakCheck);
    settings->SetFileConfig(file);
    return settings;
}

// Begins each test with the SDK started and a player logged in.
class ProfilePicture : public Testing::SdkServicesTest {
protected:
    // The file service member is built before this body runs, so it is already in place when the
    // SDK starts. EXPECT is used because GoogleTest's ASSERT macros return from the function,
    // which a constructor does not allow.
    ProfilePicture() {
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
    }

    [[nodiscard]] DevServer::FileService& Service() { return m_Service; }

    /// Starts a flow whose stages are kept in `Stages`.
    void Select(const std::shared_ptr<UserProfileConfig>& settings) {
        // The callback writes through the fixture, so stages of overlapping flows land in the same
        // list. Upload progress is ignored.
        Files::SelectUserProfile(
            settings,
            [this](Status status, const std::string& message, const std::string& data) {
                Stages.push_back({status, message, data});
            },
            [](int64_t, int64_t) {});
    }
    // Counts what the list holds in total, not what is new, and also passes when there are more
    // than asked for. Tests that care about extra stages step further and check the exact size.
    bool StepUntilStages(size_t count) {
        return StepUntil([&] { return Stages.size() >= count; }, 60);
    }

    std::vector<Stage> Stages;

private:
    DevServer::FileService m_Service{Server(), Gateway()};
};

TEST_F(ProfilePicture, APickedPictureIsReportedThenUploadedAsTheAvatar) {
    Select(Settings());
    ASSERT_TRUE(StepUntilStages(2));
    EXPECT_EQ(Stages[0], (Stage{Status::LOCAL_SUCCESS, R"({"success":"pick success"})", R"({"local_uri":""})"}));
    EXPECT_EQ(Stages[1].Code, Status::UPLOAD_SUCCESS) << Stages[1].Message;
    const Base::Value result = Base::Json::Parse(Stages[1].Data);
    EXPECT_THAT(result["en"]["visit_url"].AsText(), EndsWith("/permanent/avatar")) << "The reply's result, as JSON.";

    // The JSON that reached the picker. Settings() sets neither compressType nor the tailor's
    // type, so those two expectations pin values filled in elsewhere.
    const Base::Value settings = Base::Json::Parse(Simulated::LastPickerSettings());
    EXPECT_EQ(settings["compressType"].AsInt(), 1);
    EXPECT_EQ(settings["uploadType"].AsInt(), 1);
    EXPECT_EQ(settings["mime"].AsText(), "image/png");
    EXPECT_EQ(settings["tailor"]["width"].AsInt(), 64);
    EXPECT_EQ(settings["tailor"]["type"].AsText(), "circle");

    const std::vector<DevServer::FileService::Upload> uploads = Service().Uploads();
    ASSERT_THAT(uploads, SizeIs(1));
    EXPECT_EQ(uploads[0].Path, "/gateway2/character/avatar");
    EXPECT_EQ(uploads[0].Fields.at("checker"), "google") << "A weak check with no providers asks one.";
    EXPECT_EQ(uploads[0].File.ContentType, "image/png");
    // Decoding the bytes the server received shows that the cropped picture was sent, not just
    // that some request arrived.
    const Base::Bytes picture(uploads[0].File.Content.begin(), uploads[0].File.Content.end());
    const Engine::Ref<Engine::Texture> decoded = Engine::Texture::Decode(picture);
    EXPECT_EQ(decoded->Width(), 64) << "The picker's picture, cropped to the settings' width.";
    // The wait above would also pass with a third stage, so a few more steps give a repeated
    // callback time to show.
    Step(3);
    EXPECT_THAT(Stages, SizeIs(2)) << "Each stage once.";
}

// The player takes their time in the picker, and the game quits meanwhile. The picker keeps its listener, and the
// picture picked as the run ends or after the quit is the ended run's: it is neither uploaded nor told to the next
// run, whose own flow hears only its own picture.
TEST_F(ProfilePicture, APicturePickedAfterAQuitReachesNoRun) {
    // While picks are held, a flow opens the picker but gets its answer only when AnswerOldestPick
    // is called, which lets the test choose the moment.
    Simulated::HoldPicks(true);
    // Runs even when an ASSERT leaves the test early. Holding is switched off first, then the
    // remaining picks are answered until none is left, so none is carried into a later test.
    const Base::ScopeExit released([] {
        Simulated::HoldPicks(false);
        while (Simulated::AnswerOldestPick()) {
        }
    });
    // Two flows, because one pick is answered while the run ends and the other after the next run
    // has started.
    Select(Settings());
    Select(Settings());
    ASSERT_EQ(Simulated::HeldPicks(), 2u);
    // One picked on the picker's thread while the run ends, before its state goes.
    QuitAndEndTheProcess([] { ASSERT_TRUE(Simulated::AnswerOldestPick()); });

    // The wait below looks for a log line, so logging has to be on before the old pick is
    // answered.
    EnableLogs();
    ASSERT_TRUE(StartSdk().Success);
    LogIn();
    // The new run gets its own list, so a stage shows which run's callback was called.
    std::vector<Stage> next;
    Files::SelectUserProfile(
        Settings(),
        [&next](Status status, const std::string& message, const std::string& data) {
            next.push_back({status, message, data});
        },
        [](int64_t, int64_t) {});
    // Three picks were asked for and one was answered during the quit. Of the two left, the older
    // belongs to the ended run and the newer to this one.
    ASSERT_EQ(Simulated::HeldPicks(), 2u);
    ASSERT_TRUE(Simulated::AnswerOldestPick());
    // Either the picture is dropped, or a flow heard of it and of its upload.
    ASSERT_TRUE(StepUntil(
        [&] {
            return Logged("A picked profile picture answered after the run that asked for it") || next.size() >= 2 ||
                   Stages.size() >= 2;
        },
        60));
    // The wait can end on the log line alone, so things are left to settle before checking that
    // nothing else happened.
    Settle();
    EXPECT_THAT(next, IsEmpty());
    EXPECT_THAT(Stages, IsEmpty());
    EXPECT_THAT(Service().Uploads(), IsEmpty());
    EXPECT_FALSE(Logged("internal UploadAvatar")) << "Not even asked for, which the next run's services would send.";

    // The pick left now is the new run's own. It has to go through both stages, which shows that
    // dropping the old one did not break the current flow.
    ASSERT_TRUE(Simulated::AnswerOldestPick());
    ASSERT_TRUE(StepUntil([&] { return next.size() >= 2; }, 60));
    EXPECT_EQ(next[0].Code, Status::LOCAL_SUCCESS);
    EXPECT_EQ(next[1].Code, Status::UPLOAD_SUCCESS) << next[1].Message;
    EXPECT_THAT(Service().Uploads(), SizeIs(1));
    EXPECT_THAT(Stages, IsEmpty());
}

// These errors are answered inside the call itself: the checks follow directly, with no stepping
// in between.
TEST_F(ProfilePicture, SettingsThatCannotOpenThePickerAnswerErrors) {
    std::vector<Stage> first;
    Files::SelectUserProfile(
        nullptr,
        [&](Status status, const std::string& message, const std::string&) { first.push_back({status, message, ""}); },
        {});
    ASSERT_THAT(first, SizeIs(1));
    EXPECT_EQ(first[0], (Stage{Status::ERROR, R"({"err":"userProfileConfig is null"})", ""}));
    // The late error is still heard by the first flow's callback, which makes its count two.
    Files::SelectUserProfile(Settings(), nullptr, {});
    Files::InvokeUserProfileErrorCallback("late");
    EXPECT_THAT(first, SizeIs(2)) << "A flow without a callback replaces nothing.";

    // Each of the three settings breaks one field and leaves the rest valid, so the message can be
    // traced to that field.
    auto noFile = Settings();
    noFile->SetFileConfig(nullptr);
    auto noActivity = Settings();
    noActivity->SetAndroidMainActivityFullName(std::nullopt);
    auto unknownActivity = Settings();
    unknownActivity->SetAndroidMainActivityFullName("com.example.Missing");
    for (const auto& [settings, message] : std::vector<std::pair<std::shared_ptr<UserProfileConfig>, std::string>>{
             {noFile, R"({"err":"userProfileConfig.FileConfig is null"})"},
             {noActivity, R"({"err":"android must has MainActivityFullName"})"},
             {unknownActivity, R"({"err":"Main Activity not found at com.example.Missing"})"}}) {
        Stages.clear();
        Select(settings);
        ASSERT_THAT(Stages, SizeIs(1)) << message;
        EXPECT_EQ(Stages[0], (Stage{Status::ERROR, message, ""}));
    }
    EXPECT_TRUE(Simulated::LastPickerSettings().empty()) << "The picker never opened.";

    // A missing text is written as JSON's null, not as an empty text.
    Stages.clear();
    // These calls go straight to the callback registered by the loop's last flow, which is why
    // their stages land in the cleared list.
    Files::InvokeUserProfileUploadErrorCallback(std::nullopt, Status::ERROR);
    Files::InvokeUserProfileLocalSuccessCallback("picked", std::nullopt);
    EXPECT_THAT(Stages, ElementsAre(Stage{Status::ERROR, R"({"err":null})", ""},
                                    Stage{Status::LOCAL_SUCCESS, R"({"success":"picked"})", R"({"local_uri":null})"}));
}

TEST_F(ProfilePicture, PickerAnswersBecomeStagesAndANoUploadFlowEndsWithThePicture) {
    struct Case {
        Simulated::PickerAnswer Answer;
        Stage Expected;
    };
    // Picker code 2 becomes CANCEL, 3 ERROR and 1 LOCAL_SUCCESS. A missing cancel text turns into
    // an empty one, and the code 3 text is passed on as it is, without an "err" wrapper. The last
    // case asks for an upload but has no bytes, so it stops after the local stage.
    const std::vector<Case> cases{
        {{.Code = 2, .Message = "user cancelled"}, {Status::CANCEL, R"({"cancel":"user cancelled"})", ""}},
        {{.Code = 2, .Message = std::nullopt}, {Status::CANCEL, R"({"cancel":""})", ""}},
        {{.Code = 3, .Message = R"({"reason":"crop"})"}, {Status::ERROR, R"({"reason":"crop"})", ""}},
        {{.Code = 1, .Message = "picked", .Picture = std::nullopt, .WithBytes = false},
         {Status::LOCAL_SUCCESS, R"({"success":"picked"})", R"({"local_uri":""})"}},
    };
    for (const Case& test : cases) {
        Stages.clear();
        Simulated::SetPickerAnswer(test.Answer);
        Select(Settings());
        ASSERT_TRUE(StepUntilStages(1));
        // Gives an unwanted upload stage time to arrive before the exact match.
        Step(3);
        EXPECT_THAT(Stages, ElementsAre(test.Expected));
    }
    Stages.clear();
    // Replaces the last case's answer, which had no bytes, so that the NoUpload setting is what
    // ends this flow.
    Simulated::SetPickerAnswer({});
    Select(Settings(Files::FileUploadType::NoUpload));
    ASSERT_TRUE(StepUntilStages(1));
    Step(3);
    EXPECT_THAT(Stages,
                ElementsAre(Stage{Status::LOCAL_SUCCESS, R"({"success":"pick success"})", R"({"local_uri":""})"}));
    EXPECT_THAT(Service().Uploads(), IsEmpty()) << "No upload was asked for, and none came without bytes.";
}

TEST_F(ProfilePicture, UploadRepliesBecomeStages) {
    Service().RefuseAvatars("porn,violence");
    Select(Settings());
    ASSERT_TRUE(StepUntilStages(2));
    EXPECT_EQ(Stages[1], (Stage{Status::AUDIT_FAILED, R"({"err":"porn,violence"})", ""}));

    const std::string route = "/gateway2/character/avatar";
    // Error code 10006 counts as a failed audit, while another such as 7 is a plain error; both
    // put the whole reply body, escaped, into "err". A "code" sent as text, even "200", is a parse
    // error rather than a success. An empty expected message means that only the start of the text
    // is checked.
    const std::vector<std::pair<std::string, Stage>> replies{
        {R"({"code":500,"message":"disk full"})", {Status::ERROR, R"({"err":"disk full"})", ""}},
        {R"({"error_code":10006,"data":"flagged"})",
         {Status::AUDIT_FAILED, R"({"err":"{\"error_code\":10006,\"data\":\"flagged\"}"})", ""}},
        {R"({"error_code":7})", {Status::ERROR, R"({"err":"{\"error_code\":7}"})", ""}},
        {R"({"code":"200"})", {Status::ERROR, "", ""}},
    };
    for (const auto& [body, expected] : replies) {
        // Answers the avatar route with this body from here on, so it has to come before the flow
        // starts.
        Server().Serve(route, DevServer::Response::Json(body));
        Stages.clear();
        Select(Settings());
        ASSERT_TRUE(StepUntilStages(2)) << body;
        EXPECT_EQ(Stages[1].Code, expected.Code) << body;
        if (expected.Message.empty()) {
            EXPECT_THAT(Stages[1].Message, StartsWith(R"({"err":"parse error )")) << body;
        } else {
            EXPECT_EQ(Stages[1].Message, expected.Message) << body;
        }
    }
}

TEST_F(ProfilePicture, TheIosPickerUploadsOnlyWhenTheSettingsAskForIt) {
    const std::string picture = Base::Path::Combine(Engine::Application::TemporaryCachePath(), "picked.png");
    // The iOS answer names a path instead of carrying bytes, so a real file has to exist there for
    // the upload to read.
    Base::File::WriteAtomic(picture, Simulated::MakePicture(16, 0x808080FF));
    const std::string answer = Base::Json::Write(Base::ValueMap{{"image_uri", picture}});

    // The flow's settings are kept even though the Android picker is then asked too.
    Simulated::SetPickerAnswer({.Code = 2, .Message = "closed"});
    Select(Settings(Files::FileUploadType::NoUpload));
    // This one stage is the Android picker's cancel. It is awaited and cleared so that what
    // follows comes from the iOS answer alone.
    ASSERT_TRUE(StepUntilStages(1));
    Stages.clear();
    Files::IOS_Native_Callback(1, answer, std::nullopt);
    ASSERT_TRUE(StepUntilStages(1));
    Step(3);
    // The picker's answer is itself JSON and is nested as text under "success", so the expected
    // stage is built with the writer to get the same escaping.
    EXPECT_THAT(Stages, ElementsAre(Stage{Status::LOCAL_SUCCESS, Base::Json::Write(Base::ValueMap{{"success", answer}}),
                                          Base::Json::Write(Base::ValueMap{{"local_uri", picture}})}));
    EXPECT_THAT(Service().Uploads(), IsEmpty());

    Select(Settings());
    // The list still holds the iOS stage from above, so two means that one plus this flow's
    // cancel.
    ASSERT_TRUE(StepUntilStages(2));
    Stages.clear();
    Files::IOS_Native_Callback(1, answer, std::nullopt);
    ASSERT_TRUE(StepUntilStages(2));
    EXPECT_EQ(Stages[1].Code, Status::UPLOAD_SUCCESS);
    ASSERT_THAT(Service().Uploads(), SizeIs(1));
    // The size matches the file on disk, as this path sends the picture without cropping it to the
    // settings' width.
    EXPECT_EQ(Service().Uploads()[0].File.Content.size(), Base::File::ReadBytes(picture).size());

    Stages.clear();
    // Code 7 is the too-large answer, and its text is stored under "error", not "err" as in the
    // other failures.
    Files::IOS_Native_Callback(7, "too big", std::nullopt);
    ASSERT_TRUE(StepUntilStages(1));
    EXPECT_EQ(Stages[0], (Stage{Status::IMAGE_TOO_LARGE, R"({"error":"too big"})", ""}));
}

// A gallery callback's answer. Held in an optional, it tells a save that has not answered yet from
// one that failed.
struct Saved {
    bool Success = false;
    std::string Message;
};

TEST_F(ProfilePicture, GallerySavesEachHearTheirOwnAnswerAndStayInTheirFolder) {
    // Sized before the saves start, because the callbacks write by index and may come in any
    // order. The index is copied into the inner lambda, as keep's parameter is gone once keep
    // returns.
    std::vector<std::optional<Saved>> answers(3);
    const auto keep = [&](size_t index) {
        return [&answers, index](bool success, const std::string& message) { answers[index] = {success, message}; };
    };
    Files::SaveImageToGallery(Simulated::MakePicture(8, 0xFF0000FF), std::string("first.png"), keep(0));
    Files::SaveImageToGallery(Simulated::MakePicture(8, 0x00FF00FF), std::nullopt, keep(1));
    Files::SaveImageToGallery(Base::Bytes{1, 2, 3}, std::string("broken.png"), keep(2));
    ASSERT_TRUE(StepUntil([&] { return answers[0] && answers[1] && answers[2]; }, 60));
    EXPECT_TRUE(answers[0]->Success);
    EXPECT_TRUE(answers[1]->Success) << "Overlapping saves do not share one callback.";
    EXPECT_FALSE(answers[2]->Success);
    // The broken picture adds nothing here. The save without a name gets a generated one:
    // "Image_", eight digits, "_", six digits and ".png".
    const std::vector<Simulated::GalleryPicture> gallery = Simulated::GalleryPictures();
    // The saves overlap, so either may reach the gallery first.
    using Picture = Simulated::GalleryPicture;
    EXPECT_THAT(gallery, UnorderedElementsAre(Field(&Picture::Name, "first.png"),
                                              Field(&Picture::Name, MatchesRegex("Image_[0-9]{8}_[0-9]{6}\\.png"))));

    const std::string outside = Base::Path::Combine(Engine::Application::TemporaryCachePath(), "../x");
    // Covers both kinds of separator, the parent and current folder names, and an empty name. The
    // callback refers to a local of this loop, so the answer has to come before the call returns.
    for (const char* name : {"../x", "a/b.png", "a\\b.png", "..", ".", ""}) {
        std::optional<Saved> refused;
        Files::SaveImageToGallery(Simulated::MakePicture(4, 0xFFFFFFFF), std::string(name),
                                  [&](bool success, const std::string& message) { refused = {success, message}; });
        ASSERT_TRUE(refused) << name << " is refused at once.";
        EXPECT_FALSE(refused->Success) << name;
    }
    EXPECT_FALSE(Base::File::Exists(outside));

    // These refusals also come within the call, so the messages below are in call order. The fifth
    // call has no callback: it must simply return, and it adds no message.
    std::vector<Saved> refusals;
    const auto note = [&](bool success, const std::string& message) { refusals.push_back({success, message}); };
    Files::SaveImageToGallery(Base::Bytes(), std::string("empty.png"), note);
    Files::SaveImagePathToGallery(std::string("  "), std::nullopt, note);
    Files::SaveImagePathToGallery(std::string("/no/such/picture.png"), std::nullopt, note);
    Files::SaveTextureToGallery(Engine::Ref<Engine::Texture>(), std::nullopt, note);
    Files::SaveImageToGallery(std::nullopt, std::nullopt, nullptr);
    std::vector<std::string> messages;
    for (const Saved& refusal : refusals) {
        EXPECT_FALSE(refusal.Success);
        messages.push_back(refusal.Message);
    }
    EXPECT_THAT(messages, ElementsAre("SaveImageToGallery return, imageData is null or length is 0.",
                                      "SaveImageToGallery return, imagePath is null or white space.",
                                      "SaveImageToGallery return, image file does not exist at path: "
                                      "/no/such/picture.png",
                                      "SaveImageToGallery return, texture is null."));
    EXPECT_THAT(Simulated::GalleryPictures(), SizeIs(2)) << "Refusals never reach the device.";
}

TEST_F(ProfilePicture, TheAlbumOpensForTheGameReceiverAndRetiredUploadsAnswerFailure) {
    // One call is static and the other goes through the shared manager. They must pass on the
    // receiver's names and differ in the compression flag.
    Files::InvokeAndroidAlbum("Avatar", "OnPicked");
    Files::SharedManager().OriginAndroidAlbumWithoutCompress("Chat", "OnImage");
    const std::vector<Simulated::AlbumRequest> albums = Simulated::AlbumRequests();
    ASSERT_THAT(albums, SizeIs(2));
    EXPECT_EQ(albums[0].ObjectName, "Avatar");
    EXPECT_EQ(albums[0].MethodName, "OnPicked");
    EXPECT_TRUE(albums[0].Compressed);
    EXPECT_FALSE(albums[1].Compressed);

    // The retired calls answer at once as well. A missing message would become an empty text and
    // fail the match below, and the two calls without a callback must do nothing.
    std::vector<std::string> messages;
    Files::UploadImage(
        "aGk=", Files::FileCheckType::NoCheck, "", "image/png", "a.png",
        [&](bool success, const auto& message, const auto&) {
            EXPECT_FALSE(success);
            messages.push_back(message.value_or(""));
        },
        "");
    Files::UploadProfile(
        Base::Bytes{1},
        [&](bool success, const auto& message, const auto&) {
            EXPECT_FALSE(success);
            messages.push_back(message.value_or(""));
        },
        {}, "image/png", Files::FileCheckType::NoCheck, std::nullopt, "");
    Files::UploadImage(std::nullopt, Files::FileCheckType::NoCheck, "", "", "", nullptr, "");
    Files::UploadProfile(std::nullopt, nullptr, {}, "", Files::FileCheckType::NoCheck, std::nullopt, "");
    EXPECT_THAT(messages, ElementsAre(HasSubstr("UploadImage is obsolete"), HasSubstr("UploadProfile is obsolete")));
    EXPECT_THAT(Service().Uploads(), IsEmpty());
}

} // namespace
} // namespace NYX
