// Who answers a run's version questions: --yes/--no, the terminal, or a test script.
#pragma once

#include <functional>
#include <string>

namespace zov {

struct TAnswer {
    bool Yes = false;
    std::string How;  // "--yes", "--no", "terminal", "no terminal to ask on", "stopped"
};

class TAnswers {
  public:
    virtual ~TAnswers() = default;
    // Serve keeps the asking run's hand-overs going while the answer waits; it returns
    // true when the run is to stop, and the answer is then No.
    virtual TAnswer Answer(const std::string& Question, const std::function<bool()>& Serve) = 0;
};

}  // namespace zov
