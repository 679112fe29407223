#include "tables.h"

namespace faultor::tables {

const Row kBitrates[18] = {
    {0x7FFFFFFF, "    Don't touch"}, {0, "1000.00kBit/s"},          {14, "  800.00kBit/s"},  {1, "  666.66kBit/s"},
    {2, "  500.00kBit/s"},           {3, "  333.33kBit/s"},         {4, "  250.00kBit/s"},   {5, "  166.66kBit/s"},
    {6, "  125.00kBit/s"},           {7, "  100.00kBit/s"},         {16, "    83.33kBit/s"}, {8, "    66.66kBit/s"},
    {9, "    50.00kBit/s"},          {10, "    33.33kBit/s"},       {11, "    20.00kBit/s"}, {12, "    12.50kBit/s"},
    {13, "    10.00kBit/s"},         {0xFFFFFE, "       Autobaud"},
};

const Row kFieldPositions[17] = {
    {0x02, "ID.28 to ID.21"},
    {0x06, "ID.20 to ID.18"},
    {0x05, "Bit IDE"},
    {0x07, "ID.17 to ID.13"},
    {0x0F, "ID.12 to ID.5"},
    {0x0E, "ID.4 to ID.0"},
    {0x0C, "Bit RTR"},
    {0x0D, "Reserved Bit 1 (R1)"},
    {0x09, "Reserved Bit 0 (R0)"},
    {0x0B, "Data Length Code (DLC)"},
    {0x0A, "Data Field"},
    {0x08, "CRC Sequence"},
    {0x18, "CRC Delimiter"},
    {0x19, "Acknowledge Slot"},
    {0x1B, "Acknowledge Delimiter"},
    {0x1A, "End of Frame (EOF)"},
    {0x12, "Intermission (IFS)"},
};

const Row kPresets[15] = {
    {0, " "},
    {1, "----- Trigger Pattern: ---------------------"},
    {2, "Clear Mask"},
    {3, "Mask All"},
    {4, "Reset First and Last Bit"},
    {5, "----- Trigger Presets: ---------------------"},
    {6, "Trigger on ID"},
    {7, "Trigger on Data"},
    {8, "Trigger on SOF + DLC"},
    {9, "----- Example Configurations: --------"},
    {10, "Babbling Idiot (ID 0x42)"},
    {11, "Bit Error in DLC (every frame)"},
    {12, "Bit Error in DLC (ID 0x42)"},
    {13, "Destroy frames with data (0x42)"},
    {14, "Error every 4 seconds"},
};

const Row kOffsets[6] = {{0, "Now"}, {1, "in 1s"}, {2, "in 2s"}, {4, "in 4s"}, {8, "in 8s"}, {16, "in 16s"}};

}  // namespace faultor::tables
