/*
 * Parses the command line, leaves at once if that yields an exit code or a mere check, and
 * otherwise runs the client.
 */
#include "host/client/Client.h"
#include "host/client/Launch.h"

int main(int argc, char** argv) {
    const auto parsed = Host::ParseOptions(argc, argv);
    if (const int* exitCode = std::get_if<int>(&parsed)) {
        return *exitCode;
    }
    const auto& options = std::get<Host::Options>(parsed);
    if (options.CheckOnly) {
        return 0;
    }
    return Host::RunClient(options, [&] { Host::Launch(options); });
}
