#pragma once
// A peer's view of a TCP connection, for tests that play peers with bare
// sockets.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace vesk::test {

// The other side has closed or reset the connection, told by the system's
// state of it: what the other side sent may still be unread, so a read would
// not tell.
inline bool ClosedByOtherSide(int fd)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || info.tcpi_state != TCP_ESTABLISHED;
}

} // namespace vesk::test
