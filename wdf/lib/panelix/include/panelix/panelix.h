#ifndef PANELIX_PANELIX_H
#define PANELIX_PANELIX_H

/* The CAN device class's provider library: device pages and commands the
 * device manager calls by name. */

#ifdef __cplusplus
extern "C" {
#endif

/* Command form: window, module, command line, show flag. The command line
 * holds a device description and a name format with one integer
 * conversion, e.g. "\"Orvek Virtual CAN Interface\" \"Orvek Virtual CAN Interface (%d)\"". */
void CreateCanDeviceName(void* window, void* module, const char* commandLine, int show);

/* A property-page request of the device manager: the device whose
 * properties are shown, or none. */
typedef struct PANELIX_PROPPAGE_REQUEST {
    const char* instancePath; /* "ROOT\PHANTBUS\0000"; null: no device data */
} PANELIX_PROPPAGE_REQUEST;

/* Hands a page (a QWidget*, the tab's title its window title) to the sheet,
 * which owns it from then on; 0 when the sheet could not take it. A page
 * has the slot apply() and the signal changed(). */
typedef int (*PANELIX_ADD_PROPPAGE)(void* page, void* argument);

/* Add the device's "Settings" page: the full one, or the reduced one
 * without capability labels. 1 when the request carried a device, else 0. */
int EnumPropPages(const PANELIX_PROPPAGE_REQUEST* request, PANELIX_ADD_PROPPAGE addPage, void* argument);
int EnumPropPagesTempMon(const PANELIX_PROPPAGE_REQUEST* request, PANELIX_ADD_PROPPAGE addPage, void* argument);

#ifdef __cplusplus
}
#endif

#endif
