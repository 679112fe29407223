/*
 * Points descriptor 2 at a scratch file with dup2, so stdio output and direct writes to the
 * descriptor both land there, until text() or the destructor puts the saved descriptor back.
 */
#include "testsupport/caught_stderr.h"

#include "testsupport/file_text.h"
#include "testsupport/test_folders.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orvek::test {

CaughtStderr::CaughtStderr() : path_(makeScratchFolder("stderr") / "stderr.txt")
{
    // Flushed first, so that text buffered before the capture stays out of the file.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
}

CaughtStderr::~CaughtStderr()
{
    restore();
}

std::string CaughtStderr::text()
{
    restore();
    return readFile(path_);
}

void CaughtStderr::restore()
{
    if (saved_ < 0)
        return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    // -1 marks the descriptor as given back, so the destructor does nothing after text().
    saved_ = -1;
}

}  // namespace orvek::test
