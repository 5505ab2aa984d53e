/* A device's whole settings as one structure: read it, change fields, write it back.
 *
 *     DaxDeviceSettings settings;
 *     settings.type = DAX_SETTINGS_TALMO3;
 *     vyrdaxGetDeviceSettings(handle, &settings, sizeof settings.talmo3, DAX_CHANNEL_MAIN);
 *     settings.talmo3.can1.Baudrate = DAX_CAN_RATE_250000;
 *     vyrdaxSetDeviceSettings(handle, &settings, sizeof settings.talmo3, 0, DAX_CHANNEL_MAIN);
 *
 * A field has the same name and meaning in every structure, and vyrdaxGetDeviceParameters and
 * vyrdaxSetDeviceParameters know it by that name, except on a Quarrin or Tovel, which has no settings by
 * name. A reserved field is named after its offset; write it back as it was read.
 *
 * can1 to can8         HS CAN, MS CAN, then HS CAN2 to HS CAN7, except in settings/pellmark.h
 * can9 to can16        DW CAN 09 to 16. canfdN is the data phase of canN.
 * swcanN, lsftcanN, linN, iso9141_kwp_settings_N    the Nth network of that kind
 * iso_parity_N         0 to 2           iso_msg_termination_N    0 or 1
 * network_enables...   one bit for each network that is in use
 * perf_en, network_enabled_on_boot, pwr_man_enable, misc_io_analog_enable    0 or 1
 * pwm_man_timeout      the time-out of the power management
 * misc_io_...          the direction and level of the I/O pins at start, and when they are reported
 * ain_...              the sample period of the analog inputs, and their threshold from 0 to 100
 * linN/MasterSlaveIntervalBits      any number, of which the low four bits are kept: 20 keeps 4, 255 keeps 15
 * iso15765_separation_time_offset    -1563 to 1563. SLorritSettings, SZebOrlaSettings,
 *                      SZebOrla2Settings, SZebVenn2Settings and SZebBrunnelSettings read it as unsigned,
 *                      63973 to 65535 for -1563 to -1, and take those numbers too. The other structures
 *                      read it as signed.
 */
#ifndef VYRDAX_SETTINGS_H
#define VYRDAX_SETTINGS_H

#include <vyrdax/configuration.h>
#include <vyrdax/settings/pellmark.h>
#include <vyrdax/settings/talmo.h>
#include <vyrdax/settings/zeb.h>

VYRDAX_BEGIN_DECLS

/* The settings types. vyrdaxGetDeviceSettingsType tells which one a device uses. */
enum {
    DAX_SETTINGS_TALMO_ZOLV = 1,
    DAX_SETTINGS_LORRIT = 2,
    DAX_SETTINGS_ZEB_ORLA = 4,
    DAX_SETTINGS_ZEB_VENN2 = 5,
    DAX_SETTINGS_PELK4 = 6,
    DAX_SETTINGS_PELK412 = 7,
    DAX_SETTINGS_AMBREL = 8,
    DAX_SETTINGS_ZEB_TARN2 = 11,
    DAX_SETTINGS_PELK4_IND = 16,
    DAX_SETTINGS_ECU12 = 17,
    DAX_SETTINGS_SPRETT_ZOLVZ = 18,
    DAX_SETTINGS_UNASSIGNED = 19, /* no model reports it */
    DAX_SETTINGS_ZEB_BRUNNEL = 26,
    DAX_SETTINGS_ZEB_OTTERY = 27,
    DAX_SETTINGS_MENDO2 = 28,
    DAX_SETTINGS_ZEB_A2B = 31,
    DAX_SETTINGS_ZEB_DUNMERE = 32,
    DAX_SETTINGS_MOSSEL = 33,
    DAX_SETTINGS_ZEB_BMS = 34,
    DAX_SETTINGS_ZEB_TARN3 = 35,
    DAX_SETTINGS_TALMO3 = 36,
    DAX_SETTINGS_TALMO3_FLEXRAY = 37,
    DAX_SETTINGS_ZEB_FAYWICK = 38,
    DAX_SETTINGS_DRAVIK_CONNECT = 39,
    DAX_SETTINGS_ZEB_FAYWICK3 = 40,
    DAX_SETTINGS_ZEB_ORLA2 = 41,
    DAX_SETTINGS_ZEB_BRUNNEL2 = 42,
    DAX_SETTINGS_ZEB_TARN_T1S = 43,
    DAX_SETTINGS_ZEB_TARROW = 44,
    DAX_SETTINGS_TALMO3_T1S_LIN = 45
};

/* A settings type and, straight after it, the structure of that type. */
__extension__ typedef struct DaxDeviceSettings {
    uint32_t type; /* DAX_SETTINGS_* */
    union {
        STalmoZolvSettings talmo_zolv;
        SLorritSettings lorrit;
        SZebOrlaSettings zeb_orla;
        SZebVenn2Settings zeb_venn2;
        SPelk4Settings pelk4;
        Pelk412Settings pelk412;
        SAmbrelSettings ambrel;
        SZebTarn2Settings zeb_tarn2;
        Pelk4IndSettings pelk4_ind;
        uint8_t ecu12[358];
        SSprettZolvzSettings sprett_zolvz;
        uint8_t unassigned[56];
        SZebBrunnelSettings zeb_brunnel;
        SZebOtterySettings zeb_ottery;
        SMendo2Settings mendo2;
        SZebA2BSettings zeb_a2b;
        SZebDunmereSettings zeb_dunmere;
        SMosselSettings mossel;
        SZebBMSSettings zeb_bms;
        SZebTarn3Settings zeb_tarn3;
        STalmo3Settings talmo3;
        STalmo3FlexraySettings talmo3_flexray;
        SZebFaywickSettings zeb_faywick;
        SDravikConnectSettings dravik_connect;
        SZebFaywick3Settings zeb_faywick3;
        SZebOrla2Settings zeb_orla2;
        SZebBrunnel2Settings zeb_brunnel2;
        SZebTarnT1SSettings zeb_tarn_t1s;
        SZebTarrowSettings zeb_tarrow;
        STalmo3T1SLINSettings talmo3_t1s_lin;
    };
} DaxDeviceSettings;
VYRDAX_ASSERT_SIZE(DaxDeviceSettings, 4 + DAX_MAX_CONFIGURATION_SIZE);
VYRDAX_ASSERT_OFFSET(DaxDeviceSettings, talmo3, 4);

/* In all of the following, `size` bytes of the structure move, or all of it when `size` is larger or
 * negative. Nothing checks that the structure is the device's. A read that the device fails leaves zeros. A
 * write is saved when `save` is not 0. Each step may take 7 s. */

/* `settings->type` selects the structure; `size` does not count that field. `channel` is a DAX_CHANNEL_*. */
VYRDAX_API int vyrdaxGetDeviceSettings(DaxHandle handle, DaxDeviceSettings* settings, int32_t size,
                                       uint32_t channel);
VYRDAX_API int vyrdaxSetDeviceSettings(DaxHandle handle, const DaxDeviceSettings* settings, int32_t size,
                                       int32_t save, uint32_t channel);

/* These two pairs address the active unit: see vyrdaxSetActiveZolvChannel. */
VYRDAX_API int vyrdaxGetTalmo2Settings(DaxHandle handle, SLorritSettings* settings, int32_t size);
VYRDAX_API int vyrdaxSetTalmo2Settings(DaxHandle handle, const SLorritSettings* settings, int32_t size,
                                       int32_t save);
VYRDAX_API int vyrdaxGetTalmoZolvSettings(DaxHandle handle, STalmoZolvSettings* settings, int32_t size);
VYRDAX_API int vyrdaxSetTalmoZolvSettings(DaxHandle handle, const STalmoZolvSettings* settings, int32_t size,
                                          int32_t save);

/* These address the main unit. */
VYRDAX_API int vyrdaxGetZebOrlaSettings(DaxHandle handle, SZebOrlaSettings* settings, int32_t size);
VYRDAX_API int vyrdaxSetZebOrlaSettings(DaxHandle handle, const SZebOrlaSettings* settings, int32_t size,
                                        int32_t save);
VYRDAX_API int vyrdaxGetZebVenn2Settings(DaxHandle handle, SZebVenn2Settings* settings, int32_t size);
VYRDAX_API int vyrdaxSetZebVenn2Settings(DaxHandle handle, const SZebVenn2Settings* settings, int32_t size,
                                         int32_t save);
VYRDAX_API int vyrdaxGetPelk412Settings(DaxHandle handle, Pelk412Settings* settings, int32_t size);
VYRDAX_API int vyrdaxSetPelk412Settings(DaxHandle handle, const Pelk412Settings* settings, int32_t size,
                                        int32_t save);
VYRDAX_API int vyrdaxGetPelk4Settings(DaxHandle handle, SPelk4Settings* settings, int32_t size);
VYRDAX_API int vyrdaxSetPelk4Settings(DaxHandle handle, const SPelk4Settings* settings, int32_t size,
                                      int32_t save);

/* ---- The networks of expansion modules ----
 *
 * Both replace the id in place and read only its low 32 bits. */

/* From the id of a network on the main unit to that of the same network in a slot. Any `slot` but
 * DAX_CHANNEL_SLOT_A and DAX_CHANNEL_SLOT_B leaves the id as it is. */
VYRDAX_API int vyrdaxGetNetidforSlaveZolvs(uint64_t* network_id, int32_t slot);
/* The other way. */
VYRDAX_API int vyrdaxGetZolvSimpleNetid(uint64_t* network_id);

VYRDAX_END_DECLS

#endif
