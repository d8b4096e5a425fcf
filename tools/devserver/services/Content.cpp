#include "devserver/services/Content.h"

#include "base/Exception.h"
#include "base/io/Path.h"

namespace DevServer {

void ServeContent(Server& server, const std::string& prefix, std::filesystem::path root) {
    server.Route(prefix + "*", [skip = prefix.size(), root = std::move(root)](const Request& request) {
        try {
            const std::filesystem::path file = Base::Path::SafeJoin(root.native(), request.Path.substr(skip));
            return is_regular_file(file) ? Response{.File = file} : Response::Text("Not found", 404);
        } catch (const Base::Exception& error) {
            return Response::Text(error.Message(), 403);
        }
    });
}

} // namespace DevServer
