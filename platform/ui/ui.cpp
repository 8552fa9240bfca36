/*
 * Routes every message and progress line through the installed service after hiding server
 * locations in its text, falling back to a process-wide unattended service while none is
 * installed. ScopedUi swaps the service for its lifetime, the shorthands turn an answer into a
 * bool, and safeAnswer supplies the answer the unattended and scripted services give when nobody
 * answers.
 */
#include "platform/ui/ui.h"

#include <cstdio>

#include "platform/recordengine/server_location.h"

namespace platform::ui {
namespace {

UnattendedUi g_unattended;
Ui* g_current = nullptr;

// Message texts break lines with "\r" (and "\r\r" for a blank line).
std::string withNewlines(std::string text) {
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

}  // namespace

Answer Ui::message(Kind kind, const std::string& text, Buttons buttons) {
  return show(kind, platform::recordengine::hideServerLocations(text), buttons);
}

void Ui::progress(const std::string& text) { showProgress(platform::recordengine::hideServerLocations(text)); }

Ui& current() { return g_current ? *g_current : g_unattended; }
void install(Ui* ui) { g_current = ui; }

// The previous service is restored rather than cleared, so guards nest, provided they end in
// reverse order of creation.
ScopedUi::ScopedUi(Ui& ui) : m_previous(g_current) { g_current = &ui; }
ScopedUi::~ScopedUi() { g_current = m_previous; }

void showError(const std::string& text) { current().message(Kind::Error, text, Buttons::Ok); }
void showWarning(const std::string& text) { current().message(Kind::Warning, text, Buttons::Ok); }
void showInformation(const std::string& text) {
  current().message(Kind::Information, text, Buttons::Ok);
}
void showPlain(const std::string& text) { current().message(Kind::Plain, text, Buttons::Ok); }
bool askYesNo(const std::string& text) {
  return current().message(Kind::Confirmation, text, Buttons::YesNo) == Answer::Yes;
}
bool askOkCancel(const std::string& text) {
  return current().message(Kind::Confirmation, text, Buttons::OkCancel) == Answer::Ok;
}

// For example, YesNoCancel gives Cancel, so a question left unanswered never takes the Yes or OK
// path; a lone OK gives Ok.
Answer safeAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::Ok: break;
  }
  return Answer::Ok;
}

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Error: return "error";
    case Kind::Warning: return "warning";
    case Kind::Information: return "information";
    case Kind::Confirmation: return "question";
    case Kind::Plain: return "message";
  }
  return "message";
}

Answer UnattendedUi::show(Kind kind, const std::string& text, Buttons buttons) {
  Answer answer = safeAnswer(buttons);
  // A "\r\r" in the text becomes a blank line here.
  std::fprintf(stderr, "%s: %s\n", kindName(kind), withNewlines(text).c_str());
  // safeAnswer gives No only for YesNo and Cancel for the other questions, so these two names
  // cover every question.
  if (buttons != Buttons::Ok)
    std::fprintf(stderr, "(unattended: answered %s)\n",
                 answer == Answer::No ? "No" : "Cancel");
  std::fflush(stderr);
  return answer;
}

void UnattendedUi::showProgress(const std::string&) {}

Answer ScriptedUi::show(Kind kind, const std::string& text, Buttons buttons) {
  m_shown.push_back({kind, text, buttons});
  // Recorded texts already have their server locations hidden; an empty queue answers like the
  // unattended service.
  if (m_answers.empty()) return safeAnswer(buttons);
  Answer answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

}  // namespace platform::ui
