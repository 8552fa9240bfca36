// The Yes/No questions an edit asks in the middle of an operation (place
// the field left of a column, remove a field, give up pagination ...). The
// window answers through the UI service; tests script the answers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace vexo::designer {

class Prompter {
 public:
  virtual ~Prompter() = default;
  // True for Yes. `kind` is the box's kind (most are confirmations).
  virtual bool ask(const std::string& question, platform::ui::Kind kind) = 0;
  bool confirm(const std::string& question) { return ask(question, platform::ui::Kind::Confirmation); }
};

// Asks through the UI service (a message box with Yes and No).
class UiPrompter : public Prompter {
 public:
  bool ask(const std::string& question, platform::ui::Kind kind) override {
    return platform::ui::current().message(kind, question, platform::ui::Buttons::YesNo) == platform::ui::Answer::Yes;
  }
};

// Answers from a queue (No once it is empty) and keeps every question.
class ScriptedPrompter : public Prompter {
 public:
  void answer(bool yes) { m_answers.push_back(yes); }
  bool ask(const std::string& question, platform::ui::Kind) override {
    m_asked.push_back(question);
    if (m_answers.empty()) return false;
    const bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
  }
  const std::vector<std::string>& asked() const { return m_asked; }

 private:
  std::deque<bool> m_answers;
  std::vector<std::string> m_asked;
};

}  // namespace vexo::designer
