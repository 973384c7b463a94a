// The record of device runs: one line per run with what that run said, on the disk
// before the run's result goes on to be shown.
#include "run_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "serial/port_details.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace zov {
namespace {

using namespace std::chrono;
using TJson = nlohmann::json;

TEST(UtcTimeText, KnownInstants) {
    // Worked by Python's datetime.fromtimestamp(ms / 1000, timezone.utc).
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {951782400123, "2000-02-29T00:00:00.123Z"},
        {1797427501999, "2026-12-16T13:25:01.999Z"},
        {4102444799999, "2099-12-31T23:59:59.999Z"},
    };
    // The milliseconds are counted from the Unix epoch. The cases take in the leap day of 2000 and
    // fractions of .999, which must not be rounded up into the next second.
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(UtcTimeText(system_clock::time_point(milliseconds(ms))), text);
    }
}

// Keeps what reaches it, and what the log file held when each result arrived.
class TSeen final : public TRunEvents {
  public:
    explicit TSeen(std::string Path) : FPath(std::move(Path)) {}
    // The file is read at the moment the result arrives. A line written only after the result was
    // passed on would be missing from that snapshot, though it would be there at the end of the
    // test.
    void Report(const TRunEvent& Event) override {
        Events.push_back(Event);
        if (Event.Kind == TRunEvent::TKind::Result) {
            FileAtResult.push_back(test::ReadFile(FPath));
        }
    }
    std::vector<TRunEvent> Events;
    std::vector<std::string> FileAtResult;

  private:
    std::string FPath;
};

TRunEvent Event(TRunEvent::TKind Kind, const std::string& Port, std::string Text = {}) {
    TRunEvent event;
    event.Kind = Kind;
    event.Port = Port;
    event.Text = std::move(Text);
    return event;
}

// Device left at 0 and an empty DeviceVersion mean that neither is known: the log writes both as
// null.
TRunEvent Result(const std::string& Port, TRunOutcome Outcome, std::string Text,
                 std::string DeviceVersion, std::int32_t Sends, int Device = 0) {
    TRunEvent event = Event(TRunEvent::TKind::Result, Port, std::move(Text));
    event.Outcome = Outcome;
    event.DeviceVersion = std::move(DeviceVersion);
    event.RecordSends = Sends;
    event.Device = Device;
    return event;
}

class RunLogTest : public ::testing::Test {
  protected:
    RunLogTest() : path(dir.Path("bench.jsonl")), file(path), seen(path) {}

    // The clock given to the log holds this fixture's pointer and changes its now, so the log must
    // not outlive the fixture.
    TRunLog Log() {
        TRunLogContext context{
            "bench-3", "zovflash 1.0.0", "/srv/fw/v205.zov", std::string(64, 'a'), "2.05 PL", 11};
        return TRunLog(
            file, context, seen,
            [](const std::string& Port) {
                // Only this port has details. Any other gets an empty TLogPort, whose fields the
                // log writes as null.
                return Port == "/dev/ttyUSB0" ? TLogPort{"/dev/serial/by-id/usb-FTDI_A1-if00", "A1"}
                                              : TLogPort{};
            },
            [this] { return system_clock::time_point(seconds(now += 7)); });
    }

    std::vector<TJson> Lines() const {
        std::vector<TJson> lines;
        std::istringstream in(test::ReadFile(path));
        for (std::string line; std::getline(in, line);) {
            // parse throws on a line that is not whole JSON, so a broken line fails the test that
            // reads it.
            lines.push_back(TJson::parse(line));
        }
        return lines;
    }

    // Members are built in this order and each needs the ones before it: path comes from dir, and
    // file and seen both take path. Reordering them would use a member before it exists.
    test::TTempDir dir;
    std::string path;
    TAppendFile file;
    TSeen seen;
    // The clock adds 7 before it answers, so the first reading is 13:25:07, the second 13:25:14,
    // and so on. The expected times therefore count the readings, and one reading more or less
    // shifts every later time.
    std::int64_t now = 1797427500;  // 2026-12-16T13:25:00Z
};

TEST_F(RunLogTest, OneLinePerRunWithWhatThatRunSaid) {
    TRunLog log = Log();
    using K = TRunEvent::TKind;
    // The event's Text ends up as "how" in the question's record, and Yes as "answer".
    TRunEvent answer = Event(K::Answer, "/dev/ttyUSB0", "--yes");
    answer.Yes = true;
    // Two ports interleaved: each line keeps its own run's questions.
    log.Report(Event(K::Step, "/dev/ttyUSB0", "Ustaw przełączniki"));  // start 13:25:07
    log.Report(Event(K::Step, "/dev/pts/4", "Ustaw przełączniki"));    // start 13:25:14
    log.Report(Event(K::Question, "/dev/ttyUSB0", "Czy?"));
    log.Report(answer);
    // This run started second but ends first, so its line is the first in the file. The question
    // and the answer before it took no clock reading: this result gets the third, 13:25:21, and
    // the next one the fourth, 13:25:28.
    log.Report(Result("/dev/pts/4", TRunOutcome::Failed, "Nie wykryto urządzenia", "", 0));
    log.Report(Result("/dev/ttyUSB0", TRunOutcome::Programmed, "OK!", "2.10", 12, 3));

    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The whole object is compared, so a missing or an extra field fails too; the order of keys
    // does not matter. The second line is then checked only where it differs in kind.
    EXPECT_EQ(lines[0], TJson::parse(R"({
        "start": "2026-12-16T13:25:14.000Z", "end": "2026-12-16T13:25:21.000Z",
        "host": "bench-3", "program": "zovflash 1.0.0",
        "port": "/dev/pts/4", "port_by_id": null, "port_serial": null, "device": null,
        "image": "/srv/fw/v205.zov", "image_sha256": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "image_version": "2.05 PL", "image_records": 11,
        "device_version": null, "questions": [],
        "result": "failed", "exit_code": 1, "message": "Nie wykryto urządzenia",
        "record_sends": 0, "board_id": null})"));
    EXPECT_EQ(lines[1]["start"], "2026-12-16T13:25:07.000Z");
    EXPECT_EQ(lines[1]["end"], "2026-12-16T13:25:28.000Z");
    EXPECT_EQ(lines[1]["port_by_id"], "/dev/serial/by-id/usb-FTDI_A1-if00");
    EXPECT_EQ(lines[1]["port_serial"], "A1");
    EXPECT_EQ(lines[1]["device"], 3);
    EXPECT_EQ(lines[1]["device_version"], "2.10");
    EXPECT_EQ(lines[1]["questions"],
              TJson::parse(R"([{"text": "Czy?", "answer": true, "how": "--yes"}])"));
    EXPECT_EQ(lines[1]["result"], "programmed");
    EXPECT_EQ(lines[1]["exit_code"], 0);
    EXPECT_EQ(lines[1]["record_sends"], 12);

    // Every event went on, each result after a wait for its line and only once its line
    // was in the file, saying so.
    EXPECT_EQ(seen.Events.size(), 8u);
    // Eight events are the six reported above and one wait put in before each of the two results.
    for (std::size_t i = 0; i < seen.Events.size(); ++i) {
        if (seen.Events[i].Kind == TRunEvent::TKind::Result) {
            // Without this stop, i - 1 would wrap round for a result that came first.
            ASSERT_GT(i, 0u);
            EXPECT_EQ(seen.Events[i - 1].Kind, TRunEvent::TKind::Waiting);
            EXPECT_EQ(seen.Events[i - 1].Text, kWritingRecordText);
            EXPECT_EQ(seen.Events[i].Recorded, std::optional<bool>(true));
        }
    }
    ASSERT_EQ(seen.FileAtResult.size(), 2u);
    EXPECT_NE(seen.FileAtResult[0].find("/dev/pts/4"), std::string::npos);
    EXPECT_NE(seen.FileAtResult[1].find("/dev/ttyUSB0"), std::string::npos);
    EXPECT_FALSE(log.Failed());
}

// The next run on the same port starts afresh: its own start, no old questions.
TEST_F(RunLogTest, ARunAfterARunOnThePortStartsItsOwnLine) {
    TRunLog log = Log();
    // This first run takes two clock readings, 13:25:07 and 13:25:14, which leaves 13:25:21 for
    // the start of the next.
    log.Report(Event(TRunEvent::TKind::Question, "/dev/ttyUSB0", "Czy?"));
    log.Report(Result("/dev/ttyUSB0", TRunOutcome::Declined, "declined", "2.10", 0, 1));
    TRunEvent waiting = Event(TRunEvent::TKind::Waiting, "/dev/ttyUSB0", "waiting for a device");
    log.Report(waiting);
    log.Report(Event(TRunEvent::TKind::Step, "/dev/ttyUSB0"));
    log.Report(Result("/dev/ttyUSB0", TRunOutcome::Programmed, "OK!", "2.05", 11, 2));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["questions"][0]["answer"], TJson(nullptr));  // never answered
    EXPECT_EQ(lines[1]["questions"], TJson::array());
    // The wait between the two runs is no part of either.
    EXPECT_EQ(lines[1]["start"], "2026-12-16T13:25:21.000Z");
    EXPECT_EQ(lines[1]["device"], 2);
}

// The file's sync seam: what reaches the view, in order with the syncs; a sync that fails
// as a full disk does leaves the line off the record, and says so before the result.
TEST(RunLogSync, TheLineIsOnTheDiskBeforeTheResultAndAFailedSyncIsTold) {
    test::TTempDir dir;
    std::vector<std::string> order;
    bool fail = false;
    // The hook's answer decides whether the line counts as written, and errno gives the reason on
    // failure. errno is set on success as well, where it must have no effect.
    TAppendFile file(dir.Path("bench.jsonl"), [&](std::intptr_t) {
        order.push_back("sync");
        errno = ENOSPC;
        return !fail;
    });
    // The view writes into the same vector as the sync hook, so one sequence shows which came
    // first. Other kinds of event, such as the wait before a result, leave no entry.
    struct TOrder final : TRunEvents {
        std::vector<std::string>& Order;
        explicit TOrder(std::vector<std::string>& O) : Order(O) {}
        void Report(const TRunEvent& Event) override {
            if (Event.Kind == TRunEvent::TKind::Result) {
                Order.push_back(std::string("result ") +
                                (Event.Recorded == true ? "recorded" : "not recorded"));
            } else if (Event.Kind == TRunEvent::TKind::RecordFailed) {
                Order.push_back("failed: " + Event.Text);
            }
        }
    } view(order);
    // An empty context and a clock that stands still will do, since this test does not look at
    // what the line says.
    TRunLog log(
        file, {}, view, [](const std::string&) { return TLogPort{}; },
        [] { return system_clock::time_point(); });
    log.Report(Result("/dev/ttyUSB0", TRunOutcome::Programmed, "OK!", "2.05", 11, 1));
    EXPECT_FALSE(log.Failed());
    // The hook holds fail by reference, so this changes the answer of the file that is already
    // open.
    fail = true;
    log.Report(Result("/dev/ttyUSB0", TRunOutcome::Programmed, "OK!", "2.05", 11, 2));
    EXPECT_TRUE(log.Failed());
    // The failure is told between the failed sync and the result, and the result still goes on,
    // marked as not recorded. The "#2" is the Device of the second result.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "sync", "result recorded", "sync",
                         "failed: the record of /dev/ttyUSB0 #2 could not be written to " +
                             dir.Path("bench.jsonl") +
                             " (No space left on device): no more boards are taken",
                         "result not recorded"}));
}

TEST(LogPortOf, ByNameByIdNameAndByTheDeviceALinkLeadsTo) {
    test::TTempDir dir;
    dir.Write("ttyUSB7", std::string());
    // The link's own path is neither the Name nor the ById of a port in the list; it leads to the
    // file that bears usb's Name.
    std::filesystem::create_symlink(dir.Path("ttyUSB7"), dir.Path("usb-FTDI_X-if00"));
    TPortDetails usb;
    usb.Name = dir.Path("ttyUSB7");
    usb.ById = "/dev/serial/by-id/usb-FTDI_X-if00";
    usb.SerialNumber = "X";
    TPortDetails plain;
    plain.Name = "/dev/ttyS0";
    // The plain port stands first, so taking simply the first entry would fail.
    const std::vector<TPortDetails> ports = {plain, usb};
    for (const std::string& name : {usb.Name, usb.ById, dir.Path("usb-FTDI_X-if00")}) {
        const TLogPort port = LogPortOf(name, ports);
        EXPECT_EQ(port.ById, usb.ById) << name;
        EXPECT_EQ(port.Serial, "X") << name;
    }
    // A listed port without a by-id name and a port that is not listed both give empty text, not
    // an error.
    EXPECT_EQ(LogPortOf("/dev/ttyS0", ports).ById, "");
    EXPECT_EQ(LogPortOf("/dev/pts/9", ports).Serial, "");
}

}  // namespace
}  // namespace zov
