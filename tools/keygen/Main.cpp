#include "base/io/File.h"
#include "net/tcp/RsaExtention.h"

#include <fmt/format.h>

#include <filesystem>

namespace {

// The size that game servers expect in the key exchange.
constexpr int KeyBits = 1024;

void MakePair(const std::string& name) {
    using namespace Net::Common::RsaExtention;
    const std::string privatePath = name + ".private.xml";
    if (!Base::File::Exists(privatePath)) {
        Base::Directory::CreateParent(privatePath);
        Base::File::WriteAtomic(privatePath, toXmlString(Base::RsaKey::Generate(KeyBits), true));
        using std::filesystem::perms;
        std::filesystem::permissions(privatePath, perms::owner_read | perms::owner_write);
    }
    Base::File::WriteAtomic(name + ".public.xml", toXmlString(fromXmlString(Base::File::ReadText(privatePath)), false));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        fmt::print(stderr, "Usage: kvn-keygen NAME...\n"
                           "Writes NAME.private.xml, unless it exists, and NAME.public.xml to match.\n");
        return 2;
    }
    try {
        for (int i = 1; i < argc; ++i) {
            MakePair(argv[i]);
        }
    } catch (const std::exception& error) {
        fmt::print(stderr, "kvn-keygen: {}\n", error.what());
        return 1;
    }
}
