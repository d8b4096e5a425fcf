#include "base/io/File.h"
#include "devserver/Server.h"
#include "devserver/game/GameServer.h"
#include "devserver/services/Analytics.h"
#include "devserver/services/Gateway.h"
#include "devserver/services/SdkServices.h"
#include "support/draw/DrawTest.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

using ::testing::HasSubstr;
using ::testing::Not;
using Testing::ScratchDir;

namespace {

namespace fs = std::filesystem;

/// The sample's services and CDN, as kvn-devserver runs them, serving a copy of the packed sample.
class Services {
public:
    Services() {
        fs::copy(Testing::BuildDir() / "app" / "cdn", Cdn(), fs::copy_options::recursive);
        m_Gateway.SetEntrance("gate_addr", fmt::format("127.0.0.1:{}", m_Game.Port()));
        m_Gateway.AnnounceContent(Cdn());
    }

    [[nodiscard]] static std::string Cdn() { return ScratchDir() / "cdn"; }
    [[nodiscard]] std::string Url() const { return m_Server.Url(); }

private:
    DevServer::Server m_Server{{.Content = Cdn()}};
    DevServer::SdkServices m_Sdk{m_Server, "kvn-dev-collector"};
    DevServer::GameServer m_Game;
    DevServer::Analytics m_Analytics{m_Server};
    DevServer::Gateway m_Gateway{m_Server};
};

class DownloadedCode : public Testing::EngineTest {
protected:
    /// Launches the real program once, headless, against the services; keeps the player's data between launches.
    int Launch(const std::string& screenshot) {
        const std::string command =
            fmt::format("cd '{}' && env -u DISPLAY -u WAYLAND_DISPLAY '{}/bin/kvn-client' --data-dir player --headless "
                        "--exit-when-ready --screenshot {} --server {} >output 2>&1",
                        ScratchDir().string(), Testing::BuildDir().string(), screenshot, m_Services.Url());
        const int status = std::system(command.c_str());
        m_Output = Base::File::ReadText(ScratchDir() / "output");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    /// The copies of the game module that were taken out of its bundle, which is what the loader reads.
    [[nodiscard]] static std::vector<fs::path> ExtractedModules() {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(ScratchDir() / "player")) {
            if (entry.is_regular_file() && entry.path().parent_path().filename() == "Game.dll") {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    Services m_Services;
    std::string m_Output;
};

TEST_F(DownloadedCode, ATamperedModuleNeverRunsTheBoxSaysSoAndTheNextLaunchRecovers) {
    ASSERT_EQ(Launch("first.png"), 0) << m_Output;
    const auto modules = ExtractedModules();
    ASSERT_FALSE(modules.empty());
    for (const fs::path& module : modules) {
        std::string bytes = Base::File::ReadText(module);
        bytes[bytes.size() / 2] ^= 1;
        Base::File::WriteAtomic(module, bytes);
    }

    EXPECT_EQ(Launch("refused.png"), 1);
    EXPECT_THAT(m_Output, HasSubstr("the boot stopped. Load assembly failed"));
    EXPECT_THAT(m_Output, Not(HasSubstr("Invoke assembly = Game")));
    const auto box = Engine::Texture::Decode(Base::File::ReadBytes(ScratchDir() / "refused.png"));
    EXPECT_THAT(box->GetPixel(640, 360), Not(Testing::IsColor(0, 0, 0)));

    EXPECT_EQ(Launch("recovered.png"), 0) << m_Output;
    EXPECT_THAT(m_Output, HasSubstr("Invoke assembly = Game"));
}

} // namespace
