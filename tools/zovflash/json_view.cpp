/*
 * Turns run events into single-line JSON objects on standard output, flushed one by one so that a
 * reading program can follow a run live. Begin announces the image, Report translates each event,
 * and Finish or FinishStation closes the stream with a summary. Reports may come from several
 * ports' runs at once, so one mutex covers both the output and the remembered results. Finish
 * builds its summary from what Report has stored, while FinishStation relies on the totals handed
 * to it. ImageRefused stands apart: it needs no view object and writes a complete stream by
 * itself.
 */
#include "json_view.h"

#include <algorithm>

#include <iostream>
#include <nlohmann/json.hpp>

namespace zov {

namespace {

using TJson = nlohmann::ordered_json;

// The indent of -1 keeps the object on one line, and line breaks inside texts are escaped by the
// dump, so one line is one object. Callers that share the stream hold FLock around this call.
void Emit(const TJson& Object) {
    // Texts are UTF-8 already; anything else is replaced rather than ending the stream.
    std::cout << Object.dump(-1, ' ', false, TJson::error_handler_t::replace) << std::endl;
}

}  // namespace

void TJsonView::Begin(const std::string& Title, const std::string& Version, std::int32_t Records) {
    std::lock_guard lock(FLock);
    TJson object;
    object["event"] = "image";
    object["title"] = Title;
    object["version"] = Version;
    object["records"] = Records;
    Emit(object);
}

// The object is built from the event alone, outside the lock; only the stored results, the totals
// and the write need it.
void TJsonView::Report(const TRunEvent& Event) {
    TJson object;
    // Reserves the first place: ordered_json keeps keys in order of insertion, so the kind
    // assigned in the switch still comes out ahead of the port.
    object["event"] = "";
    object["port"] = Event.Port;
    if (Event.Device > 0) {
        object["device"] = Event.Device;  // a station's device number on this port
    }
    switch (Event.Kind) {
        case TRunEvent::TKind::Step:
            object["event"] = "step";
            object["step"] = Event.Step;
            object["text"] = Event.Text;
            break;
        case TRunEvent::TKind::Progress:
            object["event"] = "progress";
            object["done"] = Event.Done;
            object["total"] = Event.Total;
            break;
        case TRunEvent::TKind::Question:
            object["event"] = "question";
            object["text"] = Event.Text;
            break;
        case TRunEvent::TKind::Answer:
            object["event"] = "answer";
            object["yes"] = Event.Yes;
            object["how"] = Event.Text;
            break;
        case TRunEvent::TKind::Message:
            object["event"] = "message";
            object["text"] = Event.Text;
            break;
        case TRunEvent::TKind::Waiting:
            object["event"] = "waiting";
            object["text"] = Event.Text;
            break;
        case TRunEvent::TKind::Result:
            object["event"] = "result";
            object["result"] = OutcomeName(Event.Outcome);
            object["exit_code"] = ExitCode(Event.Outcome);
            object["message"] = Event.Text;
            // The key is absent, not null, when the event carries no value.
            if (Event.Recorded) {
                object["recorded"] = *Event.Recorded;
            }
            if (!Event.BoardId.empty()) {
                object["board_id"] = Event.BoardId;
            }
            break;
        case TRunEvent::TKind::RecordFailed:
            object["event"] = "record_failed";
            object["text"] = Event.Text;
            break;
    }
    std::lock_guard lock(FLock);
    if (Event.Kind == TRunEvent::TKind::Result) {
        // Each port's last result only: a station's ports see device after device, and
        // its summary gives counts instead.
        const auto same =
            std::find_if(FResults.begin(), FResults.end(),
                         [&Event](const TPortResult& R) { return R.Port == Event.Port; });
        // Entries keep the order in which ports first ended. A port reporting devices 1 and 2 has
        // one entry, holding device 2's outcome.
        if (same == FResults.end()) {
            FResults.push_back({Event.Port, Event.Outcome, Event.Text});
        } else {
            *same = {Event.Port, Event.Outcome, Event.Text};
        }
        // Device is above 0 only for a station, so plain runs carry no totals. Counting and
        // writing under one lock keeps the totals in step with the order of the lines.
        if (Event.Device > 0) {
            // A station's totals after each board, counted by the station's own rule.
            FStationTotals.Count(Event.Outcome);
            // An absent yield is written as null, so the key is there in every totals object.
            const auto yield = FStationTotals.YieldPercent();
            object["totals"] = {{"programmed", FStationTotals.Programmed},
                                {"failed", FStationTotals.Failed},
                                {"yield_percent", yield ? TJson(*yield) : TJson()}};
        }
    }
    Emit(object);
}

void TJsonView::Finish(TRunOutcome, int ExitCode) {
    std::lock_guard lock(FLock);
    TJson ports = TJson::array();
    for (const TPortResult& r : FResults) {
        TJson port;
        port["port"] = r.Port;
        port["result"] = OutcomeName(r.Outcome);
        // The qualifier is needed because the parameter ExitCode hides the function of that name.
        // A port's code comes from its own outcome and can differ from the process's.
        port["exit_code"] = zov::ExitCode(r.Outcome);
        ports.push_back(std::move(port));
    }
    TJson object;
    object["event"] = "summary";
    object["exit_code"] = ExitCode;
    object["ports"] = std::move(ports);
    Emit(object);
}

// Static, so it takes no lock; it has to run while nothing else writes to the stream, as it does
// in main before a view exists.
void TJsonView::ImageRefused(const std::vector<std::string>& Ports, const std::string& Message) {
    TJson ports = TJson::array();
    for (const std::string& port : Ports) {
        TJson result;
        result["event"] = "result";
        result["port"] = port;
        result["result"] = "image_refused";
        result["exit_code"] = kExitImageRefused;
        result["message"] = Message;
        Emit(result);
        ports.push_back(
            {{"port", port}, {"result", "image_refused"}, {"exit_code", kExitImageRefused}});
    }
    TJson summary;
    summary["event"] = "summary";
    summary["exit_code"] = kExitImageRefused;
    summary["ports"] = std::move(ports);
    Emit(summary);
}

// Both numbers come from the caller's per-port totals; the running sums kept by Report span all
// ports and cannot be split here.
void TJsonView::FinishStation(const std::vector<TStationTotals>& Totals, int ExitCode) {
    std::lock_guard lock(FLock);
    TJson ports = TJson::array();
    for (const TStationTotals& total : Totals) {
        ports.push_back({{"port", total.Port},
                         {"programmed", total.Counts.Programmed},
                         {"failed", total.Counts.Failed}});
    }
    TJson object;
    object["event"] = "summary";
    object["exit_code"] = ExitCode;
    object["ports"] = std::move(ports);
    Emit(object);
}

}  // namespace zov
