// A second process for the tests: "counter" prints its performance counter;
// "hold NAME" joins the instance counter NAME, prints its number and stays
// until it is killed.
#include "win/clock.h"
#include "win/instance_counter.h"

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "counter") {
        std::printf("%lld\n", static_cast<long long>(win::QueryPerformanceCounter()));
        return 0;
    }
    if (command == "hold" && argc > 2) {
        const win::InstanceCounter counter(argv[2]);
        const auto number = counter.previousCount();
        std::printf("%s\n", number ? std::to_string(*number).c_str() : "none");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    std::fprintf(stderr, "usage: win_probe counter | hold NAME\n");
    return 2;
}
