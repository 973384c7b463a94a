/*
 * Cuts a stream of received bytes, arriving in pieces of any size, into plain and scrambled
 * frames. Feed adds new bytes to the held ones and lets Drain walk through them, asking TryFrame
 * at each pair of sync bytes whether a frame is complete, incomplete or invalid. An incomplete
 * frame stays held for the next call, and becomes a stale frame if the line falls silent for too
 * long. Bytes that fit no frame are grouped as garbage, except after an unknown command, when they
 * are dropped.
 */
#include "zovsim/frame_reader.h"

#include <algorithm>

#include "link/frames.h"

namespace zov {

namespace {

// Payload length of a scrambled command from its first plain byte and, for a record,
// its length byte; 0 when the command is unknown.
std::size_t PayloadLength(std::uint8_t Command, std::uint8_t RecordLengthByte) {
    switch (Command) {
        case kLoaderProbe[0]:
            return kLoaderProbe.size();
        case kEraseBank1:
        case kEraseBank2:
        case kWriteStart:
        case kFinalCommand:
            return 1;
        case kWriteEnd[0]:
            return kWriteEnd.size();
        case kRecordCommand:
            // A length byte of 0 stands for 256, which one byte cannot hold. The other five are
            // the four bytes up to and including the length byte and one more, so 16 gives 21 and
            // 0 gives 261.
            return (RecordLengthByte == 0 ? 256u : RecordLengthByte) + 5u;
        default:
            return 0;
    }
}

// Has to know the same commands as PayloadLength: one that is listed only here would get length 0
// and come out as a frame with an empty payload.
TRxKind KindOfCommand(std::uint8_t Command) {
    switch (Command) {
        case kLoaderProbe[0]:
            return TRxKind::Probe;
        case kEraseBank1:
        case kEraseBank2:
            return TRxKind::Erase;
        case kWriteStart:
            return TRxKind::WriteStart;
        case kFinalCommand:
            return TRxKind::Final;
        case kWriteEnd[0]:
            return TRxKind::End;
        case kRecordCommand:
            return TRxKind::Record;
        default:
            return TRxKind::UnknownCommand;
    }
}

}  // namespace

TFrameReader::TFrameReader(std::chrono::milliseconds GapLimit) : FGapLimit(GapLimit) {}

// Returns the frames in the order they arrived, a stale one first. The silence is noticed only
// during a call, so a caller detects it on a quiet line by calling with Length 0.
std::vector<TRxFrame> TFrameReader::Feed(const std::uint8_t* Data, std::size_t Length,
                                         TSteadyClock::time_point Now) {
    std::vector<TRxFrame> frames;
    if (!FHeld.empty() && Now - FLastByte > FGapLimit) {
        if (!FSkipping) {
            TRxFrame stale;
            stale.Kind = TRxKind::Stale;
            stale.Bytes = std::move(FHeld);
            frames.push_back(std::move(stale));
        }
        // Needed even after the move, which leaves the vector in an unspecified state, and also
        // when the bytes are dropped because of skipping.
        FHeld.clear();
        FSkipping = false;
    }
    // Leaves before the time is updated, so empty calls do not prolong the wait for a stale frame.
    if (Length == 0) {
        return frames;
    }
    FLastByte = Now;
    FHeld.insert(FHeld.end(), Data, Data + Length);
    std::vector<TRxFrame> drained = Drain();
    frames.insert(frames.end(), std::make_move_iterator(drained.begin()),
                  std::make_move_iterator(drained.end()));
    return frames;
}

// Expects two equal sync bytes at Pos. It consumes nothing and fills Frame only when it returns
// Complete, so the same bytes can be tried again later.
TFrameReader::TTry TFrameReader::TryFrame(std::size_t Pos, TRxFrame& Frame) const {
    const std::size_t available = FHeld.size() - Pos;
    const std::uint8_t* bytes = FHeld.data() + Pos;
    if (bytes[0] == kPlainSync) {
        constexpr std::size_t kPlainLength = kVersionRequest.size();
        if (available < kPlainLength) {
            return TTry::Incomplete;
        }
        if (Checksum8(bytes, kPlainLength) != bytes[kPlainLength - 1]) {
            return TTry::Invalid;
        }
        Frame.Bytes.assign(bytes, bytes + kPlainLength);
        if (std::equal(kVersionRequest.begin(), kVersionRequest.end(), bytes)) {
            Frame.Kind = TRxKind::VersionRequest;
        } else if (std::equal(kLoaderEntryRequest.begin(), kLoaderEntryRequest.end(), bytes)) {
            Frame.Kind = TRxKind::LoaderEntry;
        } else {
            // A good checksum makes it a frame even though the request is not a known one.
            Frame.Kind = TRxKind::OtherPlain;
        }
        return TTry::Complete;
    }

    if (available < static_cast<std::size_t>(kScrambledHeaderLength)) {
        return TTry::Incomplete;
    }
    if (bytes[2] != 0x00) {
        return TTry::Invalid;
    }
    if (available < static_cast<std::size_t>(kScrambledHeaderLength) + 1) {
        return TTry::Incomplete;
    }
    // The high byte comes first: 0x12 followed by 0x34 gives 0x1234.
    const auto key = static_cast<std::uint16_t>((bytes[3] << 8) | bytes[4]);
    // The length of a record lies in its fourth payload byte, so descramble what is here.
    std::uint16_t state = key;
    std::vector<std::uint8_t> plain;
    // At most four bytes are previewed, enough for the command and a record's length byte. The
    // checks above guarantee at least one, so plain[0] exists.
    const std::size_t have = std::min<std::size_t>(available - kScrambledHeaderLength, 4);
    for (std::size_t i = 0; i < have; ++i) {
        plain.push_back(DescrambleByte(bytes[kScrambledHeaderLength + i], state));
    }
    const std::uint8_t command = plain[0];
    if (KindOfCommand(command) == TRxKind::UnknownCommand) {
        Frame.Kind = TRxKind::UnknownCommand;
        Frame.Key = key;
        // The length of an unknown command cannot be told, so the frame takes just the header and
        // the command byte.
        Frame.Bytes.assign(bytes, bytes + kScrambledHeaderLength + 1);
        Frame.Payload = {command};
        return TTry::Complete;
    }
    if (command == kRecordCommand && plain.size() < 4) {
        return TTry::Incomplete;
    }
    const std::size_t payloadLength =
        PayloadLength(command, command == kRecordCommand ? plain[3] : 0);
    if (available < kScrambledHeaderLength + payloadLength) {
        return TTry::Incomplete;
    }
    Frame.Kind = KindOfCommand(command);
    Frame.Key = key;
    Frame.Bytes.assign(bytes, bytes + kScrambledHeaderLength + payloadLength);
    // The preview has advanced the state, so the full pass must start again from the key or every
    // byte would come out wrong.
    state = key;
    Frame.Payload.clear();
    for (std::size_t i = 0; i < payloadLength; ++i) {
        Frame.Payload.push_back(DescrambleByte(bytes[kScrambledHeaderLength + i], state));
    }
    Frame.StateAfter = state;
    return TTry::Complete;
}

std::vector<TRxFrame> TFrameReader::Drain() {
    std::vector<TRxFrame> frames;
    std::vector<std::uint8_t> garbage;
    // Turns the bytes collected so far into one frame, or discards them while FSkipping is set.
    auto flushGarbage = [&] {
        if (!garbage.empty() && !FSkipping) {
            TRxFrame frame;
            frame.Kind = TRxKind::Garbage;
            frame.Bytes = garbage;
            frames.push_back(std::move(frame));
        }
        garbage.clear();
    };

    std::size_t pos = 0;
    while (pos < FHeld.size()) {
        const std::uint8_t byte = FHeld[pos];
        const bool syncByte = byte == kPlainSync || byte == kScrambledSync;
        if (syncByte && pos + 1 == FHeld.size()) {
            break;  // may be the first half of a sync
        }
        // A sync is the same byte twice, so a single one inside other bytes counts as garbage.
        if (!syncByte || FHeld[pos + 1] != byte) {
            garbage.push_back(byte);
            ++pos;
            continue;
        }
        TRxFrame frame;
        const TTry result = TryFrame(pos, frame);
        if (result == TTry::Incomplete) {
            break;
        }
        if (result == TTry::Invalid) {
            garbage.push_back(byte);
            // Moves on by one byte only, because the second sync byte may itself begin a real
            // frame.
            ++pos;
            continue;
        }
        // Must come before FSkipping changes: the garbage lies ahead of this frame and is judged
        // by the flag of the frame before it.
        flushGarbage();
        FSkipping = frame.Kind == TRxKind::UnknownCommand;
        // Read the size before the move below empties the frame.
        pos += frame.Bytes.size();
        frames.push_back(std::move(frame));
    }
    flushGarbage();
    // Removes what was dealt with; an incomplete frame remains from its first sync byte and is
    // tried afresh with the next bytes.
    FHeld.erase(FHeld.begin(), FHeld.begin() + static_cast<std::ptrdiff_t>(pos));
    return frames;
}

}  // namespace zov
