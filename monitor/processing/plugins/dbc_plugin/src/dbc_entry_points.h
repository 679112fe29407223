/*
 * Declares the functions that CDbcPlugin::Bind enters in its table; they share static state, so
 * Version must precede LoadSettings, and the settings must be loaded before Init.
 */
#pragma once

#include "lumora/plugin_api.h"

// The entry points of the built-in DBC and CANopen plug-in.
namespace plugins::dbc {

uint32_t Version(PluginVersionInfo* info);
uint32_t Init(PluginInitInfo* info);
void Notify(uint32_t code, uint32_t parameter, uint32_t* inOut);
uint32_t GetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** values);
uint32_t GetDetailText(CPluginContext* context, PluginDetailInfo** detail);
void LoadSettings(const char* profilePath, const char* section);
void SaveSettings(const char* profilePath, const char* section);
int32_t DoSetupDlg(LumoraWindow parent, PluginSetupInfo* setup, uint32_t* size, void** data);

}  // namespace plugins::dbc
