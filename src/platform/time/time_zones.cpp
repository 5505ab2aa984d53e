#include "platform/time/time_zones.h"

#include <algorithm>
#include <mutex>

#include "platform/files/file_system.h"
#include "platform/no_destructor.h"
#include "platform/os/local_time.h"
#include "platform/text/number_parsing.h"
#include "platform/text/strings.h"
#include "platform/threads/fork_hooks.h"
#include "platform/time/zone_rule.h"

namespace vyrdax {
namespace {

constexpr size_t kLargestFile = size_t{4} << 20;

// A zoneinfo file's last line is the rule that holds from its last listed transition on.
std::optional<TimeZoneRecord> ReadZone(const std::string& name) {
    const bool is_path = name.starts_with('/');
    const std::string path = is_path ? name : os::ZoneInfoFolder() + "/" + name;
    std::string content = ReadWholeTextFile(path, kLargestFile).value_or("");
    if (!content.starts_with("TZif") || !content.ends_with('\n')) return std::nullopt;
    content.pop_back();
    auto zone = ParseZoneRule(content.substr(content.rfind('\n') + 1));
    if (zone && !is_path) zone->display_name = name;
    return zone;
}

// The database's index has a line "Z name ..." for each zone and "L zone name" for each further name.
std::vector<TimeZoneRecord> ReadAllZones() {
    const std::string index =
        ReadWholeTextFile(os::ZoneInfoFolder() + "/tzdata.zi", kLargestFile).value_or("");
    std::vector<TimeZoneRecord> zones;
    for (const std::string& line : SplitString(index, '\n')) {
        if (!line.starts_with("Z ") && !line.starts_with("L ")) continue;
        const auto words = SplitString(line, ' ');
        if (words.size() < 3) continue;
        if (auto zone = ReadZone(words[words[0] == "Z" ? 1 : 2])) zones.push_back(std::move(*zone));
    }
    std::ranges::stable_sort(zones, std::greater(), &TimeZoneRecord::bias);
    return zones;
}

struct ZoneList {
    std::mutex mutex;
    std::vector<TimeZoneRecord> zones;
};

NoDestructor<ZoneList>& ZoneStorage() {
    static NoDestructor<ZoneList> list;
    return list;
}

ZoneList& ProcessZones() {
    return *ZoneStorage();
}

// Reading the list takes a while, and a fork does not wait for it: a child reads its own.
const ForkRegistration kFork(ForkStage::TimeZones, RenewAfterFork<ZoneStorage>());

// Runs after the library's other destructors, so that unloading leaves nothing on the heap.
[[gnu::destructor(101)]] void ReleaseZones() {
    const std::lock_guard lock(ProcessZones().mutex);
    ProcessZones().zones = std::vector<TimeZoneRecord>();
}

}  // namespace

std::vector<TimeZoneRecord> ReadTimeZoneList() {
    ZoneList& list = ProcessZones();
    const std::lock_guard lock(list.mutex);
    if (list.zones.empty()) list.zones = ReadAllZones();
    return list.zones;
}

// Opening a device comes here, so it reads one file and not the whole list.
TimeZoneRecord GetCurrentTimeZone() {
    const std::string name = os::LocalZoneName();
    if (auto zone = ReadZone(name)) return *zone;
    if (auto zone = ParseZoneRule(name)) return *zone;
    return {.display_name = name, .bias = os::LocalStandardBias()};
}

TimeZoneRecord FindTimeZoneByName(std::string_view display_name) {
    if (display_name.empty()) return {};
    const auto zones = ReadTimeZoneList();
    const auto found = std::ranges::find(zones, display_name, &TimeZoneRecord::display_name);
    return found != zones.end() ? *found : GetCurrentTimeZone();
}

std::string SerializeTimeZone(const TimeZoneRecord& zone) {
    return ReplaceChars(zone.display_name, "&", '_') + "&" + std::to_string(zone.bias);
}

TimeZoneRecord ParseTimeZone(std::string_view text) {
    const size_t separator = text.find('&');
    return {.display_name = std::string(text.substr(0, separator)),
            .bias = separator == kNotFound ? 0 : StringToInt(text.substr(separator + 1))};
}

}  // namespace vyrdax
