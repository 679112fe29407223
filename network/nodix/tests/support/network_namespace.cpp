/*
 * Isolates the calling thread in a new network namespace and, on request, links two virtual
 * interfaces there by running the ip program. If the kernel denies the namespace for lack of
 * privilege, a user namespace is entered first and the step is tried again. The interface pair
 * lands in whichever namespace is current, so the namespace has to be entered before the pair is
 * added.
 */
#include "network_namespace.h"

#include "testsupport/child_process.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace nodixtest {

const char* const kFirstPairAddress = "192.0.2.1";
const char* const kSecondPairAddress = "192.0.2.2";

namespace {

bool writeFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    // Flushing makes the write happen now, so that a refusal by the kernel shows in the stream
    // state returned.
    out.flush();
    return static_cast<bool>(out);
}

// Without the right to make a network namespace, a user namespace in which
// this process is root gives it; that needs a single-threaded process.
std::string enterUserNamespace()
{
    // Read before unshare(): inside the new user namespace the ids are unmapped until the maps
    // below are written.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0)
        return std::string("no user namespace: ") + std::strerror(errno);
    // An unprivileged process may write gid_map only after setgroups is denied.
    writeFile("/proc/self/setgroups", "deny");
    // For uid 1000 the line is "0 1000 1": root inside stands for user 1000 outside, for one id
    // only.
    if (!writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return "cannot map this user into the user namespace";
    return {};
}

std::string bringLoopbackUp()
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    int result = ioctl(s, SIOCGIFFLAGS, &request);
    if (result == 0) {
        // The flags were read first so that setting IFF_UP keeps the others.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        result = ioctl(s, SIOCSIFFLAGS, &request);
    }
    // Saved because close() may change errno.
    const int error = errno;
    ::close(s);
    return result == 0 ? std::string() : std::string("cannot bring the loopback up: ") + std::strerror(error);
}

std::string ipProgram()
{
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        if (access(path, X_OK) == 0)
            return path;
    }
    return {};
}

}  // namespace

std::string enterFreshNetworkNamespace()
{
    if (unshare(CLONE_NEWNET) != 0) {
        // A user namespace helps only against missing privilege, so other errors end the attempt.
        if (errno != EPERM)
            return std::string("no network namespace: ") + std::strerror(errno);
        if (std::string reason = enterUserNamespace(); !reason.empty())
            return reason;
        if (unshare(CLONE_NEWNET) != 0)
            return std::string("no network namespace: ") + std::strerror(errno);
    }
    return bringLoopbackUp();
}

std::string addVirtualEthernetPair()
{
    const std::string ip = ipProgram();
    if (ip.empty())
        return "the ip program (iproute2) is not installed";
    // Adding nxa creates nxb as well, so this step must come before those that name either
    // interface.
    const std::vector<std::vector<std::string>> steps = {
        {"link", "add", "nxa", "type", "veth", "peer", "name", "nxb"},
        {"address", "add", std::string(kFirstPairAddress) + "/24", "dev", "nxa"},
        {"address", "add", std::string(kSecondPairAddress) + "/24", "dev", "nxb"},
        {"link", "set", "nxa", "up"},
        {"link", "set", "nxb", "up"},
    };
    for (const auto& step : steps) {
        const auto run = orvek::test::runProgram(ip, step);
        if (run.exitCode != 0)
            return "ip " + step[0] + " " + step[1] + " failed: " + run.err;
    }
    return {};
}

}  // namespace nodixtest
