/*
 * Prepares an environment for the benchmarks, writes the curve project and starts programs with
 * fork and execv. makeFolders comes first, because the variables it sets reach only processes
 * started afterwards. A Child is reached through two pipes: readLine takes its output, closeInput
 * gives it end of file, and wait collects its exit code. run instead shares the caller's standard
 * streams and blocks until the program ends.
 */
#include "grafon_bench_support.h"

#include "scratch_folders.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace grafon_bench {

std::filesystem::path makeFolders()
{
    const std::filesystem::path folder = bench::makeScratchFolders("grafon-bench");
    if (folder.empty())
        return {};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("ORVEK_MESSAGEBOX", "stderr", 1);
    return folder;
}

std::string programPath(const char* name)
{
    // Resolves the running executable itself, so the result depends neither on the working
    // directory nor on how the benchmark was called.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

std::filesystem::path writeCurveProject(const std::filesystem::path& folder, int count, int first)
{
    const std::filesystem::path path = folder / "bench.gfnprj";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<Grafon filever=\"552960\" file=\"x\" datetime=\"y\">\n";
    for (int i = 0; i < count; ++i)
        out << "    <Graph" << i << " color=\"#102030\" name=\"c" << i << "\" id=\"" << first + i
            << "\" Id29Bit=\"0\" pos=\"1\" datatype=\"3\" mask=\"\" intmot=\"0\" axis=\"0\" scale=\"1\" offset=\"0\""
               " unit=\"\" raw_value_min=\"0\" raw_value_max=\"1\" value_min=\"0\" value_max=\"1\" netstr=\"42\""
               " enable=\"1\" style=\"0\" baud=\"0\" baud-name=\"\"/>\n";
    out << "</Grafon>\n";
    return path;
}

namespace {

// The pointers refer to the strings in args, which must outlive the result and stay unchanged.
// execv needs the closing null pointer.
std::vector<char*> argvOf(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

Child::Child(const std::vector<std::string>& args)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        return;
    // Built before the fork, so that the child allocates no memory between fork and execv.
    std::vector<char*> argv = argvOf(args);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the flush of output
        // buffers copied from the parent.
        _exit(127);
    }
    close(in[0]);
    // Without this the parent would hold the write end itself, and readLine would never see the
    // end of the child's output.
    close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
}

Child::~Child()
{
    // Must precede the wait: a child that reads until end of file would otherwise never finish.
    closeInput();
    wait();
    if (output_)
        fclose(output_);
}

// Blocks until a line arrives. An empty line and the end of output both give an empty string, and
// a line over 255 characters comes in pieces.
std::string Child::readLine()
{
    char line[256];
    if (!output_ || !fgets(line, sizeof line, output_))
        return {};
    std::string text(line);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void Child::closeInput()
{
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

int Child::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Makes a second call, such as the destructor's, return at once instead of waiting for a
    // process already collected.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::vector<std::string>& args)
{
    std::vector<char*> argv = argvOf(args);
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double nowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double secondsSince(double start)
{
    return nowSeconds() - start;
}

}  // namespace grafon_bench
