/*
 * Feeds byte streams to TFrameReader and checks the kinds, raw bytes and payloads of the frames it
 * cuts out of them. One table of streams runs twice, whole and byte by byte, and both runs must
 * give the same kinds once split garbage is merged. The reader keeps an unfinished frame between
 * Feed calls, so the tests each start with a reader of their own. Time is an argument of Feed,
 * which lets the tests cross the 250 ms gap by adding to a time point instead of sleeping.
 */
#include "zovsim/frame_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "support/sim_frames.h"

namespace zov::test {
namespace {

using namespace std::chrono_literals;
using TSteadyClock = TFrameReader::TSteadyClock;

// Nothing is put between the parts, so the reader has to find the frame borders from the bytes
// alone.
TBytes Join(std::initializer_list<TBytes> Parts) {
    TBytes joined;
    for (const TBytes& part : Parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

std::vector<TRxKind> KindsOf(const std::vector<TRxFrame>& Frames) {
    std::vector<TRxKind> kinds;
    for (const TRxFrame& frame : Frames) {
        kinds.push_back(frame.Kind);
    }
    return kinds;
}

// Kinds lists the expected frames in stream order, with a run of garbage counted as one entry.
struct TStreamCase {
    const char* Name;
    TBytes Stream;
    std::vector<TRxKind> Kinds;
};

// Must stay above kStreams, which copies it during static initialization; objects in one source
// file are initialized in the order they are defined.
const TBytes kRecord256 = SimRecord(0xBEEF, 0x0100, TBytes(256, 0x3C)).Request;

const TStreamCase kStreams[] = {
    {"TwoPlainRequests",
     Join({SimVersionRequest(), SimLoaderEntry()}),
     {TRxKind::VersionRequest, TRxKind::LoaderEntry}},
    {"EveryLoaderCommand",
     Join({SimProbe(1).Request, SimErase(2, 1).Request, SimErase(3, 2).Request,
           SimWriteStart(4).Request, SimRecord(5, 0, {1, 2}).Request, kRecord256, SimEnd(6).Request,
           SimFinal().Request}),
     {TRxKind::Probe, TRxKind::Erase, TRxKind::Erase, TRxKind::WriteStart, TRxKind::Record,
      TRxKind::Record, TRxKind::End, TRxKind::Final}},
    {"GarbageBetweenFrames",
     Join({{0x00, 0xFF, 0x01, 0xEE}, SimVersionRequest()}),
     {TRxKind::Garbage, TRxKind::VersionRequest}},
    {"SyncLikeBytesInsideGarbage",
     Join({{0xFF, 0xFF, 0xFF}, SimVersionRequest()}),
     {TRxKind::Garbage, TRxKind::VersionRequest}},
    {"UnknownCommandSwallowsItsTail",
     Join({SimCommand(7, {0x99, 1, 2, 3}, {}).Request, SimVersionRequest()}),
     {TRxKind::UnknownCommand, TRxKind::VersionRequest}},
    {"OtherPlainFrame", {0xFF, 0xFF, 0x00, 0x01, 0xFF}, {TRxKind::OtherPlain}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// TStreamCase. Without it a failing row would be printed as a dump of its raw bytes.
void PrintTo(const TStreamCase& Row, std::ostream* Out) {
    *Out << Row.Name;
}

class FrameReaderStream : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(FrameReaderStream, WholeStreamAtOnce) {
    TFrameReader reader(250ms);
    const TBytes& stream = GetParam().Stream;
    EXPECT_EQ(KindsOf(reader.Feed(stream.data(), stream.size(), TSteadyClock::now())),
              GetParam().Kinds);
}

TEST_P(FrameReaderStream, OneByteAtATime) {
    TFrameReader reader(250ms);
    std::vector<TRxFrame> frames;
    // One time for all the bytes: the gap cannot run out in the middle of a frame, however slow
    // the test is.
    const auto now = TSteadyClock::now();
    for (const std::uint8_t byte : GetParam().Stream) {
        for (TRxFrame& frame : reader.Feed(&byte, 1, now)) {
            frames.push_back(std::move(frame));
        }
    }
    // Garbage may come in pieces when fed bytewise; the frames around it may not.
    std::vector<TRxKind> kinds = KindsOf(frames);
    // Merges neighbours only if both are garbage. A plain unique would also merge the two Erase
    // and the two Record frames of EveryLoaderCommand, leaving six kinds where eight are expected.
    kinds.erase(std::unique(kinds.begin(), kinds.end(),
                            [](TRxKind a, TRxKind b) {
                                return a == TRxKind::Garbage && b == TRxKind::Garbage;
                            }),
                kinds.end());
    EXPECT_EQ(kinds, GetParam().Kinds);
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameReaderStream, ::testing::ValuesIn(kStreams),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(FrameReader, RecordCarriesItsDescrambledBodyAndKey) {
    TFrameReader reader(250ms);
    const auto frames = reader.Feed(kRecord256.data(), kRecord256.size(), TSteadyClock::now());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].Key, 0xBEEF);
    // 261 bytes for 256 of data: four come before the data, which starts at index 4, and one
    // follows it.
    ASSERT_EQ(frames[0].Payload.size(), 261u);
    EXPECT_EQ(frames[0].Payload[0], kRecordCommand);
    EXPECT_EQ(frames[0].Payload[1], 0x01);
    EXPECT_EQ(frames[0].Payload[3], 0x00);
    EXPECT_EQ(frames[0].Payload[4], 0x3C);
    EXPECT_EQ(frames[0].Bytes, kRecord256);
}

TEST(FrameReader, PartialFrameIsDroppedWhenItsBytesStopComing) {
    TFrameReader reader(250ms);
    const TBytes probe = SimProbe(0x4321).Request;
    const auto start = TSteadyClock::now();
    // A probe is 8 bytes long, so 6 of them leave the frame two short and nothing may be reported
    // yet.
    EXPECT_TRUE(reader.Feed(probe.data(), 6, start).empty());
    // Within the gap the frame is completed.
    auto frames = reader.Feed(probe.data() + 6, 2, start + 200ms);
    EXPECT_EQ(KindsOf(frames), std::vector<TRxKind>{TRxKind::Probe});

    EXPECT_TRUE(reader.Feed(probe.data(), 6, start + 1s).empty());
    // 251 ms after the last byte is just past the gap. The six old bytes come out first as a Stale
    // frame, and the new probe is read from its own first byte rather than used to complete them.
    frames = reader.Feed(probe.data(), probe.size(), start + 1s + 251ms);
    EXPECT_EQ(KindsOf(frames), (std::vector<TRxKind>{TRxKind::Stale, TRxKind::Probe}));
    EXPECT_EQ(frames[0].Bytes, TBytes(probe.begin(), probe.begin() + 6));
}

TEST(FrameReader, RecoversFromAnyLineNoiseAfterAPause) {
    // A fixed seed, so a failing sequence comes back on the next run.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> chunk(1, 40);
    // Sync bytes made common, so that noise often looks like the start of a frame.
    const std::uint8_t likely[] = {0xFF, 0xEE, 0x00, 0x57};
    TFrameReader reader(250ms);
    auto now = TSteadyClock::now();
    for (int round = 0; round < 200; ++round) {
        TBytes noise(static_cast<std::size_t>(chunk(random)));
        for (std::uint8_t& b : noise) {
            const int pick = byte(random);
            // A quarter of the picks (0 to 63) become one of the four likely bytes, 16 picks for
            // each: 5 gives likely[1], 0xEE. The other picks stand for themselves, as 200 gives
            // 0xC8.
            b = pick < 64 ? likely[pick % 4] : static_cast<std::uint8_t>(pick);
        }
        for (const TRxFrame& frame : reader.Feed(noise.data(), noise.size(), now)) {
            EXPECT_FALSE(frame.Bytes.empty());
            // Five bytes up to and including the key, then the longest payload, that of a 256-byte
            // record. The limit holds for garbage too, so noise cannot pile up in one frame.
            EXPECT_LE(frame.Bytes.size(), 5u + 261u);
        }
        // Far below the gap, so a frame begun in one round can go on in the next.
        now += 1ms;
    }
    const TBytes request = SimVersionRequest();
    const auto frames = reader.Feed(request.data(), request.size(), now + 1s);
    ASSERT_FALSE(frames.empty());
    // Leftover noise may be reported ahead of the request, so the test looks at the last frame and
    // leaves the number open.
    EXPECT_EQ(frames.back().Kind, TRxKind::VersionRequest);
}

}  // namespace
}  // namespace zov::test
