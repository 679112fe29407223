#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// Helpers of the plotter benchmarks: fresh folders, a project of curves on
// net 42, and grafon-engine as a child on pipes.
namespace grafon_bench {

// Fresh settings and runtime folders, so that the benchmark's driver host
// serves only the benchmark; removing them also ends that host.
std::filesystem::path makeFolders();

// A program in the folder of this benchmark.
std::string programPath(const char* name);

// count Unsigned16 curves at byte 1 of identifiers first, first + 1 ... on net 42 at 1000 kbit/s.
std::filesystem::path writeCurveProject(const std::filesystem::path& folder, int count, int first);

class Child {
public:
    explicit Child(const std::vector<std::string>& args);
    ~Child();
    std::string readLine();
    void closeInput();
    int wait();

private:
    pid_t pid_ = -1;
    int input_ = -1;
    FILE* output_ = nullptr;
};

// Runs a program to its end; its exit code.
int run(const std::vector<std::string>& args);

double secondsSince(double start);
double nowSeconds();

}  // namespace grafon_bench
