#include "bench/run_timer.h"

namespace zov {

TRunTimer::TRunTimer(TMainQueue& Ui, const TFlashRun& Run)
    : FUi(Ui), FRun(Run), FState(Run.State()), FRecordIndex(Run.FRecordIndex.load()) {}

bool TRunTimer::Changed() {
    const TFlashState state = FRun.State();
    const std::int32_t index = FRun.FRecordIndex.load();
    if (state == FState && index == FRecordIndex) {
        return false;
    }
    FState = state;
    FRecordIndex = index;
    return true;
}

bool TRunTimer::WaitForTick(const std::function<bool()>& Stopped) {
    bool stopped = false;
    FUi.RunUntil(
        [&] {
            stopped = Stopped();
            return stopped || Changed();
        },
        kIdleTick, kIdleTick);
    return stopped;
}

}  // namespace zov
