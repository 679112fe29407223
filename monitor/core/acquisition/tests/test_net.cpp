/*
 * Opens a test's net in the order the parts depend on: the bitrate text becomes a bitrate word,
 * the session opens with it, and the filter and identifier enables follow.
 */
#include "test_net.h"

#include "linked_entry_points.h"

TestNet::TestNet(std::int32_t netNumber) : number(netNumber)
{
    vylan = allEntryPoints();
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
    // The receive handle comes from the successful open, so both steps below must stay after it.
    filter.Attach(session.State().rxHandle);
    net::ApplyIdEnables(tables, vylan, session.State().rxHandle, *this, nullptr);
    return true;
}
