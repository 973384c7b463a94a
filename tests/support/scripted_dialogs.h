// Answers the run's questions from a script and keeps what was asked and shown.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs.h"

namespace zov::test {

class TScriptedDialogs final : public TDialogs {
  public:
    // Answers in order; once they run out every question is answered No.
    std::deque<bool> Answers;
    // Runs while a question is "open", before it is answered (a box's own event loop
    // would run here).
    std::function<void(const std::string&)> WhileAsking;

    bool Ask(const std::string& Text) override {
        Questions.push_back(Text);
        if (WhileAsking) {
            WhileAsking(Text);
        }
        if (Answers.empty()) {
            return false;
        }
        const bool Answer = Answers.front();
        Answers.pop_front();
        return Answer;
    }
    // Runs while a message is "open".
    std::function<void(const std::string&)> WhileShowing;

    void Message(const std::string& Text) override {
        Messages.push_back(Text);
        if (WhileShowing) {
            WhileShowing(Text);
        }
    }

    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
};

}  // namespace zov::test
