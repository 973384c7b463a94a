/*
 * Plays the device's protocol without touching the line itself. Received bytes go through the
 * frame reader; each frame is handled by the firmware or the loader side, depending on FInLoader,
 * and the answers are returned to the caller. Faults act on the way: countdowns suppress or fail
 * commands, AnswerOrHold postpones answers, and Send drops or damages them. The report grows along
 * the way with frames, records and errors, and record indexes tie it to the faults.
 */
#include "zovsim/sim_device.h"

#include <cstdio>
#include <numeric>

#include "link/frames.h"

namespace zov {

namespace {

// The default covers the kinds that have no name in the report, such as garbage and stale bytes.
// The results are string literals, so they may be stored without a copy.
const char* ReportKind(TRxKind Kind) {
    switch (Kind) {
        case TRxKind::VersionRequest:
            return "version_request";
        case TRxKind::LoaderEntry:
            return "loader_entry";
        case TRxKind::Probe:
            return "probe";
        case TRxKind::Erase:
            return "erase";
        case TRxKind::WriteStart:
            return "write_start";
        case TRxKind::Record:
            return "record";
        case TRxKind::End:
            return "end";
        case TRxKind::Final:
            return "final";
        default:
            return "unknown";
    }
}

// What a failed erase leaves after the bank code, where a done one has 03.
constexpr std::uint8_t kEraseFailed = 0x04;

// Pads to four digits, so 0x1F reads 0x001F; six characters and the terminator fit the buffer.
std::string Hex16(std::uint16_t Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", Value);
    return text;
}

std::string Hex8(std::uint8_t Value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", Value);
    return text;
}

}  // namespace

// Options is moved from at once, so the other members read FOptions, which has to be declared
// before them in the class. The fault counts are copied because they are counted down during the
// run while FOptions keeps what was asked for.
TSimDevice::TSimDevice(TSimOptions Options)
    : FOptions(std::move(Options)),
      FReader(FOptions.FrameGapLimit),
      FInLoader(FOptions.StartInLoader),
      FNoisePending(!FOptions.Noise.empty()),
      FEraseWithheld(FOptions.WithholdErase),
      FRecordWithheld(FOptions.WithholdRecord),
      FEraseFailures(FOptions.FailErase),
      FRecordAnswersLost(FOptions.LoseRecordAnswer) {}

// One call may complete several frames or none, so the result may hold any number of answers.
// After a hang-up further input is ignored and not even logged.
std::vector<TSimAnswer> TSimDevice::Receive(const std::uint8_t* Data, std::size_t Length,
                                            TSteadyClock::time_point Now) {
    std::vector<TSimAnswer> out;
    if (FHungUp) {
        return out;
    }
    FNow = Now;
    // Has to be set before a frame is handled, because Log dereferences it to compute the time
    // since the first byte.
    if (!FFirstByte) {
        FFirstByte = Now;
    }
    for (const TRxFrame& frame : FReader.Feed(Data, Length, Now)) {
        Handle(frame, out);
    }
    return out;
}

// Logs every frame first, then ends early for the kinds that are no usable request; these are
// reported as errors and get no answer. The rest go to the side that is running.
void TSimDevice::Handle(const TRxFrame& Frame, std::vector<TSimAnswer>& Out) {
    Log("rx", ReportKind(Frame.Kind), Frame.Bytes);
    switch (Frame.Kind) {
        case TRxKind::Garbage:
            Error("garbage on the line: " + SimHex(Frame.Bytes));
            return;
        case TRxKind::Stale:
            Error("incomplete frame dropped: " + SimHex(Frame.Bytes));
            return;
        case TRxKind::OtherPlain:
            Error("unknown plain request: " + SimHex(Frame.Bytes));
            return;
        case TRxKind::UnknownCommand:
            Error("unknown command byte " + Hex8(Frame.Payload[0]) + " (key " + Hex16(Frame.Key) +
                  ")");
            return;
        case TRxKind::VersionRequest:
            ++FReport.VersionRequests;
            break;
        case TRxKind::Probe:
            ++FReport.Probes;
            break;
        default:
            break;
    }
    // Cleared for each frame, so that AnswerOrHold cannot take a rejected record for the one
    // accepted before it.
    FFrameRecord.reset();
    const std::size_t before = Out.size();
    if (FInLoader) {
        std::vector<TSimAnswer> fresh;
        // Answers are collected apart, because what goes out now may be an older held answer and
        // not the one just made.
        HandleInLoader(Frame, fresh);
        AnswerOrHold(Frame, std::move(fresh), Out);
    } else {
        HandleInFirmware(Frame, Out);
    }
    // Logged as they go out: a held answer when it is released.
    for (std::size_t i = before; i < Out.size(); ++i) {
        Log("tx", Out[i].Kind, Out[i].Bytes);
    }
}

// Passes fresh answers on, or swaps them with those held from the previous send of the same
// command. With --answer-late end, the first end command gets nothing, the second gets the first
// one's answer, and the answer to the second is held in turn.
void TSimDevice::AnswerOrHold(const TRxFrame& Frame, std::vector<TSimAnswer> Fresh,
                              std::vector<TSimAnswer>& Out) {
    const auto release = [&Out](std::vector<TSimAnswer>& Held) {
        Out.insert(Out.end(), std::make_move_iterator(Held.begin()),
                   std::make_move_iterator(Held.end()));
        Held.clear();
    };
    int index = -1;
    if (Frame.Kind == TRxKind::Record) {
        if (!FFrameRecord) {
            release(Fresh);  // not counted as a record: nothing to hold or release
            return;
        }
        index = *FFrameRecord;
        // Only the first send of a record triggers a release. With 3:5, the arrival of record 5
        // sends what is held for record 3, ahead of any answer to record 5 itself.
        if (FReport.Records[static_cast<std::size_t>(index)].TimesSent == 1) {
            for (const auto& [late, on] : FOptions.ReleaseLateOn) {
                if (on == index) {
                    release(FHeld[{static_cast<int>(TRxKind::Record), late}]);
                }
            }
        }
    } else if (Frame.Kind == TRxKind::Erase) {
        // Each bank has its own held answer; the commands without a number keep -1, as in
        // ParseSimLateCommand.
        index = Frame.Payload[0];
    }
    const TSimCommandId what{static_cast<int>(Frame.Kind), index};
    if (FOptions.AnswerLate.count(what) == 0) {
        release(Fresh);
        return;
    }
    std::vector<TSimAnswer>& held = FHeld[what];
    // The old answer has to leave before the new one takes its place, or it would be lost.
    release(held);
    held = std::move(Fresh);
}

void TSimDevice::HandleInFirmware(const TRxFrame& Frame, std::vector<TSimAnswer>& Out) {
    switch (Frame.Kind) {
        case TRxKind::VersionRequest: {
            std::vector<std::uint8_t> reply = {kPlainSync,
                                               kPlainSync,
                                               kVersionReplyByte2,
                                               6,
                                               kVersionReplyCode,
                                               FOptions.VersionFlag,
                                               FOptions.VersionDigits[0],
                                               FOptions.VersionDigits[1],
                                               FOptions.VersionDigits[2],
                                               0};
            // The last byte is still 0 while the checksum runs over all ten bytes, and is then
            // replaced by the result.
            reply.back() = Checksum8(reply.data(), static_cast<std::int32_t>(reply.size()));
            Send(std::move(reply), "version_reply", Out, false);
            return;
        }
        case TRxKind::LoaderEntry:
            // The switch gives no answer; the programmer has to probe to learn that the loader is
            // running. Writing starts out closed.
            FInLoader = true;
            FWriteOpen = false;
            return;
        case TRxKind::Probe:
            // The programmer probes for a loader while it identifies the device; the
            // running firmware ignores it, and that is no fault.
            return;
        default:
            Error(std::string("scrambled ") + ReportKind(Frame.Kind) + " outside the loader (key " +
                  Hex16(Frame.Key) + ")");
            return;
    }
}

void TSimDevice::HandleInLoader(const TRxFrame& Frame, std::vector<TSimAnswer>& Out) {
    const std::vector<std::uint8_t>& payload = Frame.Payload;
    switch (Frame.Kind) {
        case TRxKind::VersionRequest:
        case TRxKind::LoaderEntry:
            return;  // the loader does not speak the plain protocol
        case TRxKind::Probe: {
            if (!std::equal(kLoaderProbe.begin(), kLoaderProbe.end(), payload.begin())) {
                Error("malformed probe: " + SimHex(payload));
                return;
            }
            if (FOptions.NoLoaderAnswer) {
                return;
            }
            // The loader answers with the probe's bytes in reverse order, scrambled onward from
            // the state the request ended in.
            const std::vector<std::uint8_t> reversed(kLoaderProbe.rbegin(), kLoaderProbe.rend());
            AnswerScrambled(Frame, reversed, Frame.StateAfter, Out, false);
            return;
        }
        case TRxKind::Erase: {
            const int bank = payload[0];
            FReport.EraseBanks.push_back(bank);
            // The order of the tests decides how faults combine. With 1:2 withheld and 1:1
            // failing, the first two erases of bank 1 get no answer, the third gets a failure and
            // the fourth erases. All four are listed in the report.
            if (auto withheld = FEraseWithheld.find(bank);
                withheld != FEraseWithheld.end() && withheld->second > 0) {
                --withheld->second;
                return;
            }
            if (auto failing = FEraseFailures.find(bank);
                failing != FEraseFailures.end() && failing->second > 0) {
                --failing->second;
                AnswerScrambled(Frame, {payload[0], kEraseFailed}, Frame.StateAfter, Out, false);
                return;
            }
            FMemory.EraseBank(bank);
            AnswerScrambled(Frame, {payload[0], kEraseAck}, Frame.StateAfter, Out, false);
            return;
        }
        case TRxKind::WriteStart:
            FReport.WriteStart = true;
            FWriteOpen = true;
            AnswerScrambled(Frame, {kWriteStart}, Frame.StateAfter, Out, false);
            return;
        case TRxKind::End:
            if (payload[1] != kWriteEnd[1]) {
                Error("malformed end-of-write command: " + SimHex(payload));
                return;
            }
            FReport.WriteEnd = true;
            FWriteOpen = false;
            AnswerScrambled(Frame, {kWriteEnd.begin(), kWriteEnd.end()}, Frame.StateAfter, Out,
                            false);
            return;
        case TRxKind::Final:
            // This command is valid under one fixed key only; with another key it is reported and
            // neither answered nor counted as final.
            if (Frame.Key != kFinalCommandSeed) {
                Error("final command with the wrong key " + Hex16(Frame.Key));
                return;
            }
            FReport.Final = true;
            AnswerScrambled(Frame, {kFinalCommand}, Frame.StateAfter, Out, false);
            return;
        case TRxKind::Record:
            HandleRecord(Frame, Out);
            return;
        default:
            return;
    }
}

// Checks the record, gives it an index, then applies the faults, the write and the answer in that
// order. A record that fails a check gets no index, so it does not shift the indexes used by the
// fault options.
void TSimDevice::HandleRecord(const TRxFrame& Frame, std::vector<TSimAnswer>& Out) {
    const std::vector<std::uint8_t>& body = Frame.Payload;
    // Four bytes precede the data and one checksum byte follows, so a payload of 21 bytes carries
    // 16 data bytes. The reader must deliver at least five, or the subtraction would wrap.
    const std::size_t length = body.size() - 5;
    const auto sum = std::accumulate(body.begin(), body.end() - 1, 0u);
    // The low byte of the sum of all bytes but the last must equal the last: a sum of 0x1A5 needs
    // 0xA5.
    if (static_cast<std::uint8_t>(sum) != body.back()) {
        Error("record with a wrong checksum (key " + Hex16(Frame.Key) + ")");
        return;
    }
    const auto address = static_cast<std::uint16_t>((body[1] << 8) | body[2]);
    // The sum is wider than 16 bits and does not wrap: 0xFFF8 plus 16 gives 0x10008 and is
    // refused.
    if (address + length > kSimMemorySize) {
        Error("record data run past 0xFFFF (key " + Hex16(Frame.Key) + ", address " +
              Hex16(address) + ")");
        return;
    }
    if (!FWriteOpen) {
        Error(std::string(FReport.WriteEnd ? "record after the end-of-write command"
                                           : "record before the start-of-write command") +
              " (key " + Hex16(Frame.Key) + ")");
        return;
    }

    // The programmer repeats a record whose answer was late with the very same bytes.
    auto [found, isNew] =
        FRecordIndexByFrame.try_emplace(Frame.Bytes, static_cast<int>(FReport.Records.size()));
    const int index = found->second;
    // The new index is the list's size before the insertion, so an index is also the position in
    // FReport.Records. Sends start at 0 here and are counted just below.
    if (isNew) {
        FReport.Records.push_back({index, Frame.Key, address, static_cast<int>(length), 0});
    }
    ++FReport.Records[static_cast<std::size_t>(index)].TimesSent;
    FFrameRecord = index;

    // A withheld send has been counted but is not written to memory, unlike a lost answer further
    // down.
    if (auto withheld = FRecordWithheld.find(index);
        withheld != FRecordWithheld.end() && withheld->second > 0) {
        --withheld->second;
        return;
    }
    FMemory.Write(address, body.data() + 4, length);
    if (auto lost = FRecordAnswersLost.find(index);
        lost != FRecordAnswersLost.end() && lost->second > 0) {
        --lost->second;
        return;
    }
    // Counts distinct acknowledged records, so a repeat cannot trigger the hang-up or the reset.
    // With N = 5 they come at the fifth different record, whatever its index.
    const bool firstAck = FAckedRecords.insert(index).second;
    const int acked = static_cast<int>(FAckedRecords.size());
    const bool hangUp = firstAck && FOptions.HangupAfterRecord == acked;
    const std::size_t answered = Out.size();
    // A record's answer is scrambled from the request's key itself, where the other commands go on
    // from the state after their payload.
    AnswerScrambled(Frame, {kRecordAck.begin(), kRecordAck.end()}, Frame.Key, Out, hangUp);
    if (auto delay = FOptions.RecordReplyDelay.find(index);
        delay != FOptions.RecordReplyDelay.end()) {
        // Starts at the first entry added for this record, so noise sent just before the answer is
        // delayed along with it.
        for (std::size_t i = answered; i < Out.size(); ++i) {
            Out[i].Delay = delay->second;
        }
    }
    if (hangUp) {
        FHungUp = true;
    }
    if (firstAck && !FResetDone && FOptions.ResetAfterRecord == acked) {
        // Power comes back in the running firmware: memory is kept, the loader's state is not.
        FResetDone = true;
        FInLoader = false;
        FWriteOpen = false;
    }
}

// The answer opens with the request's own header, unscrambled, which is how a late answer comes to
// carry the key of an earlier send. State is a copy, so the request frame stays unchanged.
void TSimDevice::AnswerScrambled(const TRxFrame& Request, const std::vector<std::uint8_t>& Plain,
                                 std::uint16_t State, std::vector<TSimAnswer>& Out,
                                 bool HangUpAfter) {
    std::vector<std::uint8_t> answer(Request.Bytes.begin(),
                                     Request.Bytes.begin() + kScrambledHeaderLength);
    for (const std::uint8_t byte : Plain) {
        answer.push_back(ScrambleByte(byte, State));
    }
    Send(std::move(answer), "answer", Out, HangUpAfter);
}

// Common exit for the version reply and the scrambled answers. Silence comes first, so a silent
// device neither counts answers nor uses up the noise.
void TSimDevice::Send(std::vector<std::uint8_t> Bytes, const char* Kind,
                      std::vector<TSimAnswer>& Out, bool HangUpAfter) {
    if (FOptions.Silent) {
        return;
    }
    // Compared before the counter moves, so index 0 is the first answer. Answers count when they
    // are made, even if held afterwards; withheld or lost ones do not count. The flip inverts all
    // bits: 0x13 becomes 0xEC.
    if (FOptions.CorruptReplies.count(FAnswersSent) != 0) {
        Bytes.back() ^= 0xFF;
    }
    ++FAnswersSent;
    // Sent once, as an entry of its own ahead of the answer, and not counted as an answer.
    if (FNoisePending) {
        FNoisePending = false;
        Out.push_back({FOptions.Noise, false, {}, "unknown"});
    }
    Out.push_back({std::move(Bytes), HangUpAfter, {}, Kind});
}

// Stamps the entry with the time given to Receive, so a request and the answers it releases share
// one time; a delay added to an answer does not show here.
void TSimDevice::Log(const char* Dir, const char* Kind, std::vector<std::uint8_t> Bytes) {
    const std::chrono::duration<double, std::milli> since = FNow - *FFirstByte;
    FReport.Frames.push_back({Dir, Kind, std::move(Bytes), since.count()});
}

void TSimDevice::Error(std::string Text) {
    FReport.Errors.push_back(std::move(Text));
}

}  // namespace zov
