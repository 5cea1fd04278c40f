// coiltrek-gameserver [--host H] [--port N] [--data DIR] [--content DIR] [--test-control]
// Runs the local game server until SIGINT or SIGTERM. With --port 0 it picks a free port; in
// every case it prints "listening on <port>" once it accepts connections. The signing key is
// the setting "signing_key" (COILTREK_SIGNING_KEY), as for the game. --test-control opens the
// test control endpoint (see GameServer.h); tests that drive misbehaviour pass it.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "services/net/ServerSettings.h"
#include "tools/gameserver/GameServer.h"

namespace {

int usage() {
    std::cerr << "usage: coiltrek-gameserver [--host H] [--port N] [--data DIR] [--content DIR] [--test-control]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gameserver::Options options;
    options.port = 47800;
    options.dataDir = platform::Directories::data() / "gameserver";
    options.signingKey = services::signingKey();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--test-control") {
            options.testControl = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        std::string value = argv[++i];
        if (arg == "--host") {
            options.host = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (*end != '\0' || port < 0 || port > 65535) return usage();
            options.port = static_cast<int>(port);
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--content") {
            options.contentDir = value;
        } else {
            return usage();
        }
    }

    // Each connection takes a descriptor: as many as the system lets this process have.
    platform::raiseFileLimit();

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    gameserver::GameServer server(options);
    int port = server.start();
    if (port == 0) return 1;
    std::cout << "listening on " << port << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
