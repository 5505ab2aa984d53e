/* Bit rates, settings by name and settings blocks. Unless they are saved, changes last until the device
 * restarts. */
#ifndef VYRDAX_CONFIGURATION_H
#define VYRDAX_CONFIGURATION_H

#include <vyrdax/handle.h>

VYRDAX_BEGIN_DECLS

/* ---- Bit rates ----
 *
 * Rates are in bit/s. Asking for a network that the model lacks changes nothing and succeeds. A Quarrin or
 * Tovel lacks each network that the settings of the unit in question hold no record of. */

/* Bits of `options`. */
enum {
    DAX_BIT_RATE_SAVE = 0x1,      /* keep the rate in the device's permanent settings */
    DAX_BIT_RATE_DATA_PHASE = 0x2 /* the rate of the CAN FD data phase, not the nominal one */
};

VYRDAX_API int vyrdaxSetBitRate(DaxHandle handle, uint32_t bit_rate, uint32_t network_id);
/* The rate of the CAN FD data phase. */
VYRDAX_API int vyrdaxSetFDBitRate(DaxHandle handle, uint32_t bit_rate, uint32_t network_id);
VYRDAX_API int vyrdaxSetBitRateEx(DaxHandle handle, uint32_t bit_rate, uint32_t network_id, uint32_t options);

/* Returns the clock of the network's CAN controller in Hz as the model states it, or 0 for a network that is
 * not CAN. It answers on a closed handle too.
 *
 * The bit-rate setters and the two calls below go by another figure: the clock that the device's settings
 * give the network. The two are the same wherever the settings hold the network, except on these models:
 *
 *   model                                  this call   the settings
 *   ZebOrla, ZebOrla2, ZebVenn2, ZebA2B,   20 MHz      80 MHz
 *   ZebBrunnel, ZebBrunnel2, ZebFaywick2,
 *   ZebFaywick3
 *   Talmo2                                 40 MHz (1)  80 MHz when `clock_select` of can1 is 1, else 40 MHz;
 *                                                      42 MHz for SW CAN and LSFT CAN
 *   Quarrin, Tovel                         80 MHz      by the unit's board: SLorritSettings as the Talmo2;
 *                                                      SSprettZolvzSettings 80 MHz; STalmoZolvSettings 20 MHz
 *                                                      for HS CAN and MS CAN (32 MHz when `clock_select` of
 *                                                      can1 is 2, 8 MHz when it is 3), 8 MHz for the other
 *                                                      HS CANs, 20 MHz for the SW CANs and LSFT CAN
 *
 *   (1) 80 MHz on one that has not reported a version of its CCHIP. */
VYRDAX_API int vyrdaxGetCANControllerClockFrequency(DaxHandle handle, uint32_t network_id);

/* Sets a CAN network's bit timing. `prescaler`, from 1, divides the clock that the settings give the network
 * (see above), not always the one that vyrdaxGetCANControllerClockFrequency answers; the rest are counts of
 * time quanta. It writes the fields by name, so it fails on a Quarrin or Tovel (see Settings by name). */
VYRDAX_API int vyrdaxSetCANParameters(DaxHandle handle, uint32_t network_id, uint32_t prescaler,
                                      uint32_t segment1, uint32_t segment2, uint32_t propagation,
                                      uint32_t sync_jump_width);

/* The same from the two bus-timing registers of an SJA1000 whose oscillator runs at `clock_hz`, converted for
 * the clock that the settings give the network. On a ZebOrla, BTR0 0x01 and BTR1 0x1C at 16 MHz (250 kbit/s)
 * become a prescaler of 20 and 16 quanta a bit: 250 kbit/s at the settings' 80 MHz, 62.5 kbit/s at the 20 MHz
 * that vyrdaxGetCANControllerClockFrequency answers. It fails on a Quarrin or Tovel, as the call above does.
 */
VYRDAX_API int vyrdaxSetCANParametersPhilipsSJA1000(DaxHandle handle, uint32_t network_id, uint32_t clock_hz,
                                                    uint32_t btr0, uint32_t btr1);

/* ---- Settings by name ----
 *
 * The failure value of these two is -1: for a bad handle, a null pointer, a lost link or settings that
 * cannot be read.
 *
 * A Quarrin or Tovel has no settings by name: every field of a get is ERROR, and every item of a set is
 * refused, so a set gives 0 with `error_index` 0 and changes nothing. Its settings are changed by the
 * bit-rate setters and as whole structures: vyrdaxGetDeviceSettings and vyrdaxSetDeviceSettings,
 * vyrdaxGetTalmo2Settings and vyrdaxGetTalmoZolvSettings and their setters, or vyrdaxGetConfiguration and
 * vyrdaxSendConfiguration. */

/* `names` is a list such as "can1/Baudrate,network_enables": a parameter, then after its first "/" a field
 * of it; one leading "/" is passed over. `values` receives one field for each, separated by commas, and a
 * terminator if there is room: a decimal number, or ERROR for a name that the device's settings lack (a
 * ZebTarn2 leaves such a field empty). Returns 1 when it wrote them, 0 when `names` holds none or is longer
 * than 1,024 characters, or -1 when they need more than `size` bytes. */
VYRDAX_API int vyrdaxGetDeviceParameters(DaxHandle handle, const char* names, char* values, int16_t size);

/* `items` is a list such as "can1/Baudrate=8,network_enables=3", of 1,024 characters at most: a longer one
 * gives -1 and changes nothing. An item begins with its parameter's name, not with "/". Either all are
 * applied (1) or none is: an item that is refused gives 0, and its position from 0 in the optional
 * `error_index`. Some models pass over a name that their settings lack instead of refusing it. The settings
 * are saved when `save` is exactly 1. */
VYRDAX_API int vyrdaxSetDeviceParameters(DaxHandle handle, const char* items, int32_t* error_index,
                                         int32_t save);

/* ---- Settings blocks ---- */

/* The units of a device with expansion modules. */
enum { DAX_CHANNEL_MAIN = 0, DAX_CHANNEL_SLOT_A = 1, DAX_CHANNEL_SLOT_B = 2 };

/* The active unit is the one whose block and features are meant; at first the main one. Setting a number
 * that is no DAX_CHANNEL_* value fails and makes the main unit active. Setting a slot succeeds on any
 * model, also on one without slots, such as the Talmo3: the calls that address the active unit, among them
 * vyrdaxGetConfiguration, then fail until the main unit is made active again. */
VYRDAX_API int vyrdaxGetActiveZolvChannel(DaxHandle handle, uint32_t* channel);
VYRDAX_API int vyrdaxSetActiveZolvChannel(DaxHandle handle, uint32_t channel);

/* The number of the settings structure that a unit uses. Fails for a unit that is not fitted. */
VYRDAX_API int vyrdaxGetDeviceSettingsType(DaxHandle handle, uint32_t channel, uint32_t* settings_type);

enum { DAX_MIN_CONFIGURATION_SIZE = 1024, DAX_MAX_CONFIGURATION_SIZE = 2400 };

/* Reads the active unit's block. `block` must hold DAX_MIN_CONFIGURATION_SIZE bytes, or `length` bytes if
 * that is more; a block that does not fit fails the call. On return `length` is the block's size. */
VYRDAX_API int vyrdaxGetConfiguration(DaxHandle handle, uint8_t* block, int32_t* length);

/* Writes and saves the active unit's block. Each step may take 7 s. */
VYRDAX_API int vyrdaxSendConfiguration(DaxHandle handle, const uint8_t* block, int32_t length);

/* Returns the active unit to its factory settings and saves them. May take 14 s. */
VYRDAX_API int vyrdaxLoadDefaultSettings(DaxHandle handle);

VYRDAX_END_DECLS

#endif
