/*
 * Packs a signed module into a zip, publishes that archive with its MD5 in a header, and answers
 * the update check with the version and the archive's address, which is served before the offer
 * that points at it.
 */
#include "devserver/services/SdkModule.h"

#include "base/codec/Json.h"
#include "base/codec/Zip.h"
#include "base/crypto/Digest.h"

namespace DevServer {

void OfferSdkModule(Server& server, const std::string& version, Base::Bytes container) {
    const std::string archive(Base::AsText(Base::WriteZip({{"module/NYX.HotUpdate.dll.bytes", std::move(container)}})));
    server.Serve(SdkModuleArchivePath, {.Headers = {{"x-amz-meta-md5", Base::Md5Hex(archive)}}, .Body = archive});

    const std::string url = server.Url(SdkModuleArchivePath);
    const Base::ValueMap offer{{"version", version}, {"downloadUrlEn", url}, {"downloadUrlCn", url}};
    server.Serve("/sdkhotupdate", Response::Json(Base::Json::Write(offer)));
}

} // namespace DevServer
