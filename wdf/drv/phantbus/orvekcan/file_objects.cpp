// The files through which the VYLAN library opens a net: create, clean-up
// and close.

#include "orvekcan.h"

#include "phantbus/board.h"
#include "phantbus/osif.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace orvekcan {
namespace {

using phantbus::osif_dbg_print;
using phantbus::OSIF_TRACE_ERROR;

// The net a file name selects: "" is the board's net, else "\" and the net
// number in hexadecimal, whose low 8 bits must be the board's net.
NTSTATUS checkFileName(const std::string& name, uint32_t netNumber)
{
    if (name.empty())
        return phantbus::STATUS_SUCCESS;
    if (name.size() < 2 || name[0] != '\\') {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: Net number not indicated in FileName\n", kTraceName);
        return VYLAN_INVALID_DRIVER;
    }
    const std::string digits = name.substr(1);
    const bool hexadecimal = digits.size() <= 8 && std::all_of(digits.begin(), digits.end(), [](char c) {
                                 return std::isxdigit(static_cast<unsigned char>(c));
                             });
    if (!hexadecimal) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: Invalid net number in FileName\n", kTraceName);
        return VYLAN_INVALID_DRIVER;
    }
    const uint32_t net = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
    return (net & 0xFF) == netNumber ? phantbus::STATUS_SUCCESS : wdf::STATUS_NO_SUCH_DEVICE;
}

}  // namespace

void orvekcanEvtDeviceFileCreate(wdf::Device& device, wdf::Request& request, wdf::FileObject& file)
{
    CAN_CARD& card = cardOf(device);
    phantbus::NetDescriptor* net = card.net.get();
    if (!net || !net->node) {
        request.complete(wdf::STATUS_NO_SUCH_DEVICE);
        return;
    }
    if (const NTSTATUS status = checkFileName(file.fileName(), net->netNumber); status != phantbus::STATUS_SUCCESS) {
        request.complete(status);
        return;
    }
    file.setContext(std::make_shared<OrvekcanFile>(*net));
    phantbus::board_file_opened(net->files, net->netNumber);
    request.complete(wdf::STATUS_SUCCESS);
}

// The handle gives up its identifiers and pending work; the file waits until
// the core has let go of it, also when outstanding frames defer the detach.
void orvekcanEvtFileCleanup(wdf::FileObject& file)
{
    auto* orvekcanFile = file.context<OrvekcanFile>();
    if (!orvekcanFile)
        return;
    phantbus::FILE_CONTEXT& context = orvekcanFile->context;
    {
        std::lock_guard guard(context.net->mutex);
        if (!context.handle)
            return;
        phantbus::nuc_ocb_close(&context);
    }
    context.closeEvent.wait();
}

void orvekcanEvtFileClose(wdf::FileObject& file)
{
    CAN_CARD& card = cardOf(file.device());
    auto* orvekcanFile = file.context<OrvekcanFile>();
    if (!orvekcanFile)
        return;
    {
        std::lock_guard board(card.boardMutex);
        if (!orvekcanFile->attached)
            phantbus::board_file_closed(orvekcanFile->context.net->files);
    }
    file.setContext(nullptr);
}

}  // namespace orvekcan
