#pragma once

#include "lumora/plugin_api.h"

// The entry points of the built-in CAN FD plug-in.
namespace plugins::canfd {

uint32_t Version(PluginVersionInfo* info);
uint32_t Init(PluginInitInfo* info);
uint32_t GetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** values);
uint32_t GetDetailText(CPluginContext* context, PluginDetailInfo** detail);
int32_t EditSendlistDlg(PluginSendlistEntry* entry);

}  // namespace plugins::canfd
