/* The rest of the device's hardware: power, lines, UARTs, SPI keys, fault injection, A2B and wBMS. */
#ifndef VYRDAX_PERIPHERALS_H
#define VYRDAX_PERIPHERALS_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* ---- Power ---- */

/* The device goes to sleep after `delay_ms`. The sleep modes depend on the model. */
VYRDAX_API int vyrdaxRequestEnterSleepMode(DaxHandle handle, uint16_t delay_ms, uint16_t mode);

/* Backup power bridges a loss of supply. The two readings are 1 or 0, from the latest status report. */
VYRDAX_API int vyrdaxSetBackupPowerEnabled(DaxHandle handle, uint32_t enable);
VYRDAX_API int vyrdaxGetBackupPowerEnabled(DaxHandle handle, uint32_t* enabled);
VYRDAX_API int vyrdaxGetBackupPowerReady(DaxHandle handle, uint32_t* ready);

/* The vehicle's supply voltage, which is measured while the monitor is on. Both fail for a model
   without a monitor. */
VYRDAX_API int vyrdaxEnableBusVoltageMonitor(DaxHandle handle, uint16_t enable);
VYRDAX_API int vyrdaxGetBusVoltage(DaxHandle handle, uint32_t* millivolts);

/* ---- Lines and lights ---- */

/* Sets the general-purpose lines. Every argument has one bit for each line; only the lines in `lines`
 * change. `outputs` are driven, to `levels`; a change on one of `reported` is sent to the host. */
VYRDAX_API int vyrdaxRequestSetDravikMiscIO(DaxHandle handle, uint32_t lines, uint32_t outputs,
                                            uint32_t levels, uint32_t pull_ups, uint32_t pull_downs,
                                            uint32_t reported);

/* The LEDs and their properties depend on the model. */
VYRDAX_API int vyrdaxSetLedProperty(DaxHandle handle, uint32_t led, uint32_t property, uint32_t value);

/* ---- UARTs ---- */

/* `written` receives the bytes that the device took, and the optional `status` the UART's status byte. */
VYRDAX_API int vyrdaxUartWrite(DaxHandle handle, uint32_t port, const uint8_t* data, uint64_t length,
                               uint64_t* written, uint8_t* status);

/* Takes out up to `size` bytes that the UART has received. `count` receives how many, which may be none. */
VYRDAX_API int vyrdaxUartRead(DaxHandle handle, uint32_t port, uint8_t* data, uint64_t size, uint64_t* count,
                              const void* reserved);

VYRDAX_API int vyrdaxUartGetBaudrate(DaxHandle handle, uint32_t port, uint32_t* baud_rate);
VYRDAX_API int vyrdaxUartSetBaudrate(DaxHandle handle, uint32_t port, uint32_t baud_rate);

/* ---- SPI keys ---- */

enum { DAX_SPI_KEY_SIZE = 16 };

/* `size` must be DAX_SPI_KEY_SIZE. A key cannot be read back: `is_set` receives only 1 or 0. */
VYRDAX_API int vyrdaxSetSPIPortKey(DaxHandle handle, uint8_t port, const uint8_t* key, uint64_t size);
VYRDAX_API int vyrdaxCheckSPIPortKey(DaxHandle handle, uint8_t port, uint8_t* is_set);
VYRDAX_API int vyrdaxClearSPIPortKey(DaxHandle handle, uint8_t port);

/* ---- Fault injection on CAN ---- */

/* Has the device force `bit_count` bits, from `first_bit` on, to `level` in the next `frame_count` frames
 * whose identifier equals `id` in the bits of `id_mask`. `status` receives the device's status word. */
VYRDAX_API int vyrdaxEnableBitSmash(DaxHandle handle, uint16_t network_id, uint16_t first_bit,
                                    uint16_t bit_count, uint16_t level, uint16_t frame_count, uint32_t id,
                                    uint32_t id_mask, uint32_t* status);
VYRDAX_API int vyrdaxDisableBitSmash(DaxHandle handle);

/* ---- A2B ---- */

/* The sequence chart that the device holds: first its size in bytes, then the chart, which fails when
 * `size` is less than that. */
VYRDAX_API int vyrdaxGetA2BSequenceChartSize(DaxHandle handle, uint64_t* size);
VYRDAX_API int vyrdaxReadA2BSequenceChart(DaxHandle handle, uint8_t* chart, uint64_t size);

/* ---- Wireless battery management ---- */

/* Locks a manager against writes (`lock` not 0) or unlocks it; and resets it. */
VYRDAX_API int vyrdaxwBMSManagerWriteLock(DaxHandle handle, uint8_t manager, uint8_t lock);
VYRDAX_API int vyrdaxwBMSManagerReset(DaxHandle handle, uint8_t manager);

VYRDAX_END_DECLS

#endif
