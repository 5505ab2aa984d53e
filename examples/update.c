/* Brings the first device's firmware up to date and prints the progress. With --force it flashes a device
 * that is current too. Without hardware: vyrdax-sim -- vyrdax-update --force */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vyrdax/vyrdax.h>

#include "options.h"

/* An update that writes anything reports its progress; one that finds nothing to write calls no callback. */
static int progress_reports = 0;

/* The texts of an update are ASCII. */
static void print_progress(const DaxChar16* text, int32_t percent) {
    ++progress_reports;
    if (percent < 0) {
        printf(" ...  ");
    } else {
        printf("%3d%%  ", (int)percent);
    }
    for (; *text != 0; ++text) putchar(*text < 0x80 ? (char)*text : '?');
    putchar('\n');
}

static void print_versions(DaxHandle handle) {
    DaxFirmwareInfo running;
    DaxFirmwareInfo bundled;
    if (!vyrdaxGetHWFirmwareInfo(handle, &running)) {
        puts("The device has not said which firmware it runs");
    } else if (!vyrdaxGetDLLFirmwareInfo(handle, &bundled)) {
        printf("The device runs %u.%u; the library holds no image of its main chip to compare\n",
               (unsigned)running.applicationMajor, (unsigned)running.applicationMinor);
    } else {
        printf("The device runs %u.%u, the bundle holds %u.%u\n", (unsigned)running.applicationMajor,
               (unsigned)running.applicationMinor, (unsigned)bundled.applicationMajor,
               (unsigned)bundled.applicationMinor);
    }
}

static const char usage[] =
    "usage: vyrdax-update [--force]\n"
    "Brings the first device's firmware up to date and prints the progress. With --force it flashes\n"
    "a device that is current too.\n";

int main(int argc, char** argv) {
    int force = 0;
    const int status = read_options(argc, argv, usage, "--force", &force);
    if (status >= 0) return status;

    /* Left to itself, the open would already update the device. */
    DaxDevice device;
    int32_t count = 1;
    DaxHandle handle = 0;
    if (!vyrdaxFindDevices(&device, &count, NULL, 0, NULL) || count == 0 ||
        !vyrdaxOpenDevice(&device, &handle, NULL, 0, DAX_OPEN_NO_FIRMWARE_UPDATE, NULL)) {
        fprintf(stderr, "No device could be opened\n");
        return EXIT_FAILURE;
    }
    print_versions(handle);

    int ok = 1;
    if (force || vyrdaxFirmwareUpdateRequired(handle)) {
        vyrdaxSetReflashCallback(print_progress);
        ok = vyrdaxForceFirmwareUpdate(handle);
        if (!ok) {
            puts("The update failed");
        } else if (progress_reports == 0) {
            puts("Nothing was written: the library updates no chip of this device");
        } else {
            puts("Updated");
        }
    } else {
        puts("Nothing to update");
    }

    vyrdaxClosePort(handle, NULL);
    vyrdaxFreeObject(handle);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
