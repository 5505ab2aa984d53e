// The store is an INI file with a section for each key. A value is "@name=" and, in hexadecimal, its
// type byte and its data.
#include "platform/options/registry.h"

#include <algorithm>

#include "platform/options/ini_document.h"
#include "platform/os/paths.h"
#include "platform/os/shared_file.h"
#include "platform/text/number_text.h"
#include "platform/text/strings.h"

namespace vyrdax {
namespace {

std::string StorePath() {
    const auto config = os::ConfigFolder();
    return config ? *config + "/vyrdax/registry.ini" : std::string();
}

IniDocument LoadStore() {
    return IniDocument::Load(StorePath());
}

bool UpdateStore(const std::function<bool(IniDocument&)>& edit) {
    os::EnsureSharedFile(StorePath(), {});
    return IniDocument::Update(StorePath(), edit);
}

// Whatever the INI format would take for its own becomes %XX.
std::string Escaped(std::string_view name) {
    std::string text;
    for (const uint8_t c : AsBytes(name)) {
        const bool plain = c > ' ' && std::string_view("%=[]").find(static_cast<char>(c)) == kNotFound;
        text += plain ? std::string(1, static_cast<char>(c)) : '%' + FormatHexString(c, 2);
    }
    return text;
}

std::string Unescaped(std::string_view text) {
    std::string name;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool escape = text[i] == '%' && i + 2 < text.size();
        name += escape ? static_cast<char>(StringToInt(text.substr(i + 1, 2), 16)) : text[i];
        if (escape) i += 2;
    }
    return name;
}

// Ends with a backslash, so that a key's section begins with the sections of all keys above it.
std::string SectionOf(const RegistryKey& key) {
    std::string section = key.root == RegistryRoot::LocalMachine ? "machine\\" : "user\\";
    for (const std::string& name : SplitStringSkipEmpty(key.path, '\\')) section += Escaped(name) + '\\';
    return section;
}

std::string EntryOf(std::string_view name) {
    return '@' + Escaped(name);
}

bool WriteValue(const RegistryKey& key, std::string_view name, RegistryValue::Type type, ByteView data) {
    const std::string text = BytesToHex(ByteWriter().U8(static_cast<uint8_t>(type)).Append(data).View());
    return UpdateStore([&](IniDocument& store) { return store.Set(SectionOf(key), EntryOf(name), text); });
}

}  // namespace

bool RegKeyExists(const RegistryKey& key) {
    const auto sections = LoadStore().Sections();
    return std::any_of(sections.begin(), sections.end(),
                       [prefix = SectionOf(key)](const std::string& section) {
                           return StartsWith(section, prefix, Case::Insensitive);
                       });
}

bool RegCreateKey(const RegistryKey& key) {
    return RegKeyExists(key) || UpdateStore([&](IniDocument& store) {
               store.AddSection(SectionOf(key));
               return true;
           });
}

std::vector<std::string> RegListSubkeys(const RegistryKey& key) {
    const std::string prefix = SectionOf(key);
    std::vector<std::string> names;
    for (const std::string& section : LoadStore().Sections()) {
        if (section.size() == prefix.size() || !StartsWith(section, prefix, Case::Insensitive)) continue;
        std::string name =
            Unescaped(section.substr(0, section.find('\\', prefix.size())).substr(prefix.size()));
        const auto same = [&](const std::string& listed) { return EqualsNoCase(listed, name); };
        if (std::none_of(names.begin(), names.end(), same)) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> RegListNames(const RegistryKey& key) {
    std::vector<std::string> names;
    for (const std::string& entry : LoadStore().Keys(SectionOf(key))) {
        if (entry.starts_with('@')) names.push_back(Unescaped(entry.substr(1)));
    }
    return names;
}

std::optional<RegistryValue> RegReadValue(const RegistryKey& key, std::string_view name) {
    HexStatus status{};
    const Bytes bytes = HexToBytes(LoadStore().Get(SectionOf(key), EntryOf(name)).value_or(""), status);
    if (status != HexStatus::Ok || bytes.empty()) return std::nullopt;
    return RegistryValue{RegistryValue::Type{bytes.front()}, Bytes(bytes.begin() + 1, bytes.end())};
}

int32_t RegReadDWORD(const RegistryKey& key, std::string_view name, int32_t fallback) {
    auto value = RegReadValue(key, name);
    if (!value || value->data.size() > sizeof(uint32_t)) return fallback;
    value->data.resize(sizeof(uint32_t));
    return static_cast<int32_t>(*ByteReader(value->data).U32Le());
}

std::optional<std::string> RegReadString(const RegistryKey& key, std::string_view name, size_t max_bytes) {
    const auto value = RegReadValue(key, name);
    if (!value || value->data.size() > max_bytes) return std::nullopt;
    return WStringToUtf8CStr(Utf16BytesToWString(AsText(value->data)));
}

bool RegWriteDWORD(const RegistryKey& key, std::string_view name, uint32_t value) {
    return WriteValue(key, name, RegistryValue::Type::Number, ByteWriter().U32Le(value).View());
}

bool RegWriteBinary(const RegistryKey& key, std::string_view name, ByteView value) {
    return WriteValue(key, name, RegistryValue::Type::Binary, value);
}

bool RegWriteString(const RegistryKey& key, std::string_view name, std::string_view value) {
    const std::string data = WStringToUtf16LeBytes(Utf8ToWString(value) + u'\0');
    return WriteValue(key, name, RegistryValue::Type::Text, AsBytes(data));
}

bool RegRemoveValue(const RegistryKey& key, std::string_view name) {
    return UpdateStore([&](IniDocument& store) { return store.Remove(SectionOf(key), EntryOf(name)); });
}

}  // namespace vyrdax
