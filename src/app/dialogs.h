// The run's questions and messages: a message box in the windows, the terminal in
// zovflash, a script in the tests.
#pragma once

#include <string>

namespace zov {

class TDialogs {
  public:
    virtual ~TDialogs() = default;
    // A Yes/No question, No being the default; true for Yes.
    virtual bool Ask(const std::string& Text) = 0;
    virtual void Message(const std::string& Text) = 0;
};

}  // namespace zov
