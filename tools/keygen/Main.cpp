#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "net/tcp/RsaExtention.h"

#include <fmt/format.h>

#include <sys/stat.h>

namespace {

// The size that game servers expect in the key exchange.
constexpr int KeyBits = 1024;

void MakePair(const std::string& name) {
    using namespace Net::Common::RsaExtention;
    const std::string privatePath = name + ".private.xml";
    if (!Base::File::Exists(privatePath)) {
        Base::Directory::CreateParent(privatePath);
        // Only the owner may ever read the private key, so it is created that way rather than narrowed later.
        const Base::ScopeExit restore([previous = umask(S_IRWXG | S_IRWXO)] { umask(previous); });
        Base::File::WriteAtomic(privatePath, toXmlString(Base::RsaKey::Generate(KeyBits), true));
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
