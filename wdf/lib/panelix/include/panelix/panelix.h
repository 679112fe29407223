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

#ifdef __cplusplus
}
#endif

#endif
