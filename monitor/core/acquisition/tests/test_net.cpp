#include "test_net.h"

TestNet::TestNet(std::int32_t netNumber) : number(netNumber)
{
    vylan.canOpen = &canOpen;
    vylan.canClose = &canClose;
    vylan.canStatus = &canStatus;
    vylan.canIoctl = &canIoctl;
    vylan.canIdAdd = &canIdAdd;
    vylan.canIdDelete = &canIdDelete;
    vylan.canSetBaudrate = &canSetBaudrate;
    vylan.canGetBaudrate = &canGetBaudrate;
    vylan.canRead = &canRead;
    vylan.canTake = &canTake;
    vylan.canReadT = &canReadT;
    vylan.canTakeT = &canTakeT;
    vylan.canSendT = &canSendT;
    vylan.canReadX = &canReadX;
    vylan.canTakeX = &canTakeX;
    vylan.canSetBaudrateX = &canSetBaudrateX;
    vylan.canGetBaudrateX = &canGetBaudrateX;
    vylan.canIdRegionAdd = &canIdRegionAdd;
    vylan.canIdRegionDelete = &canIdRegionDelete;
    tables.EnableAll(2048);
    filter.AddRange(IdRange::All());
}

bool TestNet::OpenNet(bool remote)
{
    net::BitrateBox box;
    net::FillCanBitrateList(box);
    box.text = bitrate;
    box.selection = -1;
    net::NetOpenRequest request;
    request.net = number;
    request.bitrateWord = net::GetBitrateWord(box, false, &request.bitrateX);
    request.bitrateSelection = box.selection;
    session.Options().hardwareTimestamps = hardwareTimestamps;
    if (!session.OpenNet(request, remote))
        return false;
    filter.Attach(session.State().rxHandle);
    net::ApplyIdEnables(tables, vylan, session.State().rxHandle, *this, nullptr);
    return true;
}
