// The user behind the other end of a loopback connection, read from the
// system's socket tables: both ends of a connection this process made, and
// a listener of another user (uid 65534) when the tests run as root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/platform.h"

namespace {

// A listening socket on a free loopback port: the socket, its port.
int listenOnLoopback(int* port)
{
    int socket = osSocketOpen(0, osLoopbackAddress());
    if (socket < 0 || osSocketListen(socket, 5) != 0)
        return -1;
    *port = osSocketLocalPort(socket);
    return socket;
}

TEST(SocketOwner, BothEndsOfAConnectionOfThisUser)
{
    int port = 0;
    int listening = listenOnLoopback(&port);
    ASSERT_GE(listening, 0);
    int client = osSocketOpen(-1);
    ASSERT_EQ(osSocketConnect(client, osLoopbackAddress(), port), 0);
    int server = osSocketAccept(listening);
    ASSERT_GE(server, 0);
    for (int socket : {client, server}) {
        uint32_t uid = 12345;
        EXPECT_EQ(osSocketPeerOwner(socket, &uid), 1);
        EXPECT_EQ(uid, geteuid());
        EXPECT_TRUE(osIsSessionUser(uid));
        EXPECT_TRUE(osSocketPeerIsLoopback(socket));
    }
    osSocketClose(client);
    osSocketClose(server);
    osSocketClose(listening);
    EXPECT_FALSE(osIsSessionUser(geteuid() == 65534 ? 65533 : 65534));
}

TEST(SocketOwner, AListenerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "one user only: no listener of another user";
    int ready[2], looked[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(looked), 0);
    pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        int port = 0;
        int listening = listenOnLoopback(&port);
        if (write(ready[1], &port, sizeof port) != sizeof port)
            _exit(1);
        // Held until the parent has looked.
        char done;
        if (read(looked[0], &done, 1) < 0 || listening < 0)
            _exit(1);
        _exit(0);
    }
    int port = 0;
    ASSERT_EQ(read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ASSERT_GT(port, 0);
    int client = osSocketOpen(-1);
    ASSERT_EQ(osSocketConnect(client, osLoopbackAddress(), port), 0);
    uint32_t uid = 0;
    EXPECT_EQ(osSocketPeerOwner(client, &uid), 1);
    EXPECT_EQ(uid, 65534u);
    EXPECT_FALSE(osIsSessionUser(uid));
    osSocketClose(client);
    char done = 1;
    ASSERT_EQ(write(looked[1], &done, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], looked[0], looked[1]})
        close(fd);
}

}  // namespace
