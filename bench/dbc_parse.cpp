// Parse time of a DBC database of 2,000 messages and 20,000 signals, read
// from memory so that only the parser is measured.
#include "dbc/dbc_parser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Messages 0 to 999 get 11-bit identifiers and the rest 29-bit ones, so both kinds are parsed.
// Comments and value tables follow in a second pass, after every message they refer to.
std::string generatedDatabase()
{
    std::string text = "VERSION \"\"\n\nNS_ :\n\tCM_\n\tVAL_\n\nBS_:\n\nBU_: Ecu Gateway Dash\n\n";
    for (int m = 0; m < 2000; ++m) {
        // In a DBC file bit 31 marks an extended identifier: message 1000 becomes 0x98FE03E8,
        // which stands for the 29-bit identifier 0x18FE03E8. The identifier is written in decimal.
        const std::string id = std::to_string(m < 1000 ? 0x100 + m : 0x98FE0000u + unsigned(m));
        text += "BO_ " + id + " Message" + std::to_string(m) + ": 8 Ecu\n";
        for (int s = 0; s < 10; ++s) {
            const bool intel = s % 2 == 0;
            // Even signals are Intel and unsigned, odd ones Motorola and signed, whose start bit
            // names the most significant bit: s = 2 gives 12|6@1+, s = 3 gives 23|6@0-.
            text += " SG_ Signal" + std::to_string(m) + "_" + std::to_string(s) + " : " +
                    std::to_string(intel ? s * 6 : s * 6 + 5) + "|6@" + (intel ? "1+" : "0-") +
                    " (0.5,-10) [-10|21.5] \"km/h\" Gateway,Dash\n";
        }
        text += "\n";
    }
    for (int m = 0; m < 2000; ++m) {
        // Must stay the same expression as in the first pass, or these entries would name messages
        // that do not exist.
        const std::string id = std::to_string(m < 1000 ? 0x100 + m : 0x98FE0000u + unsigned(m));
        text += "CM_ BO_ " + id + " \"Message number " + std::to_string(m) + "\";\n";
        text += "VAL_ " + id + " Signal" + std::to_string(m) + "_0 0 \"Off\" 1 \"On\" 2 \"Error\" ;\n";
    }
    return text;
}

void BM_DbcParseFile(benchmark::State& state)
{
    const std::string text = generatedDatabase();
    const auto flags = uint32_t(state.range(0));
    for (auto _ : state) {
        // A new stream per iteration starts at the first byte again; mode "r" never writes, so
        // casting away const is harmless.
        FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        DbcDatabase* database = DbcParseFile(file, flags, 10000);
        std::fclose(file);
        if (!database || DbcGetErrorText(database) || DbcCount(database->messages) != 2000)
            state.SkipWithError("parse failed");
        // Freeing happens inside the timed loop, so its cost is part of the result.
        DbcFree(&database, 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// 0: as the table conversion parses; 5: as the monitor's DBC plug-in does.
BENCHMARK(BM_DbcParseFile)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
