/*
 * Defines the single static object in which the plug-in keeps its database, column layout and text
 * buffers. The arrays have fixed sizes and never move, so the pointers Init stores in column and
 * value records remain valid between calls.
 */
#pragma once

#include <array>
#include <cstdint>

#include "lumora/plugin_api.h"
#include "plugin_dbc/dbc_plugin.h"
#include "prepared_database.h"

// The static data of the built-in DBC and CANopen plug-in.
namespace plugins::dbc {

inline constexpr std::size_t kCellText = 400;
inline constexpr std::size_t kToolTipText = 4000;
// Enough for the widest layout: 6 CANopen columns, 1 signal count, 8 pairs of 2, and the Message
// and Sender values make 25.
inline constexpr int kValueRecords = 25;
inline constexpr int kSignalPairs = 8;
inline constexpr int kCanopenColumns = 6;
inline constexpr int kDetailSignalRows = LUMORA_DETAIL_MAX_ROWS;
inline constexpr int kFrameRows = 8;

struct PluginState {
    bool linMode = false;
    PreparedDatabase database;
    char message[361] = {};

    // Columns as Init laid them out (-1: not shown).
    std::array<PluginColumnInfo, kValueRecords> columns{};
    std::array<PluginColumnInfo, 2> retitled{};
    // Excludes the Message and Sender records, which follow directly after these columns.
    int displayCount = 0;
    int canopenFirst = -1;
    int countColumn = -1;
    int pairFirst = -1;
    int messageColumn = -1;
    int senderColumn = -1;
    char pairTitles[2 * kSignalPairs][16] = {};

    std::array<PluginColumnValue, kValueRecords> values{};
    // Row i is the text buffer of values[i].
    char cells[kValueRecords][kCellText] = {};
    char countTip[kToolTipText] = {};
    char pairTips[kSignalPairs][kToolTipText] = {};

    // Sized to the limit that PreparedDatabase::Decode applies to its output.
    DecodedSignal decoded[kMaxDecodedSignals];
    char valueTexts[kMaxDecodedSignals][kCellText] = {};
    char rawTexts[kMaxDecodedSignals][kCellText] = {};

    PluginDetailInfo detail{};
    PluginDetailColumn frameColumn{};
    PluginDetailColumn labelColumn{};
    PluginDetailColumn valueColumn{};
    PluginDetailColumn rawColumn{};
    char frameRows[kFrameRows][kCellText] = {};
};

PluginState& State();

bool CanopenOn();
bool DbcOn();  // DBC decoding enabled and a database loaded

}  // namespace plugins::dbc
