#include "bench/run_bounds.h"

#include <cstdio>

namespace zov {

namespace {

std::string LoaderTimeoutText(const std::string& Seconds) {
    return "Urządzenie nie weszło w tryb programowania w ciągu " + Seconds + " s";
}

std::string RunTimeoutText(const std::string& Seconds) {
    return "Programowanie nie zakończyło się w ciągu " + Seconds + " s";
}

}  // namespace

TRunBounds::TRunBounds(TClock& Clock, TRunLimits Limits)
    : FClock(Clock), FLimits(Limits), FStart(Clock.TickCount()) {}

std::optional<std::string> TRunBounds::Check(TFlashState State) {
    const std::uint32_t now = FClock.TickCount();
    // The loader's bound counts only while the probe goes on, from its first tick.
    if (State != ssLoaderProbe) {
        FProbeSince.reset();
    } else if (!FProbeSince) {
        FProbeSince = now;
    }
    // Unsigned 32-bit subtraction stays right across the tick count's wrap.
    if (FLimits.LoaderMs != 0 && FProbeSince && now - *FProbeSince >= FLimits.LoaderMs) {
        return LoaderTimeoutText(SecondsText(FLimits.LoaderMs));
    }
    if (FLimits.RunMs != 0 && now - FStart >= FLimits.RunMs) {
        return RunTimeoutText(SecondsText(FLimits.RunMs));
    }
    return std::nullopt;
}

std::string SecondsText(std::uint32_t Milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", Milliseconds / 1000.0);
    return text;
}

}  // namespace zov
