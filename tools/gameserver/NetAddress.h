#pragma once
// Socket addresses: as text, and a listening socket bound to one.
#include <sys/socket.h>

#include <string>

#include "platform/foundation/FileDescriptor.h"

namespace gameserver {

// The text of an address's numeric host ("127.0.0.1", "::1"); "" for another family.
std::string numericAddress(const sockaddr* address);

// Binds host:port (0: a free port) and listens, holding the socket in `listening`; the bound
// port, or 0. No SO_REUSEPORT: a second server on a busy port fails rather than share it.
int listenOn(const std::string& host, int port, platform::FileDescriptor& listening);

}  // namespace gameserver
