/* Lists the devices, opens the first (which brings its firmware up to date, printing the progress), sends a
 * CAN and a CAN FD frame, and prints what is on the bus.
 * Without hardware: vyrdax-sim --load 20 -- vyrdax-demo
 * With firmware to update: vyrdax-sim --outdated -- vyrdax-demo */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vyrdax/vyrdax.h>

#include "options.h"

enum { FRAMES_TO_PRINT = 8, QUIET_MS = 2000 };

static void print_devices(const DaxDevice* devices, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        char name[128] = "";
        vyrdaxGetDeviceName(&devices[i], name, sizeof name, DAX_NAME_CONNECTION);
        printf("Found %s\n", name);
    }
}

/* Prints each step of an update once, whatever its percentage; the texts are ASCII. */
static void print_progress(const DaxChar16* text, int32_t percent) {
    static char last[256];
    char line[sizeof last] = "";
    for (size_t i = 0; text[i] != 0 && i + 1 < sizeof line; ++i)
        line[i] = text[i] < 0x80 ? (char)text[i] : '?';
    (void)percent;
    if (strcmp(line, last) == 0) return;
    strcpy(last, line);
    printf("Update: %s\n", line);
}

static int send_frames(DaxHandle handle) {
    uint8_t payload[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const DaxMessage frames[] = {
        {.protocol = DAX_PROTOCOL_CAN_FD,
         .arbitrationId = 0x456,
         .dataLength = sizeof payload,
         .hasExtraData = 1,
         .extraData = payload},
        {.protocol = DAX_PROTOCOL_CAN, .arbitrationId = 0x123, .dataLength = 2, .data = {0xCA, 0xFE}},
    };
    return vyrdaxTxMessages(handle, frames, DAX_NETWORK_HS_CAN, 2);
}

static void print_frame(DaxHandle handle, const DaxMessage* frame) {
    double seconds = 0;
    vyrdaxGetTimeStampForMsg(handle, frame, &seconds);
    printf("%.6f  %s  %-6s  %03X ", seconds, frame->status & DAX_STATUS_TRANSMITTED ? "tx" : "rx",
           frame->protocol == DAX_PROTOCOL_CAN_FD ? "CAN FD" : "CAN", (unsigned)frame->arbitrationId);

    const uint8_t* data = frame->hasExtraData ? frame->extraData : frame->data;
    for (int i = 0; i < frame->dataLength; ++i) printf(" %02X", data[i]);
    printf("\n");
}

/* Until enough frames have come or the bus is quiet. Fails when the device is lost. */
static int print_traffic(DaxHandle handle) {
    static DaxMessage frames[DAX_MAX_MESSAGES];
    int32_t count = 0;
    int32_t errors = 0;
    for (int32_t printed = 0; printed < FRAMES_TO_PRINT; printed += count) {
        if (vyrdaxWaitForRxMessagesWithTimeOut(handle, QUIET_MS) == 0) break;
        if (!vyrdaxGetMessages(handle, frames, &count, &errors)) return 0;
        for (int32_t i = 0; i < count; ++i) print_frame(handle, &frames[i]);
    }
    return 1;
}

static void print_last_error(DaxHandle handle) {
    uint32_t code = 0;
    if (!vyrdaxGetLastAPIError(handle, &code)) return;

    char title[DAX_MAX_ERROR_TEXT];
    char details[DAX_MAX_ERROR_TEXT];
    int32_t title_length = sizeof title;
    int32_t details_length = sizeof details;
    int32_t severity = 0;
    int32_t restart_needed = 0;
    vyrdaxGetErrorInfo((int32_t)code, title, details, &title_length, &details_length, &severity,
                       &restart_needed);
    fprintf(stderr, "Error %u: %s\n", (unsigned)code, title);
}

static const char usage[] =
    "usage: vyrdax-demo\n"
    "Lists the devices, opens the first (updating its firmware), sends a CAN and a CAN FD frame,\n"
    "and prints what is on the bus.\n";

int main(int argc, char** argv) {
    const int status = read_options(argc, argv, usage, NULL, NULL);
    if (status >= 0) return status;

    DaxDevice devices[DAX_MAX_DEVICES];
    int32_t count = DAX_MAX_DEVICES;
    if (!vyrdaxFindDevices(devices, &count, NULL, 0, NULL) || count == 0) {
        fprintf(stderr, "No device found\n");
        return EXIT_FAILURE;
    }
    print_devices(devices, count);

    vyrdaxSetReflashCallback(print_progress);
    DaxHandle handle = 0;
    if (!vyrdaxOpenDevice(&devices[0], &handle, NULL, 0, 0, NULL)) {
        fprintf(stderr, "The device did not open\n");
        return EXIT_FAILURE;
    }
    printf("Opened, firmware %u.%u\n", (unsigned)devices[0].firmwareMajor,
           (unsigned)devices[0].firmwareMinor);

    const int ok = send_frames(handle) && print_traffic(handle);
    if (!ok) print_last_error(handle);

    vyrdaxClosePort(handle, NULL);
    vyrdaxFreeObject(handle);
    printf("Closed\n");
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
