// Lines of the error-event list in every format and option.

#include "faultor/error_events.h"

#include <gtest/gtest.h>

namespace {

using namespace faultor;

// Everything not given stays zero, including the data bytes after the list, so tests name just the
// bytes they need.
CMSG_T event(int32_t id, uint64_t timestamp, std::initializer_list<uint8_t> data)
{
    CMSG_T record{};
    record.id = id;
    record.timestamp = timestamp;
    std::copy(data.begin(), data.end(), record.data);
    return record;
}

TEST(ErrorEvents, LinesByViewOption)
{
    // Byte 1 holds the bus state, byte 3 the CO count and byte 5 the FO count; the bytes between
    // stay zero and are not shown.
    const CMSG_T busState = event(VYLAN_EV_CAN_ERROR, 0x1234, {0, 0x80, 0, 7, 0, 9});
    // The bytes are not in the order of the text: TXS is the last byte, 0x2C, but is printed
    // second.
    const CMSG_T single = event(VYLAN_EV_CAN_ERROR_EXT, 0x1234, {0x40, 0x0B, 1, 8, 0x2C});
    EventViewOptions all;
    all.overrun = true;
    EXPECT_EQ(FormatErrorEvent(busState, 0, 3, all, 0), "#3  EV  0000000000001234  Err. Pass.  CO: 7  FO: 9");
    EXPECT_EQ(FormatErrorEvent(single, 0, 4, all, 0),
              "#4  EVX 0000000000001234  S: 0x40  TXS: 0x2C  ECC: 0x0B  REC: 1  TEC: 8");
    EventViewOptions none{false, false, false, false, false, false, false, false, 0};
    // With every option off, the two separating spaces remain.
    EXPECT_EQ(FormatErrorEvent(busState, 0, 3, none, 0), "  ");
    EXPECT_EQ(FormatErrorEvent(single, 0, 3, none, 0), "  ");
    // A record with another id gets its number but no error fields, even with the options on.
    EXPECT_EQ(FormatErrorEvent(event(0x123, 5, {}), 0, 1, all, 0), "#1  ");
    const struct {
        uint8_t state;
        const char* text;
    } states[] = {{0, "Bus Ok....  "}, {0x40, "Err. Warn.  "}, {0xC0, "Bus Off...  "}, {0x20, ""}};
    // Just the state text is switched on, so each line is the two spaces and that text; a state
    // outside the known ones adds nothing.
    EventViewOptions statusOnly = none;
    statusOnly.busStatus = true;
    for (const auto& item : states)
        EXPECT_EQ(FormatErrorEvent(event(VYLAN_EV_CAN_ERROR, 1, {0, item.state}), 0, 0, statusOnly, 0),
                  QString("  ") + item.text);
}

TEST(ErrorEvents, TimeTexts)
{
    EventViewOptions view;
    view.timeFormat = int(TimeFormat::RelativeTicks);
    // A previous time of 0 means that there is no earlier event, so the interval is 0 and not
    // 0x5000.
    EXPECT_EQ(FormatEventTime(0x5000, 0, view, 0), "       0");
    // Ticks are shown in hexadecimal: 0x5000 - 0x1000 = 0x4000.
    EXPECT_EQ(FormatEventTime(0x5000, 0x1000, view, 0), "    4000");
    EXPECT_EQ(FormatEventTime(0x123456789A + 1, 1, view, 0), "12345678") << "first eight digits";

    view.timeFormat = int(TimeFormat::RelativeMicroseconds);
    // At 80 ticks a microsecond, 8000 ticks are 100 us and 200000000 ticks are 2.5 s. Seconds too
    // long for the column keep their first five digits: a year is 31536000 s and shows as 31536s.
    const uint64_t frequency = 80000000;
    const struct {
        uint64_t difference;
        const char* text;
    } cases[] = {
        {8000, "100.0us"},
        {200000000, "  2.5s "},
        {800000, " 10.0ms"},
        {80, "  1.0us"},
        {80000ull * 1000000, " 1000s "},
        {80000000ull * 86400 * 365, "31536s "},  // a year apart: no overflow of the product
        {UINT64_MAX / 2, "11529s "},
    };
    // The earlier time is 1 and not 0, since 0 would count as no predecessor.
    for (const auto& item : cases)
        EXPECT_EQ(FormatEventTime(1 + item.difference, 1, view, frequency), item.text) << item.difference;
    EXPECT_EQ(FormatEventTime(500, 0, view, frequency), "       ");
    EXPECT_EQ(FormatEventTime(500, 400, view, 0), "       ") << "no frequency, no interval";

    // An unknown format gives an empty text without padding, just as a switched-off timestamp
    // does.
    view.timeFormat = 7;
    EXPECT_EQ(FormatEventTime(500, 400, view, frequency), "");
    view.timeFormat = 0;
    view.timestamp = false;
    EXPECT_EQ(FormatEventTime(500, 400, view, frequency), "");
}

TEST(ErrorEvents, TheListKeepsTheLast32WithTheirNumbers)
{
    ErrorEventList list;
    EXPECT_EQ(list.lines(), QStringList{"None, yet"});
    EventViewOptions view{true, false, false, false, false, false, false, false, 0};
    // Numbers start at 0, so the 33 events are #0 to #32, and the last one pushes #0 out of the
    // list.
    for (uint64_t n = 0; n < 33; ++n)
        list.add(event(VYLAN_EV_CAN_ERROR_EXT, 100 * (n + 1), {}), view, 80000000);
    ASSERT_EQ(list.lines().size(), 32);
    EXPECT_EQ(list.lines().front(), "#1    ");
    EXPECT_EQ(list.lines().back(), "#32    ");
    view.timestamp = true;
    view.timeFormat = int(TimeFormat::RelativeTicks);
    // Lines already in the list are formatted anew from their stored records, so a changed option
    // applies to old events as well.
    list.refresh(view, 80000000);
    EXPECT_EQ(list.lines().front(), "#1         0  ") << "the oldest kept has no predecessor";
    // Neighbouring events are 100 ticks apart, which is 64 in hexadecimal.
    EXPECT_EQ(list.lines().back(), "#32        64  ");
    list.reset();
    EXPECT_EQ(list.lines(), QStringList{"None, yet"});
}

}  // namespace
