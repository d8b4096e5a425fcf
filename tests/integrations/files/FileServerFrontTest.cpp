/*
 * Checks the upload and download calls of FileServer against a development server that runs beside
 * the test. The fixture starts the SDK, logs in and initialises the front before a test body
 * begins. Results come back through callbacks, so a test makes a call, steps until a captured
 * local has been written, and then compares it.
 */
#include "integrations/files/FileServer.h"

#include "devserver/services/files/FileService.h"
#include "sdk/core/names/Names.h"
#include "support/sdk/SdkServicesTest.h"

#include <gtest/gtest.h>

namespace KVN {
namespace {

class FileServerFront : public Testing::SdkServicesTest {
protected:
    FileServerFront() {
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        FileServer::Init("beta", FileServer::Provider::Aliyun);
    }

    // Built before the constructor's body runs, so the service has its server and gateway before
    // the SDK starts.
    DevServer::FileService m_Service{Server(), Gateway()};
};

TEST_F(FileServerFront, UploadsAnswerTheRetiredFormsFailure) {
    EXPECT_EQ(FileServer::Env(), "beta");
    int failures = 0;
    std::string message;
    FileServer::UploadData(
        Base::Bytes{1, 2}, [](const std::string&) { ADD_FAILURE() << "No upload succeeds."; },
        [&](const std::string& text) {
            ++failures;
            message = text;
        },
        {}, "image/png", "a.png", "dir");
    ASSERT_TRUE(StepUntil([&] { return failures > 0; }, 10));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(message, "UploadFile is obsolete,replace by call static method UploadChatImage or UploadUserAvatar");
    // The failure is answered without the service having recorded an upload.
    EXPECT_TRUE(m_Service.Uploads().empty());
    FileServer::UploadData({}, nullptr, nullptr, nullptr, "", "", ""); // missing callbacks are skipped
}

TEST_F(FileServerFront, DownloadsGoThroughTheFastCdnAndReportFailures) {
    const Base::Bytes picture = DevServer::FileService::SamplePng(8, 8, 0xFF8000FF);
    const std::string character = Hub().CharacterInfo().CharacterId;
    m_Service.SetAvatar(character, picture);
    // An address of another host: the front moves it onto the fast CDN, which is this server.
    const std::string url = "http://images.invalid/q9/" + character + "/permanent/avatar";
    std::optional<Base::Bytes> data;
    // Starts non-empty, so that an empty text from the callback differs from one never written.
    std::string second = "unset";
    FileServer::DownloadData(
        url,
        [&](const Base::Bytes& bytes, const std::string& text, const std::string&) {
            data = bytes;
            second = text;
        },
        [](const std::string& error) { ADD_FAILURE() << error; }, {});
    // Must stop the test on a timeout, because the next line dereferences the optional.
    ASSERT_TRUE(StepUntil([&] { return data.has_value(); }, 60));
    EXPECT_EQ(*data, picture);
    EXPECT_EQ(second, "");

    std::optional<std::string> failure;
    // Nobody has an avatar stored here, so the 404 has to reach the failure callback.
    FileServer::DownloadData(
        NYX::Names::SharedInstance().TheFastCdnUrl + "/q9/nobody/permanent/avatar", false,
        [](const Base::Bytes&, const std::string&, const std::string&) { ADD_FAILURE() << "A 404 is no file."; },
        [&](const std::string& error) { failure = error; }, {});
    ASSERT_TRUE(StepUntil([&] { return failure.has_value(); }, 60));
}

} // namespace
} // namespace KVN
