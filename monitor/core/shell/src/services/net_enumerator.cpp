#include "net_enumerator.h"

#include <QComboBox>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

// Lives on the GUI thread and hands the worker's calls to the Net box; the
// box itself is only ever touched there.
class NetListRelay final : public QObject {
public:
    QPointer<QComboBox> box;
};

// A relay dropped by a worker that outlived the window goes with the
// GUI thread's next events.
struct DeleteOnItsThread {
    void operator()(QObject* object) const
    {
        if (QThread::currentThread() == object->thread())
            delete object;
        else
            object->deleteLater();
    }
};

}  // namespace

// What the worker and the GUI thread share; the worker keeps it alive
// even when it outlives the window.
struct NetEnumerator::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    std::string fieldText;
    net::NetScanRequests requests;
    std::unique_ptr<NetListRelay, DeleteOnItsThread> relay{new NetListRelay};

    // Runs on the GUI thread later, unless the box is gone by then.
    template <typename Call>
    void post(Call call)
    {
        NetListRelay* target = relay.get();
        QMetaObject::invokeMethod(
            target,
            [target, call] {
                if (target->box)
                    call(*target->box);
            },
            Qt::QueuedConnection);
    }
};

NetEnumerator::NetEnumerator(std::shared_ptr<MonitorNet> net)
    : net_(std::move(net)), shared_(std::make_shared<Shared>())
{ }

NetEnumerator::~NetEnumerator()
{
    WaitForEnd(std::chrono::seconds(20));
}

void NetEnumerator::StartNetEnum(QComboBox* netBox)
{
    std::shared_ptr<Shared> shared = shared_;
    {
        std::lock_guard lock(shared->mutex);
        shared->relay->box = netBox;
        shared->fieldText = netBox->currentText().toStdString();
        ++shared->requests.requested;
        shared->requests.stop = false;
        if (shared->running)
            return;  // the running scan starts over
        shared->running = true;
    }
    if (worker_.joinable())
        worker_.join();
    const NetEntryPoints vylan = net_->entryPoints();
    const bool linMode = net_->linMode();
    const net::NetNameTable names = net_->netNames;
    worker_ = std::thread([shared, vylan, linMode, names] {
        net::NetScanSink sink;
        sink.reset = [&] {
            shared->post([](QComboBox& box) {
                const QString text = box.currentText();
                box.clear();
                box.setEditText(text);
            });
        };
        sink.add = [&](const std::string& entry, bool select) {
            shared->post([text = QString::fromStdString(entry), select](QComboBox& box) {
                box.addItem(text);
                if (select)
                    box.setCurrentIndex(box.count() - 1);
            });
        };
        const auto fieldText = [&] {
            std::lock_guard lock(shared->mutex);
            return shared->fieldText;
        };
        for (;;) {
            net::RunNetScans(vylan, linMode, names, fieldText, shared->requests, sink);
            std::lock_guard lock(shared->mutex);
            // A request that came in after the last check is served too.
            if (shared->requests.stop || shared->requests.requested == shared->requests.handled) {
                shared->running = false;
                shared->ended.notify_all();
                return;
            }
        }
    });
}

bool NetEnumerator::WaitForEnd(std::chrono::milliseconds limit)
{
    std::unique_lock lock(shared_->mutex);
    shared_->requests.stop = true;
    const bool ended = shared_->ended.wait_for(lock, limit, [&] { return !shared_->running; });
    if (!ended)
        shared_->relay->box = nullptr;  // nothing more reaches the window
    lock.unlock();
    if (ended && worker_.joinable())
        worker_.join();
    else if (worker_.joinable())
        worker_.detach();
    return ended;
}
