// One port's programming run from start to result, as the wizard's user would walk it:
// presses Next and ticks the timer on a run assembly, and reports what happens as events. zovflash
// runs one per port, each on its own thread; nothing is shared between them but the image, the
// answers and the events.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/clock.h"
#include "app/dialogs.h"
#include "app/run_assembly.h"
#include "app/run_view.h"
#include "bench/answers.h"
#include "bench/erase_notice_text.h"
#include "bench/run_bounds.h"
#include "bench/run_events.h"
#include "text/log_line.h"

namespace zov {

class TPortRun final : private TRunView, private TDialogs {
  public:
    // QuestionTurn lets one run at a time ask, so that answers go to the right port.
    // Draw: the run's keys (empty: drawn afresh, as the wizard draws them).
    TPortRun(std::string Port, const TRunImage& Image, TRunLimits Limits, TAnswers& Answers,
             TRunEvents& Events, TLog& Log, TClock& Clock, std::mutex& QuestionTurn,
             TKeyDraw Draw = {});

    // Runs on the calling thread, which serves the run's hand-overs, until the run has
    // ended or Stop is set (then the port is closed and the outcome is Interrupted). A
    // run that outlasts Limits is stopped the same way and fails.
    // Reports a Result event last.
    TRunOutcome Run(const std::atomic<bool>& Stop);
    // After Run: the device's loader answered and the run stopped before every record was
    // acknowledged, so the device holds no whole image and stays in its loader until it
    // is restarted. Past that point a device may finish and restart into the image.
    bool LeftInLoader() const { return FLeftInLoader; }

  private:
    void ResetView() override;
    void ShowEraseStep() override {
        FLoaderReached = true;
        ReportStep(4);
    }
    void ShowProgramStep() override { ReportStep(5); }
    void ShowSuccess() override;
    void ShowEraseNotice(const TEraseNotice& Notice) override;
    bool Ask(const std::string& Text) override;
    void Message(const std::string& Text) override;

    void ReportStep(int Step);
    void ReportProgress(std::int32_t RecordIndex);
    void Report(TRunEvent Event);
    std::string ResultText(TRunOutcome Outcome) const;

    const std::string FPort;
    const TRunImage& FImage;
    const TRunLimits FLimits;
    const std::int32_t FRecordCount;
    TAnswers& FAnswers;
    TRunEvents& FEvents;
    TLog& FLog;
    TClock& FClock;
    std::mutex& FQuestionTurn;
    TKeyDraw FDraw;

    // On the run's own thread only.
    std::function<bool()> FServe;  // serves hand-overs; true when the run is to stop
    std::string FLastMessage;
    std::int32_t FLastShown = -1;
    bool FClosed = false;
    bool FSuccessShown = false;
    bool FResultReported = false;
    bool FLoaderReached = false;  // the erase step was shown
    bool FLeftInLoader = false;
};

}  // namespace zov
