#include "shared_net.h"

#include "vylan/vylan.h"
#include "win/folders.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vylansim {
namespace {

void initialise(NetState& state)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&state.mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    state.linBaud = VYLAN_NO_BAUDRATE;
}

// The file is sized and its lock set up by whichever process comes first;
// the file lock keeps a second one from mapping it half made.
NetState* mapState(int32_t net)
{
    const auto path = win::runtimeFolder() / ("vylansim-net" + std::to_string(net));
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return nullptr;
    flock(fd, LOCK_EX);
    // A file of another size (left by another build) is made anew.
    struct stat info { };
    const bool fresh = fstat(fd, &info) != 0 || info.st_size != off_t(sizeof(NetState));
    void* mapped = MAP_FAILED;
    if (!fresh || (ftruncate(fd, 0) == 0 && ftruncate(fd, sizeof(NetState)) == 0))
        mapped = mmap(nullptr, sizeof(NetState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped != MAP_FAILED && fresh)
        initialise(*static_cast<NetState*>(mapped));
    flock(fd, LOCK_UN);
    close(fd);
    return mapped == MAP_FAILED ? nullptr : static_cast<NetState*>(mapped);
}

}  // namespace

std::shared_ptr<SharedNet> SharedNet::forNet(int32_t net)
{
    static std::mutex mutex;
    static std::map<int32_t, std::weak_ptr<SharedNet>> mapped;
    std::lock_guard lock(mutex);
    if (auto existing = mapped[net].lock())
        return existing;
    NetState* state = mapState(net);
    if (!state)
        return nullptr;
    std::shared_ptr<SharedNet> shared(new SharedNet(state));
    mapped[net] = shared;
    return shared;
}

SharedNet::~SharedNet()
{
    munmap(state_, sizeof(NetState));
}

// A process that died holding the lock leaves the state as it was; its
// units are freed when another process finds their owner gone.
void SharedNet::lock()
{
    if (pthread_mutex_lock(&state_->mutex) == EOWNERDEAD)
        pthread_mutex_consistent(&state_->mutex);
}

void SharedNet::unlock()
{
    pthread_mutex_unlock(&state_->mutex);
}

}  // namespace vylansim
