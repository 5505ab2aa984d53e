// A request to a chip bootloader, before a transport layer frames it. The frame id is the id of the chip that
// is addressed, and the first byte of the data is the command.
#pragma once

#include <cstdint>

#include "platform/bytes.h"

namespace vyrdax::DravikBootloaderCommands {

class CAbstractTxFrame {
public:
    virtual ~CAbstractTxFrame() = default;

    // Valid until the frame changes.
    virtual ByteView GetData() const = 0;
    size_t GetLength() const { return GetData().size(); }
    virtual uint16_t GetFrameId() const = 0;
};

class CTxCommandFrame final : public CAbstractTxFrame {
public:
    CTxCommandFrame(uint8_t command, uint16_t frame_id) : command_(command), frame_id_(frame_id) {}

    ByteView GetData() const override { return {&command_, 1}; }
    uint16_t GetFrameId() const override { return frame_id_; }

private:
    uint8_t command_;
    uint16_t frame_id_;
};

class CTxDataFrame final : public CAbstractTxFrame {
public:
    explicit CTxDataFrame(uint16_t frame_id, Bytes payload = {})
        : frame_id_(frame_id), payload_(std::move(payload)) {}

    void AppendByte(uint8_t byte) { payload_.push_back(byte); }
    // Puts the data of `head` in front, and takes over its frame id.
    void Prepend(const CAbstractTxFrame& head) {
        payload_ = ByteWriter().Append(head.GetData()).Append(payload_).Take();
        frame_id_ = head.GetFrameId();
    }

    ByteView GetData() const override { return payload_; }
    uint16_t GetFrameId() const override { return frame_id_; }

private:
    uint16_t frame_id_;
    Bytes payload_;
};

}  // namespace vyrdax::DravikBootloaderCommands
