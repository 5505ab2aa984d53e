// Where each structure keeps what a name or a bit rate reaches. These are the devices' formats, so they are
// written out here rather than taken from the headers that they check.
#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/layout.h"

namespace vyrdax::test {
namespace {

using enum DeviceType;

// One structure as the device stores it. The type and the board together choose the layout that it
// is checked against, which is why Quarrin has two entries: 792 bytes on the default board and 310
// on Sprett, with different rows. The entry is written by hand, so a changed offset in the
// settings headers cannot change both sides of the comparison at once.
struct StructureRows {
    DeviceType type;
    // Bytes in the whole structure, not the end of the last listed row. What no name or bit rate
    // reaches is left out of the rows: ZebTarn2 is 170 bytes long while its last row starts at 46.
    size_t size;
    // Rows stand in the order in which the layout lists them, which is not by offset: canfd1@14
    // follows can8@156 on Talmo2. Neighbouring literals are joined with nothing between them, so a
    // piece that is followed by another must end with a space. Without it can8@156:97 and
    // canfd1@14:1 would become one word that matches no row.
    const char* rows;
    // Stands last so that an entry can leave it out; the Sprett entry for Quarrin is the one that
    // sets it.
    BoardKind board = BoardKind::Talmo;
};

// A row is name@offset, then +width for a whole value that is not 16 bits wide, then r for one that only
// reads by name, w for one that only writes and - for one that no name reaches, then :network when a bit rate
// reaches it.
// clang-format off
const StructureRows kStructures[] = {
    {Talmo2, 936,
     "can1@2:1 can2@24:2 can3@46:42 can4@68:44 can5@90:61 can6@112:62 can7@134:96 can8@156:97 "
     "canfd1@14:1 canfd2@36:2 canfd3@58:42 canfd4@80:44 canfd5@102:61 canfd6@124:62 canfd7@146:96 "
     "canfd8@168:97 swcan1@178:3 swcan2@194:68 lsftcan1@210:4 lsftcan2@222:99 lin1@234:16 lin2@246:48 "
     "lin3@258:49 lin4@270:50 lin5@282 lin6@872 iso9141_kwp_settings_1@310:9 "
     "iso9141_kwp_settings_2@426:14 iso9141_kwp_settings_3@542:41 iso9141_kwp_settings_4@658:47 "
     "iso_parity_1@424 iso_parity_2@540 iso_parity_3@656 iso_parity_4@772 iso_msg_termination_1@774 "
     "iso_msg_termination_2@776 iso_msg_termination_3@778 iso_msg_termination_4@780 "
     "network_enables@192 network_enables_2@208 network_enables_3@786 network_enabled_on_boot@304 "
     "pwm_man_timeout@298+4 pwr_man_enable@302 misc_io_initial_ddr@244 misc_io_initial_latch@256 "
     "misc_io_analog_enable@292 misc_io_report_period@268 misc_io_on_report_events@280 "
     "ain_sample_period@294 ain_threshold@296 iso15765_separation_time_offset@306 perf_en@0 "
     "text_api@792 selectable_network@790"},
    {Talmo3, 1722,
     "can1@36:1 can2@58:2 can3@80:42 can4@102:44 can5@124:61 can6@146:62 can7@168:96 can8@190:97 "
     "can9@668:534 can10@690:535 can11@712:536 can12@734:537 can13@756:538 can14@778:539 can15@800:540 "
     "can16@822:541 canfd1@48:1 canfd2@70:2 canfd3@92:42 canfd4@114:44 canfd5@136:61 canfd6@158:62 "
     "canfd7@180:96 canfd8@202:97 canfd9@680:534 canfd10@702:535 canfd11@724:536 canfd12@746:537 "
     "canfd13@768:538 canfd14@790:539 canfd15@812:540 canfd16@834:541 swcan1@844:3 swcan2@858:68 "
     "lsftcan1@872:4 lsftcan2@884:99 lin1@212:16 lin2@222:48 lin3@920:49 lin4@930:50 lin5@940:84 "
     "lin6@950:98 lin7@960:542 lin8@970:543 iso9141_kwp_settings_1@232:9 iso9141_kwp_settings_2@350:14 "
     "iso9141_kwp_settings_3@980:41 iso9141_kwp_settings_4@1098:47 iso9141_kwp_settings_5@1216 "
     "iso9141_kwp_settings_6@1334 iso_parity_1@346 iso_parity_2@464 iso_parity_3@1094 "
     "iso_parity_4@1212 iso_parity_5@1330 iso_parity_6@1448 iso_msg_termination_1@348 "
     "iso_msg_termination_2@466 iso_msg_termination_3@1096 iso_msg_termination_4@1214 "
     "iso_msg_termination_5@1332 iso_msg_termination_6@1450 network_enables@24 network_enables_2@26 "
     "network_enables_3@28 network_enables_4@30 network_enables_5@1456 network_enables_6@1458 "
     "network_enables_7@1460 network_enables_8@1462 network_enabled_on_boot@2 pwm_man_timeout@32+4 "
     "pwr_man_enable@6 misc_io_initial_ddr@580 misc_io_initial_latch@582 misc_io_analog_enable@574 "
     "misc_io_report_period@570 misc_io_on_report_events@4 ain_threshold@572 "
     "iso15765_separation_time_offset@8 perf_en@0 text_api@480"},
    {Talmo3FlexRay, 1372,
     "can1@36:1 can2@58:2 can3@80:42 can4@102:44 can5@124:61 can6@146:62 can7@168:96 can8@190:97 "
     "can9@668:534 can10@690:535 can11@712:536 can12@734:537 can13@756:538 can14@778:539 can15@800:540 "
     "canfd1@48:1 canfd2@70:2 canfd3@92:42 canfd4@114:44 canfd5@136:61 canfd6@158:62 canfd7@180:96 "
     "canfd8@202:97 canfd9@680:534 canfd10@702:535 canfd11@724:536 canfd12@746:537 canfd13@768:538 "
     "canfd14@790:539 canfd15@812:540 lin1@212:16 lin2@222:48 lin3@846:49 lin4@856:50 "
     "iso9141_kwp_settings_1@232:9 iso9141_kwp_settings_2@350:14 iso9141_kwp_settings_3@866:41 "
     "iso9141_kwp_settings_4@984:47 iso_parity_1@346 iso_parity_2@464 iso_parity_3@980 "
     "iso_parity_4@1098 iso_msg_termination_1@348 iso_msg_termination_2@466 iso_msg_termination_3@982 "
     "iso_msg_termination_4@1100 network_enables@24 network_enables_2@26 network_enables_3@28 "
     "network_enables_4@30 network_enables_5@1102 network_enables_6@1104 network_enables_7@1106 "
     "network_enables_8@1108 network_enabled_on_boot@2 pwm_man_timeout@32+4 pwr_man_enable@6 "
     "misc_io_initial_ddr@580 misc_io_initial_latch@582 misc_io_analog_enable@574 "
     "misc_io_report_period@570 misc_io_on_report_events@4 ain_threshold@572 "
     "iso15765_separation_time_offset@8 perf_en@0 text_api@480"},
    {Talmo3T1sLin, 1594,
     "can1@36:1 can2@58:2 can3@80:42 can4@102:44 can5@124:61 can6@146:62 can7@168:96 can8@190:97 "
     "canfd1@48:1 canfd2@70:2 canfd3@92:42 canfd4@114:44 canfd5@136:61 canfd6@158:62 canfd7@180:96 "
     "canfd8@202:97 lin1@212:16 lin2@222:48 lin3@1020:49 lin4@1030:50 lin5@1040:84 lin6@1050:98 "
     "lin7@1060:542 lin8@1070:543 lin9@1080:563 lin10@1090:564 iso9141_kwp_settings_1@232:9 "
     "iso9141_kwp_settings_2@350:14 iso9141_kwp_settings_3@1100:41 iso9141_kwp_settings_4@1218:47 "
     "iso_parity_1@346 iso_parity_2@464 iso_parity_3@1214 iso_parity_4@1332 iso_msg_termination_1@348 "
     "iso_msg_termination_2@466 iso_msg_termination_3@1216 iso_msg_termination_4@1334 "
     "network_enables@24 network_enables_2@26 network_enables_3@28 network_enables_4@30 "
     "network_enables_5@1338 network_enables_6@1340 network_enables_7@1342 network_enables_8@1344 "
     "network_enabled_on_boot@2 pwm_man_timeout@32+4 pwr_man_enable@6 misc_io_initial_ddr@580 "
     "misc_io_initial_latch@582 misc_io_analog_enable@574 misc_io_report_period@570 "
     "misc_io_on_report_events@4 ain_threshold@572 iso15765_separation_time_offset@8 perf_en@0 "
     "text_api@480"},
    {Quarrin, 792,
     "can1@0-:1 can2@12-:2 can3@24-:42 can4@36-:44 can5@744-:61 can6@756-:62 swcan1@48-:3 "
     "swcan2@778-:68 lsftcan1@62-:4 lin1@74-:16 lin2@84-:48 lin3@94-:49 lin4@104-:50 lin5@768-:84 "
     "iso9141_kwp_settings_1@152-:9 iso9141_kwp_settings_2@276-:14 iso9141_kwp_settings_3@394-:41 "
     "iso9141_kwp_settings_4@512-:47 cgi_baud@116-:53"},
    {Quarrin, 310,
     "can1@38-:1 can2@60-:2 can3@82-:42 can4@104-:44 can5@126-:61 can6@148-:62 can7@170-:96 "
     "canfd1@50-:1 canfd2@72-:2 canfd3@94-:42 canfd4@116-:44 canfd5@138-:61 canfd6@160-:62 "
     "canfd7@182-:96", BoardKind::Sprett},
    {Mendo2, 918,
     "can1@36:1 can2@58:2 can3@80:42 can4@102:44 can5@124:61 can6@146:62 can7@168:96 can8@190:97 "
     "canfd1@48:1 canfd2@70:2 canfd3@92:42 canfd4@114:44 canfd5@136:61 canfd6@158:62 canfd7@180:96 "
     "canfd8@202:97 lin1@212:16 lin2@222:48 iso9141_kwp_settings_1@232:9 iso9141_kwp_settings_2@350:14 "
     "iso_parity_1@346 iso_parity_2@464 iso_msg_termination_1@348 iso_msg_termination_2@466 "
     "network_enables@24 network_enables_2@26 network_enables_3@28 network_enabled_on_boot@2 "
     "pwm_man_timeout@32+4 pwr_man_enable@6 misc_io_initial_ddr@580 misc_io_initial_latch@582 "
     "misc_io_analog_enable@574 misc_io_report_period@570 misc_io_on_report_events@4 ain_threshold@572 "
     "iso15765_separation_time_offset@8 perf_en@0 text_api@480"},
    {DravikConnect, 628,
     "can1@24:1 can2@46:2 can3@68:42 can4@90:44 can5@112:61 can6@134:62 can7@156:96 can8@178:97 "
     "canfd1@36:1 canfd2@58:2 canfd3@80:42 canfd4@102:44 canfd5@124:61 canfd6@146:62 canfd7@168:96 "
     "canfd8@190:97 lin1@200:16 lin2@210:48 iso9141_kwp_settings_1@220:9 iso9141_kwp_settings_2@338:14 "
     "iso_parity_1@334 iso_parity_2@452 iso_msg_termination_1@336 iso_msg_termination_2@454 "
     "network_enables@16 network_enables_2@18 network_enables_3@20 network_enabled_on_boot@2 "
     "pwm_man_timeout@12+4 pwr_man_enable@6 misc_io_initial_ddr@576 misc_io_initial_latch@578 "
     "misc_io_analog_enable@570 misc_io_report_period@566 misc_io_on_report_events@4 ain_threshold@568 "
     "iso15765_separation_time_offset@8 perf_en@0 text_api@480"},
    {ZebOrla, 776,
     "can1@214:1 can2@236:2 can3@258:42 can4@280:44 can5@302:61 can6@324:62 can7@346:96 can8@368:97 "
     "canfd1@226:1 canfd2@248:2 canfd3@270:42 canfd4@292:44 canfd5@314:61 canfd6@336:62 canfd7@358:96 "
     "canfd8@380:97 swcan1@390:3 swcan2@406:68 lin1@422:16 iso9141_kwp_settings_1@458 iso_parity_1@572 "
     "iso_msg_termination_1@574 network_enables@404 network_enables_2@420 network_enables_3@580 "
     "network_enables_4@730 network_enabled_on_boot@452 pwm_man_timeout@446+4 pwr_man_enable@450 "
     "misc_io_initial_ddr@432 misc_io_initial_latch@434 misc_io_analog_enable@440 "
     "misc_io_report_period@436 misc_io_on_report_events@438 ain_sample_period@442 ain_threshold@444 "
     "iso15765_separation_time_offset@454 perf_en@0 text_api@586w selectable_network@584"},
    {ZebOrla2, 1204,
     "can1@6:1 can2@28:2 can3@50:42 can4@72:44 can5@94:61 can6@116:62 can7@138:96 can8@160:97 "
     "canfd1@18:1 canfd2@40:2 canfd3@62:42 canfd4@84:44 canfd5@106:61 canfd6@128:62 canfd7@150:96 "
     "canfd8@172:97 lin1@410:16 lin2@830:48 iso9141_kwp_settings_1@198:9 iso9141_kwp_settings_2@842:14 "
     "iso_parity_1@312 iso_parity_2@956 iso_msg_termination_1@314 iso_msg_termination_2@958 "
     "network_enables@182 network_enables_2@184 network_enables_3@320 network_enables_4@768 "
     "network_enables_5@822 network_enables_6@824 network_enables_7@826 network_enables_8@828 "
     "network_enabled_on_boot@192 pwm_man_timeout@186+4 pwr_man_enable@190 "
     "iso15765_separation_time_offset@194 perf_en@4 text_api@324w"},
    {ZebVenn2, 422,
     "can1@54:1 can2@76:2 canfd1@66:1 canfd2@88:2 lin1@102 iso9141_kwp_settings_1@138w "
     "iso_parity_1@252 iso_msg_termination_1@254 network_enables@98 network_enables_2@100 "
     "network_enables_3@260 network_enabled_on_boot@132 pwm_man_timeout@126+4 pwr_man_enable@130 "
     "misc_io_initial_ddr@112r misc_io_initial_latch@114r misc_io_analog_enable@120r "
     "misc_io_report_period@116r misc_io_on_report_events@118r ain_sample_period@122r "
     "ain_threshold@124r iso15765_separation_time_offset@134 perf_en@0 text_api@266w "
     "selectable_network@264-"},
    {ZebBrunnel, 1026,
     "can1@6:1 can2@28:2 can3@50:42 can4@72:44 can5@94:61 can6@116:62 canfd1@18:1 canfd2@40:2 "
     "canfd3@62:42 canfd4@84:44 canfd5@106:61 canfd6@128:62 lin1@412:16 iso9141_kwp_settings_1@154 "
     "iso_parity_1@268 iso_msg_termination_1@270 network_enables@138 network_enables_2@140 "
     "network_enables_3@276 network_enables_4@632 network_enables_5@702 network_enables_6@704 "
     "network_enables_7@706 network_enables_8@708 network_enabled_on_boot@148 pwm_man_timeout@142+4 "
     "pwr_man_enable@146 iso15765_separation_time_offset@150 perf_en@4 text_api@280w"},
    {ZebBrunnel2, 2400,
     "can1@10:1 can3@32:42 can4@54:44 can5@76:61 canfd1@22:1 canfd3@44:42 canfd4@66:44 canfd5@88:61 "
     "lin1@1456:16 lin2@1466:48 lin3@1476:49 lin4@1486:50 lin5@1496:84 lin6@1506:98 lin7@1516:542 "
     "lin8@1526:543 lin9@1536:563 lin10@1546:564 lin11@2080:565 lin12@2090:566 lin13@2100:567 "
     "lin14@2110:568 lin15@2120:569 lin16@2130:570 iso9141_kwp_settings_1@98:9 "
     "iso9141_kwp_settings_2@216:14 iso9141_kwp_settings_3@334:41 iso9141_kwp_settings_4@452:47 "
     "iso9141_kwp_settings_5@570 iso9141_kwp_settings_6@688 iso9141_kwp_settings_7@806 "
     "iso9141_kwp_settings_8@924 iso9141_kwp_settings_9@1042 iso9141_kwp_settings_10@1160 "
     "iso_parity_1@212 iso_parity_2@330 iso_parity_3@448 iso_parity_4@566 iso_parity_5@684 "
     "iso_parity_6@802 iso_parity_7@920 iso_parity_8@1038 iso_parity_9@1156 iso_parity_10@1274 "
     "iso_msg_termination_1@214 iso_msg_termination_2@332 iso_msg_termination_3@450 "
     "iso_msg_termination_4@568 iso_msg_termination_5@686 iso_msg_termination_6@804 "
     "iso_msg_termination_7@922 iso_msg_termination_8@1040 iso_msg_termination_9@1158 "
     "iso_msg_termination_10@1276 network_enables@1278 network_enables_2@1280 network_enables_3@1282 "
     "network_enables_4@1284 network_enables_5@1286 network_enables_6@1288 network_enables_7@1290 "
     "network_enables_8@1292 network_enabled_on_boot@8 pwm_man_timeout@1324+4 pwr_man_enable@1328 "
     "iso15765_separation_time_offset@1322 perf_en@4 text_api@1366"},
    {ZebFaywick2, 742,
     "can1@10:1 can3@32:42 canfd1@22:1 canfd3@44:42 lin1@456:16 iso9141_kwp_settings_1@54:9 "
     "iso_parity_1@168 iso_msg_termination_1@170 network_enables@172 network_enables_2@174 "
     "network_enables_3@176 network_enables_4@178 network_enables_5@448 network_enables_6@450 "
     "network_enables_7@452 network_enables_8@454 network_enabled_on_boot@8 pwm_man_timeout@210+4 "
     "pwr_man_enable@214 iso15765_separation_time_offset@208 perf_en@4 text_api@252"},
    {ZebFaywick3, 918,
     "can1@10:1 can3@32:42 canfd1@22:1 canfd3@44:42 lin1@568:16 iso9141_kwp_settings_1@54:9 "
     "iso_parity_1@168 iso_msg_termination_1@170 network_enables@172 network_enables_2@174 "
     "network_enables_3@176 network_enables_4@178 network_enables_5@180 network_enables_6@182 "
     "network_enables_7@184 network_enables_8@186 network_enabled_on_boot@8 pwm_man_timeout@218+4 "
     "pwr_man_enable@222 iso15765_separation_time_offset@216 perf_en@4 text_api@260"},
    {ZebA2B, 416,
     "can1@6:1 can3@28:42 canfd1@18:1 canfd3@40:42 lin1@50:16 iso9141_kwp_settings_1@60:9 "
     "iso_parity_1@174 iso_msg_termination_1@176 network_enables@178 network_enables_2@180 "
     "network_enables_3@182 network_enables_4@184 network_enables_5@332 network_enables_6@334 "
     "network_enables_7@336 network_enables_8@338 network_enabled_on_boot@4 pwm_man_timeout@274+4 "
     "pwr_man_enable@278 iso15765_separation_time_offset@232 perf_en@0"},
    {ZebDunmere, 400,
     "can1@2-:1 can3@24-:42 canfd1@14-:1 canfd3@36-:42 lin1@46-:16 iso9141_kwp_settings_1@90-:9"},
    {ZebOttery, 348,
     "can1@2-:1 can3@24-:42 canfd1@14-:1 canfd3@36-:42 lin1@46-:16 iso9141_kwp_settings_1@90-:9"},
    {ZebWBMS, 156,
     "can1@10:1 can3@32:42 canfd1@22:1 canfd3@44:42 network_enables@54 network_enables_2@56 "
     "network_enables_3@58 network_enabled_on_boot@96 perf_en@0"},
    {ZebTarn2, 170,
     "network_enables@38 network_enables_2@40 network_enables_3@44 network_enabled_on_boot@42 "
     "perf_en@0 text_api@46w"},
    {ZebTarn3, 68,
     "network_enables@50 network_enables_2@52 network_enables_3@56 network_enables_5@60 "
     "network_enables_6@62 network_enables_7@64 network_enables_8@66 network_enabled_on_boot@54 "
     "perf_en@0"},
    {ZebTarnT1S, 160,
     "network_enables_2@8 network_enables_3@10 network_enables_5@14 network_enables_6@16 "
     "network_enables_7@18 network_enables_8@20 network_enabled_on_boot@4 pwm_man_timeout@38+4 "
     "pwr_man_enable@42 perf_en@0"},
    {ZebTarrow, 86,
     "network_enables@68 network_enables_2@70 network_enables_3@72 network_enables_4@74 "
     "network_enables_5@76 network_enables_6@78 network_enables_7@80 network_enables_8@82 "
     "network_enabled_on_boot@66 perf_en@0"},
    {Pellmark4_4, 342,
     "can1@2:1 can2@24:42 can3@46:44 can4@68:61 canfd1@14:1 canfd2@36:42 canfd3@58:44 canfd4@80:61 "
     "lin1@94 iso9141_kwp_settings_1@110 iso_parity_1@224 iso_msg_termination_1@226 network_enables@90 "
     "network_enables_2@92 network_enables_3@228 network_enabled_on_boot@104 perf_en@0 text_api@230"},
    {Pellmark4_2, 148,
     "can1@2:1 can2@24:42 canfd1@14:1 canfd2@36:42 network_enables@46+8 network_enabled_on_boot@68"},
    {Pellmark4_IND, 228,
     "can1@0:1 can2@22:42 canfd1@12:1 canfd2@34:42 lin1@52:16 iso9141_kwp_settings_1@62:9 "
     "iso_parity_1@176 iso_msg_termination_1@178 network_enables@192 network_enables_2@194 "
     "network_enables_3@196 network_enabled_on_boot@190 perf_en@186"},
    {DaxMossel, 370,
     "can1@2-:1 can2@24-:42 can3@46-:44 can4@68-:61 canfd1@14-:1 canfd2@36-:42 canfd3@58-:44 "
     "canfd4@80-:61 swcan1@90-:3 lin1@104-:16 iso9141_kwp_settings_1@114-:9"},
    {Ambrel, 64,
     "can1@4:1 swcan1@16 lsftcan1@30 network_enables@42 network_enabled_on_boot@44 "
     "pwm_man_timeout@50+4 pwr_man_enable@54 perf_en@48"},
};
// clang-format on

std::string Describe(const SettingRow& row) {
    // Turns a layout row into the notation of the table, so the parts must be added in the table's
    // order: name, offset, width, access, network. On ZebTarnT1S pwm_man_timeout, 4 bytes at 38
    // and open both ways, comes out as pwm_man_timeout@38+4. On Quarrin can2 at 12, which no name
    // reaches, comes out as can2@12-:2.
    std::ostringstream text;
    text << row.name << '@' << row.offset;
    // Relies on the order of SettingKind: the plain number kinds must come up to U64 and the
    // record kinds after it. A number kind added after U64 would lose its width here, and a record
    // kind put before it could gain one.
    const bool whole = row.kind <= SettingKind::U64;  // the kinds that are not records
    // Two bytes are left unsaid, so network_enables@192 means 16 bits while Pellmark4_2's
    // network_enables@46+8 means 64. A record such as can1 shows no width, so one that grows is
    // noticed through the offsets after it or the total size.
    if (whole && row.size != sizeof(uint16_t)) text << '+' << row.size;
    // The outer test lets through rows that lack at least one direction, so readable in the inner
    // choice means readable and not writable. ZebVenn2 shows the three marks:
    // misc_io_initial_ddr@112r, text_api@266w and selectable_network@264-.
    if (!row.readable || !row.writable) text << (row.readable ? "r" : row.writable ? "w" : "-");
    // A row without a network may still be reached by name, but not by a bit rate. Talmo2's
    // lin5@282 gets no suffix here, and bit_rates_test.cpp expects network 84 to fail on that
    // model.
    if (row.network != kNoNetwork) text << ':' << row.network;
    return text.str();
}

std::vector<std::string> RowsOf(DeviceType type, BoardKind board = BoardKind::Talmo) {
    std::vector<std::string> rows;
    const auto layout = GetSettingsLayout(type, board);
    // A type and board without a layout give an empty list, so a comparison shows the rows as
    // missing instead of reading through an empty result.
    for (const SettingRow& row : layout ? layout->rows : std::vector<SettingRow>{})
        rows.push_back(Describe(row));
    return rows;
}

// Splits at white space, so the tables can be wrapped freely. Runs of spaces count as one, and an
// empty string gives no words.
std::vector<std::string> Words(std::string_view text) {
    // The braces matter: with round brackets this line would declare a function named words. The
    // view is copied into a string because the stream is built from one.
    std::istringstream words{std::string(text)};
    // The first iterator reads a word at a time and the second, made from nothing, marks the end
    // of the stream. They are not strings, so the braces choose the vector's range constructor and
    // not a list of two elements.
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// When a field is inserted or widened in a header, the offsets of those behind it move and the
// failure shows them by name. The table follows the devices, so an entry should change when the
// device's format does and not merely to match a header.
TEST(Layouts, EveryStructureKeepsItsFieldsWhereTheDeviceHasThem) {
    // Keeps an entry from dropping out of the table unnoticed; adding a structure means raising
    // this number. The 28 entries cover 27 types, as Quarrin is there twice.
    ASSERT_EQ(std::size(kStructures), 28u);
    for (const StructureRows& structure : kStructures) {
        // The two Quarrin entries carry the same code, so a failure in one of them is told apart
        // by its size and rows.
        SCOPED_TRACE(ToCode(structure.type));
        // The size needs its own check because the rows say nothing about the tail: ZebDunmere and
        // ZebOttery have the same rows but are 400 and 348 bytes long. The result is dereferenced
        // at once, so an entry needs a layout for its type and board.
        EXPECT_EQ(GetSettingsLayout(structure.type, structure.board)->size, structure.size);
        // Order and number both count, so an extra row in the layout fails as surely as a missing
        // one.
        EXPECT_THAT(RowsOf(structure.type, structure.board),
                    testing::ElementsAreArray(Words(structure.rows)));
    }
}

// The other model of a shared structure files other networks: these rows become those.
TEST(Layouts, ModelsThatShareAStructureFileTheirOwnNetworks) {
    // A model that uses another's structure keeps its offsets, and what differs is the network
    // after the colon. Networks can be gained, as with Tovel's lin5@282:84, or lost, as with
    // Pellmark4_1's can2@24. Pellmark4_2EL has both: can3 and can4 lose 44 and 61, while lin1 and
    // iso9141_kwp_settings_1 gain 16 and 9.
    const struct {
        DeviceType type;
        // Used for type alone. The structure in sharing is looked up on the default board, so
        // Tovel on Lorrit is compared with Talmo2 on Talmo.
        BoardKind board;
        DeviceType sharing;
        // Words are paired by position, so both strings need the same number of them. A word in
        // before must be spelled exactly as Describe writes it for the sharing model, network
        // included.
        std::string_view before, after;
    } cases[] = {
        {Tovel, BoardKind::Lorrit, Talmo2, "lin5@282 lin6@872", "lin5@282:84 lin6@872:98"},
        {Pellmark4_2EL, BoardKind::Talmo, Pellmark4_4,
         "can3@46:44 can4@68:61 canfd3@58:44 canfd4@80:61 lin1@94 iso9141_kwp_settings_1@110",
         "can3@46 can4@68 canfd3@58 canfd4@80 lin1@94:16 iso9141_kwp_settings_1@110:9"},
        {Pellmark4_1, BoardKind::Talmo, Pellmark4_2, "can2@24:42 canfd2@36:42", "can2@24 canfd2@36"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToCode(c.type));
        // Starts from what the code gives for the sharing model, not from the table, so an error
        // common to both models does not show here; the test above is the one that catches it.
        std::vector<std::string> rows = RowsOf(c.sharing);
        const std::vector<std::string> before = Words(c.before);
        const std::vector<std::string> after = Words(c.after);
        for (size_t i = 0; i < before.size(); ++i) {
            // Looks for the whole word, so a row whose offset or network has changed is not found.
            // For Pellmark4_1 the search finds can2@24:42, which then becomes can2@24.
            const auto row = std::ranges::find(rows, before[i]);
            // Stops before a write through the end of the list and names the row that was not
            // found. Being an ASSERT, it leaves the whole test, so later cases are not run.
            ASSERT_NE(row, rows.end()) << before[i];
            *row = after[i];
        }
        // Rows were replaced in place, so their order still counts, and those that the case does
        // not mention must be the same in both models. A network that differs without being listed
        // therefore fails too.
        EXPECT_EQ(RowsOf(c.type, c.board), rows);
    }
}

}  // namespace
}  // namespace vyrdax::test
