#include "bench/port_run.h"

#include <chrono>
#include <optional>
#include <thread>

#include "app/wizard_texts.h"
#include "bench/run_timer.h"
#include "handover/main_queue.h"

namespace zov {

namespace {

constexpr auto kTimerTick = std::chrono::milliseconds(20);

TRunEvent Event(TRunEvent::TKind Kind, std::string Text = {}) {
    TRunEvent event;
    event.Kind = Kind;
    event.Text = std::move(Text);
    return event;
}

}  // namespace

TPortRun::TPortRun(std::string Port, const TRunImage& Image, TRunLimits Limits, TAnswers& Answers,
                   TRunEvents& Events, TLog& Log, TClock& Clock, std::mutex& QuestionTurn,
                   TKeyDraw Draw)
    : FPort(std::move(Port)),
      FImage(Image),
      FLimits(Limits),
      FRecordCount(static_cast<std::int32_t>(Image.Records.size())),
      FAnswers(Answers),
      FEvents(Events),
      FLog(Log),
      FClock(Clock),
      FQuestionTurn(QuestionTurn),
      FDraw(std::move(Draw)) {}

TRunOutcome TPortRun::Run(const std::atomic<bool>& Stop) {
    // The calling thread becomes this run's user interface thread.
    TMainQueue ui;
    TRunAssembly assembly(ui, FLog, FImage, static_cast<TRunView&>(*this),
                          static_cast<TDialogs&>(*this), FClock, FDraw);
    TFlashRun& run = assembly.Run();
    TRunDriver& driver = assembly.Driver();
    const auto stopped = [&Stop] { return Stop.load(); };
    FServe = [&ui, &Stop] {
        ui.ServePending();
        return Stop.load();
    };
    assembly.Start();

    std::optional<TRunOutcome> outcome;
    // The user's Next presses: step 1 is shown by the worker's first turn.
    ui.RunUntil([&] { return stopped() || run.State() == ssDipSwitch; }, std::chrono::hours(1));
    TRunBounds bounds(FClock, FLimits);
    if (!stopped() && driver.NextToPortSelect()) {
        ReportStep(2);
        if (!driver.NextOpenPort(FPort)) {
            outcome = TRunOutcome::PortNotOpened;
        } else {
            ReportStep(3);
        }
    }
    TRunTimer timer(ui, run);
    while (!outcome) {
        if (timer.WaitForTick(stopped)) {
            break;
        }
        ReportProgress(run.FRecordIndex.load());
        outcome = driver.Tick();
        if (stopped()) {
            outcome.reset();
            break;
        }
        if (!outcome) {
            if (const auto expired = bounds.Check(run.State())) {
                driver.Stop();
                Message(*expired);
                outcome = TRunOutcome::Failed;
            }
        }
    }
    if (!outcome && run.State() == ssDone) {
        outcome = TRunOutcome::Programmed;  // the run had ended before the stop
    }
    // The device's acknowledgement of the final command can reach ssDone before the
    // worker's own hand-over that shows the success; a programmed run still shows it.
    if (outcome == TRunOutcome::Programmed) {
        ShowSuccess();
    }
    // Once the run is over, the worker's restart of the view is no longer shown.
    FClosed = true;
    if (!outcome) {
        driver.Stop();
        outcome = TRunOutcome::Interrupted;
    }
    FLeftInLoader = FLoaderReached && *outcome != TRunOutcome::Programmed &&
                    run.FRecordIndex.load() < FRecordCount;
    // The result as soon as the run has ended: the worker's last pause is not waited
    // out first (the stop wakes it), and nothing it hands over after this is shown.
    TRunEvent result = Event(TRunEvent::TKind::Result, ResultText(*outcome));
    result.Outcome = *outcome;
    result.DeviceVersion = run.DeviceVersionText();
    result.RecordSends = assembly.RecordSends();
    Report(std::move(result));
    FResultReported = true;
    assembly.Shutdown();
    FServe = nullptr;
    return *outcome;
}

std::string TPortRun::ResultText(TRunOutcome Outcome) const {
    switch (Outcome) {
        case TRunOutcome::Programmed:
            return kSuccessText;
        case TRunOutcome::Declined:
            return "declined at the version question";
        case TRunOutcome::Interrupted:
            return "interrupted; the port is closed";
        default:
            return FLastMessage;
    }
}

void TPortRun::Report(TRunEvent Event) {
    if (FResultReported) {
        return;
    }
    Event.Port = FPort;
    FEvents.Report(Event);
}

void TPortRun::ReportStep(int Step) {
    TRunEvent step = Event(TRunEvent::TKind::Step, Step == 6 ? kSuccessText : kStepTexts[Step - 1]);
    step.Step = Step;
    Report(std::move(step));
}

void TPortRun::ReportProgress(std::int32_t RecordIndex) {
    const std::int32_t done = RecordIndex > FRecordCount ? FRecordCount : RecordIndex;
    // The timer may miss a value between two of its ticks; each count is still reported,
    // so that a reader sees every record acknowledged.
    while (FLastShown < done) {
        ++FLastShown;
        TRunEvent progress = Event(TRunEvent::TKind::Progress);
        progress.Done = FLastShown;
        progress.Total = FRecordCount;
        Report(std::move(progress));
    }
}

void TPortRun::ResetView() {
    FLastShown = -1;
    if (!FClosed) {
        ReportStep(1);
    }
}

void TPortRun::ShowSuccess() {
    if (FClosed || FSuccessShown) {
        return;
    }
    FSuccessShown = true;
    ReportProgress(FRecordCount);
    ReportStep(6);
}

void TPortRun::ShowEraseNotice(const TEraseNotice& Notice) {
    if (!FClosed) {
        Report(Event(TRunEvent::TKind::Message, EraseNoticeText(Notice)));
    }
}

bool TPortRun::Ask(const std::string& Text) {
    // Another run may be asking: wait for the turn while this run's hand-overs go on.
    // A plain try_lock and a sleep: a timed lock is not seen by ThreadSanitizer here.
    std::unique_lock turn(FQuestionTurn, std::defer_lock);
    while (!turn.try_lock()) {
        if (FServe()) {
            return false;
        }
        std::this_thread::sleep_for(kTimerTick);
    }
    Report(Event(TRunEvent::TKind::Question, Text));
    const TAnswer answer = FAnswers.Answer(Text, FServe);
    TRunEvent given = Event(TRunEvent::TKind::Answer, answer.How);
    given.Yes = answer.Yes;
    Report(std::move(given));
    return answer.Yes;
}

void TPortRun::Message(const std::string& Text) {
    FLastMessage = Text;
    Report(Event(TRunEvent::TKind::Message, Text));
}

}  // namespace zov
