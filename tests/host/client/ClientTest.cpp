#include "base/io/File.h"
#include "devserver/Server.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/SdkServices.h"
#include "support/draw/DrawTest.h"

#include <cstdlib>
#include <sys/wait.h>

using namespace Engine;
using ::testing::HasSubstr;
using Testing::IsColor;
using Testing::ScratchDir;

namespace {

class Client : public Testing::EngineTest {
protected:
    /// Runs the real program in the scratch folder, with no display, and answers its exit code.
    int Run(std::string_view options, std::string_view environment = "") {
        const std::string command = fmt::format(
            "cd '{}' && env -u DISPLAY -u WAYLAND_DISPLAY {} '{}/bin/kvn-client' --data-dir player {} >output 2>&1",
            ScratchDir().string(), environment, Testing::BuildDir().string(), options);
        const int status = std::system(command.c_str());
        m_Output = Base::File::ReadText(ScratchDir() / "output");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string m_Output;
};

TEST_F(Client, SaysWhyTheBootStoppedAndDrawsTheBox) {
    DevServer::Server server;
    const DevServer::SdkServices services(server, "kvn-dev-collector");
    DevServer::Gateway gateway(server);
    gateway.SetEntrance("min_compatible_version", "9.0.0");

    EXPECT_EQ(Run("--headless --exit-when-ready --screenshot out.png --url 'kvn://open?a=1' --server " + server.Url()),
              1);

    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Version 1.0.0 must be updated to 9.0.0"));
    EXPECT_THAT(m_Output, HasSubstr("kvn://open?a=1"));
    const auto picture = Texture::Decode(Base::File::ReadBytes(ScratchDir() / "out.png"));
    EXPECT_THAT(picture->GetPixel(640, 360), ::testing::Not(IsColor(0, 0, 0)));
}

TEST_F(Client, GoesHeadlessByItselfAndNeedsNoDriverWithoutAScreenshot) {
    constexpr std::string_view NoDriver = "__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null";
    EXPECT_EQ(Run("--frames 2", NoDriver), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Running headless: there is no display."));

    EXPECT_EQ(Run("--frames 2 --screenshot out.png", NoDriver), 1);
    EXPECT_THAT(m_Output, HasSubstr("EGL could not"));
}

TEST_F(Client, SaysWhatIsWrongAndFails) {
    const std::pair<const char*, const char*> cases[] = {
        {"--frames 0", "--frames"},
        {"--frames 1 --app-dir nowhere", "Boot"},
        {"--frames 1 --screenshot nowhere/out.png", "nowhere/out.png"},
    };
    for (const auto& [options, complaint] : cases) {
        EXPECT_GT(Run(options), 0) << options;
        EXPECT_THAT(m_Output, HasSubstr(complaint));
    }
}

} // namespace
