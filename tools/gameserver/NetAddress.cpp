/*
 * Turns a socket address into its numeric host text, and opens a listening TCP socket for a host
 * and port. listenOn resolves the pair, tries each resolved address in turn until one binds and
 * listens, and reports the port it actually got, which differs from the one asked for when 0 is
 * passed.
 */
#include "tools/gameserver/NetAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace gameserver {

std::string numericAddress(const sockaddr* address) {
    // Starts empty, so an address of any other family comes back as ""; the buffer fits both IPv4
    // and IPv6 text.
    char text[INET6_ADDRSTRLEN] = "";
    if (!address) return "";
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

int listenOn(const std::string& host, int port, platform::FileDescriptor& listening) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the port is always passed as digits, so no service name lookup is
    // made.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return 0;
    int bound = 0;
    for (addrinfo* a = found; a && !bound; a = a->ai_next) {
        platform::FileDescriptor fd(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd) continue;
        int yes = 1;
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::bind(fd.get(), a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd.get(), SOMAXCONN) == 0 &&
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            // Read back from getsockname rather than taken from `port`, so asking for port 0
            // returns the port chosen; a non-zero result ends the loop, and `listening` is only
            // assigned here.
            bound = ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
            listening = std::move(fd);
        }
    }
    ::freeaddrinfo(found);
    return bound;
}

}  // namespace gameserver
