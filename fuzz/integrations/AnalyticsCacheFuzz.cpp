// The analytics record cache: a file an earlier run left for each record it could not send, named for the record's
// kind. Whatever bytes it holds, the next start sends the record once and deletes its file, or deletes a file that
// does not read; and a record sent is one that reads back as itself. The first byte picks the kind, the rest is the
// file.
#include "../Fuzz.h"
#include "base/TypeName.h"
#include "base/io/File.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/analytics/RecordUploader.h"
#include "integrations/analytics/Records.h"
#include "net/proto/CodedInputStream.h"
#include "net/proto/PType.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

using Fuzz::Require;
using KVN::RecordUploader;

constexpr std::array<std::string_view, 12> Kinds = {
    "UserClick",         "UserEvent",        "UserClientSetting",   "ClientApplicationLog",   "ClientNetworkInfo",
    "ClientHttpRequest", "ClientTCPConnect", "ClientTCPDisconnect", "ClientHeartbeatLatency", "InGameMail",
    "UserFte",           "ClientFps"};

/// Sends by keeping what it was given.
class Keeper final : public RecordUploader {
public:
    Keeper() : RecordUploader("Fuzz") {}

    std::vector<Base::Bytes> Sent;
    std::vector<std::string> SentKinds;

    [[nodiscard]] static Base::Bytes EncodeOf(const KVN::IMessage& message) { return Encode(message); }

protected:
    // The keeper outlives every request of a round: the round waits for its records to go.
    Sender MakeSender() override {
        return [this](const Upload& upload) { return Take(upload); };
    }

private:
    Base::Task<bool> Take(const Upload& upload) {
        Sent.push_back(Encode(*upload.Message));
        const KVN::IMessage& message = *upload.Message;
        SentKinds.push_back(Base::ShortTypeName(typeid(message)));
        co_return true;
    }
};

std::string Folder() {
    static const std::string s_Folder =
        (std::filesystem::temp_directory_path() / ("analytics-cache-fuzz-" + std::to_string(::getpid()))).string();
    return s_Folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool s_Ready =
        (Engine::Log::SetConsoleEnabled(false), KVN::Msg_Framework_bi_kinesis_pb_client::Initlize(), true);
    (void)s_Ready;
    if (size == 0) {
        return 0;
    }
    const std::string_view kind = Kinds[data[0] % Kinds.size()];
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    const std::string name = "FuzzRecord_7;key;parameter;" + std::string(kind) + ".bin";
    Base::File::WriteAtomic(Folder() + "/" + name, Base::ByteView(data + 1, size - 1));
    Keeper keeper;
    keeper.Start(Folder(), "analytics-cache-fuzz");
    for (int second = 0; second < 4 && !Base::Directory::Files(Folder()).empty(); ++second) {
        KVN::FrameUpdateRegistry::Update(1);
        Engine::FrameLoop::RunFrame();
    }
    Require(Base::Directory::Files(Folder()).empty());
    Require(keeper.Sent.size() <= 1);
    for (size_t i = 0; i < keeper.Sent.size(); ++i) {
        Require(keeper.SentKinds[i] == kind);
        const KVN::MessagePtr again = KVN::PType::InstantiateMsg(KVN::PType::MsgName2ID(kind));
        KVN::CodedInputStream reader(keeper.Sent[i]);
        again->Decode(reader);
        Require(Keeper::EncodeOf(*again) == keeper.Sent[i]);
    }
    return 0;
}
