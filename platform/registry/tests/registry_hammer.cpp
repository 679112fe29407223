// Writes values <prefix>0 .. <prefix><count-1> into one key, one change at a
// time, reading back the value written before each new one. Run twice at
// once by the tests to show that concurrent writers lose nothing.
#include "registry/registry.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_hammer KEY PREFIX COUNT\n");
        return 2;
    }
    const std::string prefix = argv[2];
    const int count = std::stoi(argv[3]);
    const auto key = reg::Key::create(reg::Root::Machine, argv[1]);
    if (!key.ok()) {
        std::fprintf(stderr, "%s\n", key.message.c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const auto name = prefix + std::to_string(i);
        if (const auto written = key.value.setDword(name, std::uint32_t(i)); !written.ok()) {
            std::fprintf(stderr, "%s\n", written.message.c_str());
            return 1;
        }
        if (const auto read = key.value.queryDword(name); read.valueOr(~0u) != std::uint32_t(i)) {
            std::fprintf(stderr, "%s read back wrong: %s\n", name.c_str(), read.message.c_str());
            return 1;
        }
    }
    return 0;
}
