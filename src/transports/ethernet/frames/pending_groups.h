// The pieces of messages that are not complete yet, grouped by sender and sequence number.
//
// Whatever a peer sends, the store stays small: a group keeps no more than its first piece announced, and
// the oldest group makes way for a new one.
#pragma once

#include <deque>

#include "platform/bytes.h"

namespace vyrdax {

class PieceGroups {
public:
    static constexpr size_t kMaxGroups = 256;

    struct Key {
        uint32_t sender;
        uint16_t sequence;

        bool operator==(const Key&) const = default;
    };

    struct Group {
        Key key;
        // Nothing when the group did not begin with a first piece; it can then never be completed.
        std::optional<size_t> length;
        Bytes bytes;

        void Append(ByteView piece) {
            piece = piece.first(std::min(piece.size(), length.value_or(0) - bytes.size()));
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    };

    Group* Find(const Key& key) {
        const auto found = std::ranges::find(groups_, key, &Group::key);
        return found == groups_.end() ? nullptr : &*found;
    }

    Group& Begin(const Key& key, std::optional<size_t> length) {
        if (groups_.size() == kMaxGroups) groups_.pop_front();
        return groups_.emplace_back(Group{key, length});
    }

    void Drop(Key key) {
        std::erase_if(groups_, [&](const Group& group) { return group.key == key; });
    }
    void DropSender(uint32_t sender) {
        std::erase_if(groups_, [&](const Group& group) { return group.key.sender == sender; });
    }
    void Clear() { groups_.clear(); }

private:
    std::deque<Group> groups_;  // oldest first
};

}  // namespace vyrdax
