/* Changes a bit rate and a named setting of the first device, and reads both back. Neither is saved.
 * Without hardware: vyrdax-sim -- vyrdax-configure */
#include <stdio.h>
#include <stdlib.h>

#include <vyrdax/vyrdax.h>

#include "options.h"

static int print_settings(DaxHandle handle, const char* when) {
    const char* names = "can1/Baudrate,network_enabled_on_boot";
    char values[64] = "";
    if (vyrdaxGetDeviceParameters(handle, names, values, sizeof values - 1) != 1) return 0;
    printf("%s: %s = %s\n", when, names, values);
    return 1;
}

static int configure(DaxHandle handle) {
    /* The block holds a CAN rate as a code: this one reads back as DAX_CAN_RATE_250000. */
    if (!vyrdaxSetBitRate(handle, 250000, DAX_NETWORK_HS_CAN)) return 0;

    int32_t refused_item = 0;
    const int result = vyrdaxSetDeviceParameters(handle, "network_enabled_on_boot=1", &refused_item, 0);
    if (result == 0) fprintf(stderr, "Item %d was refused\n", (int)refused_item);
    return result == 1;
}

static const char usage[] =
    "usage: vyrdax-configure\n"
    "Changes a bit rate and a named setting of the first device, and reads both back. Neither is saved.\n";

int main(int argc, char** argv) {
    const int status = read_options(argc, argv, usage, NULL, NULL);
    if (status >= 0) return status;

    DaxDevice device;
    int32_t count = 1;
    DaxHandle handle = 0;
    if (!vyrdaxFindDevices(&device, &count, NULL, 0, NULL) || count == 0 ||
        !vyrdaxOpenDevice(&device, &handle, NULL, 0, 0, NULL)) {
        fprintf(stderr, "No device opened\n");
        return EXIT_FAILURE;
    }

    const int ok = print_settings(handle, "Before") && configure(handle) && print_settings(handle, "After");
    if (!ok) fprintf(stderr, "The device was not configured\n");

    vyrdaxFreeObject(handle);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
