/*
 * Writes one JSON line per finished run to an append file while passing the events on to the next
 * receiver. Report opens an entry in FRuns at a port's first event other than Waiting, gathers
 * questions and answers in it, and at the Result turns it into a line, appends that and only then
 * forwards the result. FLock covers both maps and FFailed, and is released around the port lookup,
 * the append and the calls to FNext, so none of these keeps another port waiting for it.
 * AppendSession adds a station's closing line from the totals it is given.
 */
#include "run_log.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "flash_view.h"
#include "serial/port_details.h"

namespace zov {

namespace {

using TJson = nlohmann::ordered_json;

// A default TJson is null, so an unknown value reads as null in the log and not as an empty text.
TJson TextOrNull(const std::string& Text) {
    return Text.empty() ? TJson() : TJson(Text);
}

// Resolves symbolic links. The error_code form does not throw for a path that is missing; it gives
// an empty string instead.
std::string CanonicalPath(const std::string& Path) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(Path, error);
    return error ? std::string() : canonical.string();
}

}  // namespace

TLogPort LogPortOf(const std::string& Port, const std::vector<TPortDetails>& Ports) {
    const std::string device = CanonicalPath(Port);
    for (const TPortDetails& details : Ports) {
        // The tests for empty matter: two paths that cannot be resolved both give "" and would
        // otherwise pass for the same device. The last comparison finds a port given by some other
        // link to the device.
        if (details.Name == Port || (!details.ById.empty() && details.ById == Port) ||
            (!device.empty() && CanonicalPath(details.Name) == device)) {
            return {details.ById, details.SerialNumber};
        }
    }
    // No match is no error: both texts stay empty and Line writes them as null.
    return {};
}

std::string UtcTimeText(std::chrono::system_clock::time_point Time) {
    using namespace std::chrono;
    // Rounds down, so 01.1239 s shows as 01.123. Also before 1970 the rest after taking off the
    // day is not negative.
    const auto ms = floor<milliseconds>(Time);
    const auto day = floor<days>(ms);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> clock{ms - day};
    char text[40];
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return text;
}

// File and Next are kept as references and must outlive this object.
TRunLog::TRunLog(TAppendFile& File, TRunLogContext Context, TRunEvents& Next, TLogPortLookup Ports,
                 TWallClock Now)
    : FFile(File),
      FContext(std::move(Context)),
      FNext(Next),
      FPorts(std::move(Ports)),
      FNow(std::move(Now)) {}

bool TRunLog::Failed() const {
    std::lock_guard lock(FLock);
    return FFailed;
}

// Answers even while an append hangs, because Report does not hold the lock during it.
std::vector<std::string> TRunLog::Writing() const {
    std::lock_guard lock(FLock);
    std::vector<std::string> runs;
    for (const auto& [port, run] : FWriting) {
        runs.push_back(run);
    }
    return runs;
}

void TRunLog::Report(const TRunEvent& Event) {
    // Opening a run here would set its start to the time the wait began, before there was a
    // device.
    if (Event.Kind == TRunEvent::TKind::Waiting) {
        FNext.Report(Event);  // a station between devices: no run
        return;
    }
    std::unique_lock lock(FLock);
    auto open = FRuns.find(Event.Port);
    if (open == FRuns.end()) {
        // A run's first event: it has just begun.
        lock.unlock();
        // The clock and the lookup run without the lock, so a slow lookup does not stop the other
        // ports' events.
        TOpenRun run{FNow(), FPorts(Event.Port), {}};
        lock.lock();
        // Entries of other ports may have come or gone meanwhile; a std::map keeps references to
        // the remaining ones valid, so run holds until its own entry is erased.
        open = FRuns.emplace(Event.Port, std::move(run)).first;
    }
    TOpenRun& run = open->second;
    switch (Event.Kind) {
        case TRunEvent::TKind::Question:
            // How stays empty until an answer comes, which Line takes as unanswered.
            run.Questions.push_back({Event.Text, false, {}});
            break;
        case TRunEvent::TKind::Answer:
            // An answer belongs to the latest question. One without a question is left out of the
            // record but still passed on.
            if (!run.Questions.empty()) {
                run.Questions.back().Yes = Event.Yes;
                run.Questions.back().How = Event.Text;
            }
            break;
        case TRunEvent::TKind::Result: {
            // Built before the erase, since run refers into the entry. The end time is taken here
            // too, so the time spent on the append does not count towards the run.
            const std::string line = Line(Event, run);
            // From here the port's next event other than Waiting opens a new run.
            FRuns.erase(open);
            FWriting[Event.Port] = Event.Port +
                                   (Event.Device > 0 ? " #" + std::to_string(Event.Device) : "") +
                                   " " + OutcomeName(Event.Outcome);
            lock.unlock();
            // A copy keeps the port and the device number, so the receiver takes it for the same
            // device and not for a new one.
            TRunEvent writing = Event;
            writing.Kind = TRunEvent::TKind::Waiting;
            writing.Text = kWritingRecordText;
            FNext.Report(writing);
            // Several runs may end at once: each line goes in with its own append.
            const std::string problem = FFile.Append(line);
            lock.lock();
            FWriting.erase(Event.Port);
            // Stays set: a later line that is written does not bring back the lost one.
            FFailed = FFailed || !problem.empty();
            lock.unlock();
            TRunEvent result = Event;
            result.Recorded = problem.empty();
            if (!problem.empty()) {
                TRunEvent failed = Event;
                failed.Kind = TRunEvent::TKind::RecordFailed;
                failed.Text = "the record of " + Event.Port +
                              (Event.Device > 0 ? " #" + std::to_string(Event.Device) : "") +
                              " could not be written to " + FFile.Path() + " (" + problem +
                              "): no more boards are taken";
                FNext.Report(failed);
            }
            FNext.Report(result);
            return;
        }
        default:
            break;
    }
    // Released first, so that the receiver may call Failed or Writing without a deadlock.
    lock.unlock();
    FNext.Report(Event);
}

// A failure here is told by the return value alone; FFailed speaks only of the runs' lines.
std::string TRunLog::AppendSession(std::chrono::system_clock::time_point Start,
                                   const std::vector<TStationTotals>& Totals, int ExitCode) {
    // An ordered_json keeps the order of insertion, so the order of these assignments is the order
    // of the fields in the file.
    TJson line;
    line["session"] = true;
    line["start"] = UtcTimeText(Start);
    line["end"] = UtcTimeText(FNow());
    line["host"] = FContext.Host;
    line["program"] = FContext.Program;
    line["image"] = FContext.ImagePath ? TJson(*FContext.ImagePath) : TJson();
    line["image_sha256"] = FContext.ImageSha256;
    line["image_version"] = FContext.ImageVersion;
    TJson ports = TJson::array();
    TStationCounts all;
    for (const TStationTotals& port : Totals) {
        ports.push_back({{"port", port.Port},
                         {"programmed", port.Counts.Programmed},
                         {"failed", port.Counts.Failed}});
        all.Programmed += port.Counts.Programmed;
        all.Failed += port.Counts.Failed;
    }
    line["ports"] = std::move(ports);
    line["programmed"] = all.Programmed;
    line["failed"] = all.Failed;
    const auto yield = all.YieldPercent();
    // Null when there is no yield to give, so that it cannot be read as 0 percent.
    line["yield_percent"] = yield ? TJson(*yield) : TJson();
    line["exit_code"] = ExitCode;
    // An indent of -1 puts the object on one line, and line breaks inside texts are escaped, so
    // the added newline is the only one.
    return FFile.Append(line.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n");
}

std::string TRunLog::Line(const TRunEvent& Result, const TOpenRun& Run) const {
    TJson line;
    line["start"] = UtcTimeText(Run.Start);
    line["end"] = UtcTimeText(FNow());
    line["host"] = FContext.Host;
    line["program"] = FContext.Program;
    line["port"] = Result.Port;
    line["port_by_id"] = TextOrNull(Run.Port.ById);
    line["port_serial"] = TextOrNull(Run.Port.Serial);
    // Numbers above zero are a station's devices; for 0 the field is null.
    line["device"] = Result.Device > 0 ? TJson(Result.Device) : TJson();
    line["image"] = FContext.ImagePath ? TJson(*FContext.ImagePath) : TJson();
    line["image_sha256"] = FContext.ImageSha256;
    line["image_version"] = FContext.ImageVersion;
    line["image_records"] = FContext.ImageRecords;
    line["device_version"] = TextOrNull(Result.DeviceVersion);
    TJson questions = TJson::array();
    for (const TQuestion& question : Run.Questions) {
        // A question without an answer gets null, which sets it apart from one answered with no
        // (false).
        questions.push_back({{"text", question.Text},
                             {"answer", question.How.empty() ? TJson() : TJson(question.Yes)},
                             {"how", TextOrNull(question.How)}});
    }
    line["questions"] = std::move(questions);
    line["result"] = OutcomeName(Result.Outcome);
    line["exit_code"] = ExitCode(Result.Outcome);
    line["message"] = Result.Text;
    line["record_sends"] = Result.RecordSends;
    line["board_id"] = TextOrNull(Result.BoardId);
    // Unlike the fields that turn null, this one is absent when there is no value, so a reader has
    // to test for the key.
    if (Result.AfterExit) {
        line["after_exit_code"] = *Result.AfterExit;
    }
    // Texts are UTF-8; a stray byte is replaced rather than losing the line.
    return line.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace zov
