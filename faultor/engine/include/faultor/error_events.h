#pragma once

#include "vylan/vylan.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace faultor {

enum class TimeFormat { AbsoluteTicks = 0, RelativeTicks = 1, RelativeMicroseconds = 2 };

// What each line of the error-event list shows (the "Error Event View"
// check items); a time format outside the three shows no time.
struct EventViewOptions {
    bool index = true;
    bool name = true;
    bool timestamp = true;
    bool busStatus = true;
    bool overrun = false;
    bool ecc = true;
    bool errorCounter = true;
    bool registers = true;
    int timeFormat = 0;
};

// The time part of a line; previous 0 marks the first record.
QString FormatEventTime(uint64_t timestamp, uint64_t previous, const EventViewOptions& view, uint64_t frequency);
QString FormatErrorEvent(const CMSG_T& record, uint64_t previous, uint64_t number, const EventViewOptions& view,
                         uint64_t frequency);

// The last 32 error events and their lines ("None, yet" while empty).
class ErrorEventList {
public:
    static constexpr size_t kCapacity = 32;

    ErrorEventList() { reset(); }
    void reset();
    void add(const CMSG_T& record, const EventViewOptions& view, uint64_t frequency);
    void refresh(const EventViewOptions& view, uint64_t frequency);
    const QStringList& lines() const { return lines_; }
    size_t size() const { return records_.size(); }

private:
    std::deque<CMSG_T> records_;
    uint64_t dropped_ = 0;
    QStringList lines_;
};

}  // namespace faultor
