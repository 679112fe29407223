/*
 * Sends the contents of one file to an object of a node in a single SDO download and reports the
 * outcome as a BatchResult. The file is loaded whole into memory first, so nothing goes onto the
 * bus unless it could be opened, sized and read to its end. The target numbers are checked next,
 * and only a valid target gets an SdoSession, built for this one transfer from the two identifier
 * bases. Every stage that fails returns through failure() with its own text, while a
 * default-constructed result stands for success.
 */
#include "dictora/batch_download.h"

#include "dictora/names.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dictora {
namespace {

constexpr int32_t kLargestStandardId = 0x7FF;

// Closes the file descriptor on every way out.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) { }
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time, so ownership stays with one object.
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

BatchResult failure(const QString& message)
{
    return {message, 1};
}

// A read may deliver fewer bytes than asked for, so the loop goes on at done until the buffer is
// full. An empty buffer succeeds without a read.
bool readWhole(int fd, std::vector<uint8_t>& buffer)
{
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before the size that fstat gave, which counts as a failure
        // just as a read error does.
        if (got <= 0) {
            return false;
        }
        done += size_t(got);
    }
    return true;
}

// A node needs room for its two identifiers below 0x800; nodes above 127
// only when both bases leave room for all 255.
bool isValidNode(const CommandLineSettings& settings)
{
    const int32_t lowestBase = std::min(settings.txBase, settings.rxBase);
    const int32_t highestBase = std::max(settings.txBase, settings.rxBase);
    // A highest base of 0x600 gives 0x600 + 255 = 0x6FF, so 255 nodes fit. With 0x780 the sum is
    // 0x87F and the limit is 127, whose identifier 0x7FF is just the last one allowed.
    const int32_t largest = highestBase + 255 <= kLargestStandardId ? 255 : 127;
    return lowestBase >= 0 && settings.node >= 1 && settings.node <= largest &&
           highestBase + settings.node <= kLargestStandardId;
}

bool isValidTarget(const CommandLineSettings& settings)
{
    return settings.net >= 0 && settings.net <= 255 && isValidNode(settings) && settings.index >= 0 &&
           settings.index <= 0xFFFF && settings.sub >= 0 && settings.sub <= 255;
}

QString failureText(const CommandLineSettings& settings, int32_t result, uint32_t abortCode)
{
    QString text = QString::asprintf("txdom for:\n\nnet %d, mod %d, obj $%04X, sub %d\nfile \"", settings.net,
                                     settings.node, unsigned(settings.index), settings.sub) +
                   settings.file + QString::asprintf("\"\n\nfailed: %d/", result) + CalResultName(result);
    if (result == ABORT) {
        text += QLatin1Char(' ') + AbortCodeField(abortCode) + SdoAbortText(abortCode);
    }
    return text;
}

}  // namespace

BatchResult DownloadFileToDomain(const CommandLineSettings& settings)
{
    const QByteArray path = settings.file.toLocal8Bit();
    FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        return failure(QStringLiteral("Cannot access the file specified on the command line:\n\"") + settings.file +
                       QStringLiteral("\"\n") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat status { };
    // SdoDownload takes the length as int32_t, so the upper limit here keeps the later cast from
    // changing the size. An empty file passes and is sent with length 0.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > INT32_MAX) {
        return failure(QStringLiteral("The file specified on the command line has invalid size!"));
    }
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(status.st_size));
    } catch (const std::bad_alloc&) {
        return failure(QStringLiteral("The file specified on the command line is too big (no memory)!"));
    }
    if (!readWhole(file.get(), buffer)) {
        return failure(QStringLiteral("Cannot read file:\n") + settings.file);
    }

    // An out-of-range target keeps this start value and is reported with the same text as a failed
    // transfer.
    int32_t result = kNoSession;
    uint32_t abortCode = 0;
    if (isValidTarget(settings)) {
        SdoSession session(settings.txBase, settings.rxBase);
        result = session.SdoDownload(settings.net, settings.node, uint32_t(settings.index), uint32_t(settings.sub),
                                     buffer.data(), int32_t(buffer.size()), &abortCode);
    }
    if (result != MCAL_OK) {
        return failure(failureText(settings, result, abortCode));
    }
    return {};
}

}  // namespace dictora
