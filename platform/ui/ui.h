// The UI service: every message the system shows, every question it asks and
// its progress text go through here, so logic runs the same with a window, in
// a test, or unattended.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::ui {

enum class Kind { Error, Warning, Information, Confirmation, Plain };
enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// The quiet exception of the record layers and the set-up code: nothing shows
// it by itself; a caller catches it and shows its text, or raises again with a
// message of its own. The text is Windows-1252, like every text of the core.
class SilentAbort : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every text passes through message() and progress(), which show a
// database server's location in it by its host, port, database or service
// alone, never its user, options or password (the record files of a server
// office are named by paths that begin with the whole location).
class Ui {
 public:
  virtual ~Ui() = default;
  // Shows `text` (Windows-1252; "\r" breaks lines) and returns the answer.
  Answer message(Kind kind, const std::string& text, Buttons buttons);
  // Shows one line of progress. Never blocks.
  void progress(const std::string& text);

 protected:
  // What each service does with a text, once its locations are hidden.
  virtual Answer show(Kind kind, const std::string& text, Buttons buttons) = 0;
  virtual void showProgress(const std::string& text) = 0;
};

// The process's UI service. Until a program installs its own, it is the
// unattended one, so nothing ever waits on a dialog by accident.
Ui& current();
// Installs `ui` as the process's service (nullptr restores the unattended one).
// The caller keeps ownership and must outlive its installation.
void install(Ui* ui);

// Installs a service for the lifetime of the guard (tests, nested runs).
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui);
  ~ScopedUi();
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* m_previous;
};

// Shorthands on the current service.
void showError(const std::string& text);
void showWarning(const std::string& text);
void showInformation(const std::string& text);
void showPlain(const std::string& text);
// A Yes/No confirmation; true for Yes.
bool askYesNo(const std::string& text);
// An OK/Cancel confirmation; true for OK.
bool askOkCancel(const std::string& text);

// Never blocks: writes each message to standard error and takes the safe
// answer (No, Cancel). Used for unattended runs and as the default.
class UnattendedUi : public Ui {
 protected:
  Answer show(Kind kind, const std::string& text, Buttons buttons) override;
  void showProgress(const std::string& text) override;
};

// For tests: answers from a queue the test fills, records every text shown.
// With the queue empty it answers like UnattendedUi.
class ScriptedUi : public Ui {
 public:
  struct Shown {
    Kind kind;
    std::string text;
    Buttons buttons;
  };

  void queueAnswer(Answer answer) { m_answers.push_back(answer); }

  const std::vector<Shown>& shown() const { return m_shown; }
  const std::vector<std::string>& progressLines() const { return m_progress; }
  // The text of the last message, or "" when none was shown.
  std::string lastText() const { return m_shown.empty() ? std::string() : m_shown.back().text; }
  void clear() { m_shown.clear(); m_progress.clear(); m_answers.clear(); }

 protected:
  Answer show(Kind kind, const std::string& text, Buttons buttons) override;
  void showProgress(const std::string& text) override { m_progress.push_back(text); }

 private:
  std::deque<Answer> m_answers;
  std::vector<Shown> m_shown;
  std::vector<std::string> m_progress;
};

// The answer an unattended service gives to a question with these buttons.
Answer safeAnswer(Buttons buttons);
// The name of a message kind ("error", "warning", ...), for logs.
const char* kindName(Kind kind);

}  // namespace platform::ui
