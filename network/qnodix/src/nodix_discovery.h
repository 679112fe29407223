#pragma once

// The discovery object: opens the nodix library with a callback, turns the
// library's reports on its worker thread into events of the GUI thread, and
// runs discovery once or every second.

#include <QEvent>
#include <QObject>
#include <QTimer>

// Custom events carry the library's reason on top of this base.
constexpr int NodixEventBase = 4608;
constexpr int kNodixEventLast = NodixEventBase + 16;

class NodixEvent : public QEvent {
public:
    NodixEvent(int reason, int index) : QEvent(static_cast<QEvent::Type>(NodixEventBase + reason)), index_(index) { }
    int index() const { return index_; }

private:
    int index_;
};

class nodix : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool continous READ continous)

public:
    explicit nodix(QObject* parent = nullptr);
    ~nodix() override;

    // Opens the library for maxClients devices; the library's result.
    int init(int maxClients);
    bool continous() const { return timer_.isActive(); }

signals:
    void discovered_indian(int index);
    void ack_indian(int index, bool accepted);
    void discover_progress(int progress);

public slots:
    void discover_start(bool continuous);
    void discover_stop();
    void timeout();

protected:
    void customEvent(QEvent* event) override;

private:
    static int nodixCallback(int reason, int index, int reserved);

    QTimer timer_;
    int progress_ = 0;
    bool opened_ = false;
};
