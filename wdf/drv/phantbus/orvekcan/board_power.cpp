// Board start and stop, power transitions and removal.

#include "event_log.h"
#include "orvekcan.h"

#include "phantbus/osif.h"

#include <cstdio>

namespace orvekcan {
namespace {

using phantbus::osif_dbg_print;
using phantbus::OSIF_TRACE_ERROR;

// The number is written in hexadecimal: net 42 gives \DosDevices\CAN2A. Even eight hex digits fit
// the 32 bytes.
std::string linkNameFor(uint32_t net)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\DosDevices\\CAN%X", net);
    return name;
}

NTSTATUS createNet(CAN_CARD& card)
{
    auto net = std::make_unique<phantbus::NetDescriptor>();
    net->netNumber = card.baseNet;
    net->features = card.features;
    net->driverFlags = driverGlobals().driverFlags;
    net->files.smartSuspend = net->driverFlags & DRIVER_FLAG_SMART_SUSPEND;
    // The card receives the net only after the attach has succeeded. On failure the descriptor is
    // freed here and card.net stays null, so the clean-up has nothing to detach.
    if (const NTSTATUS status = phantbus::nuc_node_attach(*net); status != phantbus::STATUS_SUCCESS) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: nuc_node_attach failed (%ld)\n", kTraceName, long(status));
        return status;
    }
    card.net = std::move(net);
    return phantbus::STATUS_SUCCESS;
}

// A restart after the board's resources were rebalanced: the net's state
// went with the release; the descriptor stays.
NTSTATUS reattachNet(CAN_CARD& card)
{
    if (const NTSTATUS status = phantbus::nuc_node_attach(*card.net); status != phantbus::STATUS_SUCCESS) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: nuc_node_attach failed (%ld)\n", kTraceName, long(status));
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: Only %d (%d) nodes re-attached successfully\n", kTraceName, 0, 1);
        return wdf::STATUS_ADAPTER_HARDWARE_ERROR;
    }
    return phantbus::STATUS_SUCCESS;
}

NTSTATUS createLink(wdf::Device& device, CAN_CARD& card)
{
    const uint32_t net = card.net->netNumber;
    const std::string link = linkNameFor(net);
    if (const NTSTATUS status = device.createSymbolicLink(link); !wdf::NT_SUCCESS(status)) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - Unable to create symbolic link\n", kTraceName);
        orvekcanWriteEventLog(&device, MSG_CANNOT_CREATE_NET, UNIQUE_LINK_CREATE + net,
                              {netNumberText(net), card.friendlyName});
        wdf::RegistryKey key;
        device.openDeviceKey(key);
        // The low byte of the reason code carries the net number, so net 42 adds 0x2A; the mask
        // keeps a larger number out of the higher bits.
        orvekcanWriteFailReasonCode(key, FAIL_NET_DEVICE + (net & 0xFF));
        return status;
    }
    // The name is stored only once the link exists, because the clean-up deletes a link whenever
    // this string is not empty.
    card.linkName = link;
    orvekcanWriteEventLog(&device, MSG_LINK_CREATED, UNIQUE_LINK_CREATED, {link, card.friendlyName});
    card.netsStarted = 1;
    return wdf::STATUS_SUCCESS;
}

}  // namespace

NTSTATUS orvekcanEvtDevicePrepareHardware(wdf::Device& device)
{
    CAN_CARD& card = cardOf(device);
    // A descriptor that is already there marks a restart. The link and the card's names are still
    // in place then, so only the node has to be attached again.
    if (card.net)
        return reattachNet(card);
    if (createNet(card) != phantbus::STATUS_SUCCESS)
        return wdf::STATUS_DEVICE_CONFIGURATION_ERROR;
    orvekcanReportBoard(device, card);
    return createLink(device, card);
}

NTSTATUS orvekcanEvtDeviceReleaseHardware(wdf::Device& device)
{
    CAN_CARD& card = cardOf(device);
    // After a removal the net goes with the device's clean-up, once its
    // last file is closed.
    if (!card.removed && card.net)
        phantbus::nuc_node_detach(*card.net);
    return wdf::STATUS_SUCCESS;
}

NTSTATUS orvekcanEvtDeviceD0Entry(wdf::Device& device, wdf::PowerState)
{
    // Takes back the mark that an exit to D3Final leaves on the card.
    cardOf(device).removed = false;
    return wdf::STATUS_SUCCESS;
}

NTSTATUS orvekcanEvtDeviceD0EntryPostInterruptsEnabled(wdf::Device& device, wdf::PowerState previous)
{
    CAN_CARD& card = cardOf(device);
    phantbus::NetDescriptor& net = *card.net;
    if (previous == wdf::PowerState::D3Final) {
        // The net keeps the bits it added to the board's.
        std::lock_guard guard(net.mutex);
        net.features |= card.features;
    } else {
        {
            std::lock_guard guard(net.mutex);
            phantbus::nuc_busload_resume(*net.node);
        }
        // The exit from D0 purged the queue, and a purged queue refuses requests until it is
        // started again. The net's mutex is released before that, so no request arrives while it
        // is held here.
        card.queue->start();
    }
    card.power = BoardPower::Working;
    return wdf::STATUS_SUCCESS;
}

NTSTATUS orvekcanEvtDeviceD0ExitPreInterruptsDisabled(wdf::Device& device, wdf::PowerState)
{
    CAN_CARD& card = cardOf(device);
    phantbus::NetDescriptor& net = *card.net;
    if (net.node) {
        // The guard must end before the synchronous purge below. The purge waits for requests
        // whose cancel routines need this mutex, so holding it would deadlock. Inside, the
        // scheduler stops first, so that it makes no new frames while the handles are cancelled
        // and the bit rate is reset.
        std::lock_guard guard(net.mutex);
        phantbus::nuc_scheduler_stop(*net.node);
        phantbus::nuc_node_cancel_handles(*net.node);
        phantbus::nuc_baud_reset(*net.node);
    }
    // The cancel routines take the net's mutex.
    card.queue->purgeSynchronously();
    return wdf::STATUS_SUCCESS;
}

NTSTATUS orvekcanEvtDeviceD0Exit(wdf::Device& device, wdf::PowerState target)
{
    CAN_CARD& card = cardOf(device);
    switch (target) {
    case wdf::PowerState::D1:
        card.power = BoardPower::D1;
        break;
    case wdf::PowerState::D2:
        card.power = BoardPower::D2;
        break;
    case wdf::PowerState::D3:
        card.power = BoardPower::D3;
        break;
    case wdf::PowerState::D3Final:
        card.power = BoardPower::Off;
        // With this set, ReleaseHardware, which follows, leaves the net attached for files that
        // are still open.
        card.removed = true;
        break;
    default:
        break;  // preparing for hibernation keeps the state
    }
    return wdf::STATUS_SUCCESS;
}

void orvekcanEvtDeviceSurpriseRemoval(wdf::Device& device)
{
    CAN_CARD& card = cardOf(device);
    {
        // The board's mutex is taken before the net's. Code that needs both has to keep this order
        // to avoid a deadlock.
        std::lock_guard board(card.boardMutex);
        card.removed = true;
        if (card.net && card.net->node) {
            std::lock_guard guard(card.net->mutex);
            phantbus::nuc_node_cancel_handles(*card.net->node);
        }
    }
    // Both locks are free by now, since cancel routines take the net's mutex. Unlike the purge on
    // leaving D0, this one does not wait for requests in progress.
    card.queue->purge();
}

void orvekcanEvtDeviceContextCleanup(wdf::Device& device)
{
    // The device can fail at different stages, so each part is checked before it is undone: the
    // context is attached only after the device's creation, and the net and the link come later
    // still.
    CAN_CARD* card = device.context<CAN_CARD>();
    if (!card)
        return;
    // The node was attached to this descriptor, so it is detached before the reset below frees it.
    if (card->net)
        phantbus::nuc_node_detach(*card->net);
    if (!card->linkName.empty())
        device.deleteSymbolicLink(card->linkName);
    card->linkName.clear();
    card->net.reset();
}

}  // namespace orvekcan
