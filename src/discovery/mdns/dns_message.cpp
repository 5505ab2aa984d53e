/*
 * Builds DNS queries and reads the records of answers. ParseRecords walks the packet with one
 * running offset, which ReadRecord and ReadName move behind what they have read; a record that
 * cannot be read fails the whole packet. Names keep their length bytes but not the closing zero,
 * both in what EncodeDnsName makes and in what ReadName returns.
 */
#include "discovery/mdns/dns_message.h"

#include <algorithm>

#include "platform/text/strings.h"

namespace vyrdax {
namespace {

constexpr size_t kHeaderSize = 12;
constexpr uint8_t kPointerBits = 0xC0;

constexpr std::pair<DnsType, const char*> kTypeNames[] = {
    {DnsType::A, "A"},       {DnsType::Ns, "NS"},     {DnsType::Cname, "CNAME"}, {DnsType::Ptr, "PTR"},
    {DnsType::Text, "TEXT"}, {DnsType::Aaaa, "AAAA"}, {DnsType::Srv, "SRV"},     {DnsType::Any, "*"},
};

// The types that are kept are walked by their fields; the data length only serves to skip the others.
std::optional<DnsRecord> ReadRecord(ByteView packet, size_t& offset) {
    auto name = ReadName(packet, offset);
    if (!name) return std::nullopt;
    ByteReader fields(packet.subspan(offset));
    // A field that is cut off reads as 0 for now; the Ok test below then drops the record.
    DnsRecord record{.name = std::move(*name), .type = DnsType{fields.U16Be().value_or(0)}};
    record.data_length = fields.Skip(6).U16Be().value_or(0);  // behind the class and the time to live

    if (record.type == DnsType::A) {
        record.address = fields.Record<os::Ipv4Address>().value_or(os::Ipv4Address{});
    } else if (record.type == DnsType::Srv) {
        for (uint16_t* word : {&record.priority, &record.weight, &record.port})
            *word = fields.U16Be().value_or(0);
    } else if (record.type != DnsType::Ptr) {
        fields.Skip(record.data_length);
    }
    if (!fields.Ok()) return std::nullopt;
    // `fields` ends where the packet ends, so this is a position in the whole packet: 100 bytes
    // with 30 remaining give 70.
    offset = packet.size() - fields.Remaining();

    if (record.type == DnsType::Ptr || record.type == DnsType::Srv) {
        // Read from the whole packet, because a pointer inside the name counts from the packet's
        // start.
        auto target = ReadName(packet, offset);
        if (!target) return std::nullopt;
        record.target = std::move(*target);
    }
    return record;
}

}  // namespace

// A type outside the table is given as its decimal number.
std::string RecordTypeName(DnsType type) {
    for (const auto& [known, name] : kTypeNames) {
        if (known == type) return name;
    }
    return std::to_string(static_cast<uint16_t>(type));
}

// "_http._tcp" becomes 5, "_http", 4, "_tcp". BuildQueryPacket adds the closing zero.
std::string EncodeDnsName(std::string_view dotted) {
    std::string name;
    for (const std::string& label : SplitString(dotted, '.')) name += static_cast<char>(label.size()) + label;
    return name;
}

std::optional<Bytes> BuildQueryPacket(const DnsQuestion& question) {
    const ByteView name = AsBytes(question.name);
    // Also keeps out bytes that ReadName would take for a pointer.
    if (std::ranges::any_of(name, [](uint8_t byte) { return byte > 0x7F; })) return std::nullopt;
    ByteWriter packet;
    for (const uint16_t word : question.header) packet.U16Be(word);
    return packet.Append(name)
        .U8(0)
        .U16Be(static_cast<uint16_t>(question.type))
        .U16Be(question.dns_class)
        .Take();
}

// Moves `offset` only on success. A packet that ends before the closing zero gives nothing.
std::optional<std::string> ReadName(ByteView packet, size_t& offset) {
    std::string name;
    std::optional<size_t> behind;
    size_t start = offset;
    ByteReader reader = ByteReader(packet).Skip(start);
    while (const auto byte = reader.U8()) {
        if (*byte == 0) {
            offset = behind.value_or(packet.size() - reader.Remaining());
            return name;
        }
        if (*byte < kPointerBits) {
            name += static_cast<char>(*byte);
            continue;
        }
        // The bytes 0xC0 0x0C give 0 << 8 | 12, so position 12, just behind the header.
        const size_t target = (*byte - kPointerBits) << 8 | reader.U8().value_or(0);
        // Each jump must land before the start of the stretch being read. The start thus falls
        // with every jump, and pointers cannot lead in a circle.
        if (!reader.Ok() || target >= start) break;
        // Only the first pointer sets where the caller goes on, however many jumps follow.
        if (!behind) behind = packet.size() - reader.Remaining();
        start = target;
        reader = ByteReader(packet.subspan(start));
    }
    return std::nullopt;
}

std::optional<std::vector<DnsRecord>> ParseRecords(ByteView packet) {
    ByteReader header(packet);
    const auto questions = header.Skip(4).U16Be();
    uint16_t count = 0;
    // Adds up the answer, authority and additional records, which are read alike.
    for (int section = 0; section < 3; ++section) count += header.U16Be().value_or(0);
    if (!header.Ok() || questions != 0) return std::nullopt;

    std::vector<DnsRecord> records;
    for (size_t offset = kHeaderSize; count > 0; --count) {
        auto record = ReadRecord(packet, offset);
        if (!record) return std::nullopt;
        const DnsType type = record->type;
        // Other types had to be read as well, to find where the next record starts, but are
        // dropped here.
        if (type == DnsType::A || type == DnsType::Ptr || type == DnsType::Srv)
            records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace vyrdax
