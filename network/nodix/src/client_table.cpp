/*
 * Keeps one packet per device in a vector whose position plus one is the client index. A linear
 * search by MAC decides whether a reply replaces an entry or is appended. The other methods take
 * the mutex through a scope guard, but open and close touch the vector without it, so no other
 * thread may use the table during those two.
 */
#include "client_table.h"

#include <algorithm>
#include <new>

namespace nodix {

class ClientTable::Lock {
public:
    explicit Lock(QormMutex& mutex) : mutex_(mutex) { qormMutexLock(&mutex_); }
    ~Lock() { qormMutexUnlock(&mutex_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    QormMutex& mutex_;
};

bool ClientTable::open(int maxClients)
{
    // A negative maximum becomes 0, and store then refuses each new device.
    maxClients_ = static_cast<size_t>(std::max(maxClients, 0));
    replies_.clear();
    opened_ = qormMutexInit(&mutex_) == 0;
    return opened_;
}

void ClientTable::close()
{
    replies_.clear();
    replies_.shrink_to_fit();
    if (opened_)
        qormMutexDestroy(&mutex_);
    opened_ = false;
}

void ClientTable::clear()
{
    Lock lock(mutex_);
    replies_.clear();
}

int ClientTable::store(std::span<const uint8_t> reply)
{
    const Mac mac = packetMac(reply);
    Lock lock(mutex_);
    try {
        for (size_t i = 0; i < replies_.size(); ++i) {
            if (packetMac(replies_[i]) == mac) {
                // A repeat from the first of two devices returns 1 again and the size stays 2.
                replies_[i].assign(reply.begin(), reply.end());
                return static_cast<int>(i + 1);
            }
        }
        if (replies_.size() >= maxClients_)
            return -1;
        replies_.emplace_back(reply.begin(), reply.end());
        return static_cast<int>(replies_.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ClientTable::count()
{
    Lock lock(mutex_);
    return static_cast<int>(replies_.size());
}

int ClientTable::indexOf(const Mac& mac)
{
    Lock lock(mutex_);
    for (size_t i = 0; i < replies_.size(); ++i) {
        if (packetMac(replies_[i]) == mac)
            return static_cast<int>(i + 1);
    }
    return 0;
}

int ClientTable::withReply(int clientIndex, const std::function<int(std::span<const uint8_t>)>& read)
{
    Lock lock(mutex_);
    if (clientIndex < 1 || static_cast<size_t>(clientIndex) > replies_.size())
        return NODIX_BAD_CLIENT;
    // The mutex stays held while read runs; read must not keep the span after it returns.
    return read(replies_[static_cast<size_t>(clientIndex) - 1]);
}

}  // namespace nodix
