#pragma once
// Answers message boxes from a script and records every one that was asked.
#include <deque>
#include <vector>

#include "core/Prompter.h"

namespace tessaly::test {

class ScriptedPrompter final : public Prompter {
public:
    ScriptedPrompter() { installPrompter(this); }
    ~ScriptedPrompter() override { installPrompter(nullptr); }

    // Answers given in order; when they run out the default button answers.
    void answer(MsgButton b) { answers_.push_back(b); }
    MsgButton ask(const Message& m) override {
        asked.push_back(m);
        if (answers_.empty())
            return m.defaultButton;
        const MsgButton b = answers_.front();
        answers_.pop_front();
        return b;
    }
    std::vector<Message> asked;

private:
    std::deque<MsgButton> answers_;
};

} // namespace tessaly::test
