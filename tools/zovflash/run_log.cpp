/*
 * Writes one JSON line per finished run to a file while passing the runs' events on to the next
 * receiver. Report opens an entry in FRuns at a port's first event, gathers questions and answers
 * in it, and at the result turns it into text through Line, removes it and appends the text. FLock
 * guards FRuns and FFailed; it is released around the port lookup, the append and the calls to
 * FNext, so that one slow port does not hold up the others.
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

TJson TextOrNull(const std::string& Text) {
    return Text.empty() ? TJson() : TJson(Text);
}

std::string CanonicalPath(const std::string& Path) {
    std::error_code error;
    const auto canonical = std::filesystem::canonical(Path, error);
    return error ? std::string() : canonical.string();
}

}  // namespace

TLogPort LogPortOf(const std::string& Port, const std::vector<TPortDetails>& Ports) {
    // Resolving links lets a port named through some other link match: if it leads to
    // /dev/ttyUSB0, it equals the entry of that name. A path that cannot be resolved gives an
    // empty string, which is kept from matching. The first match wins; no match gives empty texts,
    // logged as null.
    const std::string device = CanonicalPath(Port);
    for (const TPortDetails& details : Ports) {
        if (details.Name == Port || (!details.ById.empty() && details.ById == Port) ||
            (!device.empty() && CanonicalPath(details.Name) == device)) {
            return {details.ById, details.SerialNumber};
        }
    }
    return {};
}

std::string UtcTimeText(std::chrono::system_clock::time_point Time) {
    using namespace std::chrono;
    // floor rounds toward the past, so the time of day stays positive before 1970 too: 1 ms before
    // the epoch gives 1969-12-31T23:59:59.999Z, and 1234 ms after it 1970-01-01T00:00:01.234Z.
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

void TRunLog::Report(const TRunEvent& Event) {
    if (Event.Kind == TRunEvent::TKind::Waiting) {
        FNext.Report(Event);  // a station between devices: no run
        return;
    }
    std::unique_lock lock(FLock);
    auto open = FRuns.find(Event.Port);
    if (open == FRuns.end()) {
        // A run's first event: it has just begun.
        lock.unlock();
        // The port lookup may be slow and runs without the lock. Other ports may change FRuns
        // meanwhile, so open is set anew from emplace once the lock is back.
        TOpenRun run{FNow(), FPorts(Event.Port), {}};
        lock.lock();
        open = FRuns.emplace(Event.Port, std::move(run)).first;
    }
    TOpenRun& run = open->second;
    switch (Event.Kind) {
        case TRunEvent::TKind::Question:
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
            // The line is made before erase, which destroys the entry that run refers to.
            const std::string line = Line(Event, run);
            FRuns.erase(open);
            lock.unlock();
            // Several runs may end at once: each line goes in with its own append.
            const std::string problem = FFile.Append(line);
            if (!problem.empty()) {
                lock.lock();
                // Set before the result is passed on. The message is a copy of the event, so it
                // carries the same port and device.
                FFailed = true;
                lock.unlock();
                TRunEvent message = Event;
                message.Kind = TRunEvent::TKind::Message;
                message.Text = "zovflash: cannot write " + FFile.Path() + ": " + problem;
                FNext.Report(message);
            }
            FNext.Report(Event);
            return;
        }
        default:
            break;
    }
    lock.unlock();
    FNext.Report(Event);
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
    line["device"] = Result.Device > 0 ? TJson(Result.Device) : TJson();
    line["image"] = FContext.ImagePath ? TJson(*FContext.ImagePath) : TJson();
    line["image_sha256"] = FContext.ImageSha256;
    line["image_version"] = FContext.ImageVersion;
    line["image_records"] = FContext.ImageRecords;
    line["device_version"] = TextOrNull(Result.DeviceVersion);
    TJson questions = TJson::array();
    // An empty How marks a question that got no answer before the run ended; its answer is null,
    // which keeps it apart from a No.
    for (const TQuestion& question : Run.Questions) {
        questions.push_back({{"text", question.Text},
                             {"answer", question.How.empty() ? TJson() : TJson(question.Yes)},
                             {"how", TextOrNull(question.How)}});
    }
    line["questions"] = std::move(questions);
    line["result"] = OutcomeName(Result.Outcome);
    line["exit_code"] = ExitCode(Result.Outcome);
    line["message"] = Result.Text;
    line["record_sends"] = Result.RecordSends;
    // Texts are UTF-8; a stray byte is replaced rather than losing the line.
    return line.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n";
}

}  // namespace zov
