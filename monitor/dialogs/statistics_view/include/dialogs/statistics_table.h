#pragma once

#include "processing/statistics_snapshot.h"
#include "vylan/vylan.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// What the statistics table formats: the engine's snapshot and its bit-rate
// details (no bit-rate text without valid details).
struct StatisticsReading {
    processing::StatisticsSnapshot snapshot;
    BitrateDetails details{};
    bool detailsValid = false;
};

// The texts of the statistics view: a classic layout of 34 rows, or 41 with
// the CAN FD rows, three columns each, built once per mode and filled from
// a reading on demand.
class CStatisticsTable {
public:
    static constexpr std::uint32_t kMaxRows = 50;
    static constexpr int kColumns = 3;
    static constexpr const char* kDriverPlaceholder = "(not supported by driver)";
    static constexpr const char* kStartPlaceholder = "(press \"start\" to begin stat's)";

    void SetMode(bool online, bool fdRows);
    void BuildRows();
    // Fills the value cells from what read() returns; read is called only
    // when the table is online.
    void Refresh(const std::function<StatisticsReading()>& read);
    std::string GetCellText(std::uint32_t row, int column, bool* heading = nullptr) const;

    bool IsOnline() const { return online_; }
    bool FdRows() const { return fdRows_; }
    std::uint32_t RowCount() const { return rowCount_; }

private:
    void fill(const StatisticsReading& reading);
    void set(std::uint32_t row, int column, std::string text);

    bool built_ = false;
    std::uint32_t rowCount_ = 0;
    bool online_ = false;
    bool fdRows_ = false;
    bool modeSet_ = false;
    std::uint64_t headingMask_ = 0;
    std::array<std::array<std::string, kColumns>, kMaxRows> cells_;
    std::array<std::uint32_t, 64> rowOf_{};  // row of each row kind, 0 where absent
};
