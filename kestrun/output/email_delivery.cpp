#include "kestrun/output/email_delivery.h"

#include <charconv>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <utility>

#include "kestrun/output/mail_text.h"
#include "kestrun/setup/text_columns.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/text/cp1252.h"
#include "platform/ui/ui.h"

namespace kestrun::output {
namespace {

using setup::Trimmed;

constexpr char kNotEmailed[] = "\r\rThe report was not e-mailed.";

const char* methodName(int method) {
  switch (method) {
    case kThunderbirdMethod: return "Thunderbird";
    case kMapiMethod: return "Default mail program";
    case kEmailerMethod: return "EVexo";
    default: return "None";
  }
}

// The bare "@" stands for the sender's own address when none is configured.
bool isPlaceholder(const std::string& trimmedAddress) {
  return trimmedAddress.empty() || trimmedAddress == "@";
}

bool isFile(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// What the emailer wrote to standard error as message text: Windows-1252,
// lines broken by "\r" as message boxes break them, no other control codes.
std::string emailerMessage(const std::string& standardError) {
  std::string text = platform::text::utf8ToCp1252(standardError);
  for (char& c : text) {
    if (c == '\n') c = '\r';
    else if (static_cast<unsigned char>(c) < 0x20 && c != '\r') c = ' ';
  }
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// --- Settings ------------------------------------------------------------------------------

MailPrograms LoadMailPrograms(const setup::SettingReader& readSetting, const setup::ProgramSettings& program) {
  MailPrograms programs;
  const auto setting = [&](const char* name, const std::string& fallback) {
    std::string value = readSetting ? Trimmed(readSetting(name, false)) : std::string();
    return value.empty() ? fallback : value;
  };
  programs.Thunderbird = setting(kThunderbirdProgramValue, kDefaultThunderbirdProgram);
  programs.MailClient = setting(kMailClientProgramValue, kDefaultMailClientProgram);
  programs.Emailer = setting(kEmailerProgramValue, platform::paths::join(program.ProgramFolder, kEmailerProgramName));
  const std::string wait = setting(kEmailerWaitValue, "");
  int seconds = 0;
  const auto [end, error] = std::from_chars(wait.data(), wait.data() + wait.size(), seconds);
  if (!wait.empty() && error == std::errc() && end == wait.data() + wait.size() && seconds > 0) {
    programs.EmailerWait = std::chrono::seconds(seconds);
  }
  return programs;
}

bool ReadDefaultMailClient(const platform::registry::Registry& registry, std::string& name) {
  // The key may be held by an installer for a moment: a failed first open is
  // tried once more.
  bool opened = false;
  for (int attempt = 0; attempt < 2 && !opened; ++attempt) {
    opened = registry.available() && registry.keyExists(kMailClientsKey);
  }
  if (!opened) return false;
  auto value = registry.readString(kMailClientsKey, "");
  if (!value) return false;
  name = *value;
  return true;
}

std::string ReportTextFileOf(const setup::RunState& state) {
  switch (state.Line.Mode()) {
    case setup::OutputMode::TextFile:
    case setup::OutputMode::Screen:
    case setup::OutputMode::Delimited:
      return state.Line.OutputFileName;
    case setup::OutputMode::Printer:
    case setup::OutputMode::Pdf:
      break;
  }
  return {};
}

// --- The delivery ----------------------------------------------------------------------------

EmailDelivery::EmailDelivery(const setup::RunState& state, std::string reportTextFile, MailPrograms programs,
                             std::function<bool(std::string&)> defaultMailClient, std::function<void()> pump)
    : m_state(state),
      m_reportTextFile(std::move(reportTextFile)),
      m_programs(std::move(programs)),
      m_defaultMailClient(std::move(defaultMailClient)),
      m_pump(std::move(pump)) {}

std::string EmailDelivery::Attachment() const {
  // The PDF path counts only when a PDF was written (a ".PDF" argument on a
  // run to a text file writes none); printed output has no file at all, so
  // nothing else from the command line can stand in for one.
  if (m_state.Line.Mode() == setup::OutputMode::Pdf) return m_state.Line.OutputFileName;
  return m_reportTextFile;
}

std::string EmailDelivery::EmailerAttachment() const {
  return m_reportTextFile.empty() ? Attachment() : m_reportTextFile;
}

std::array<int, 3> EmailDelivery::MethodOrder() const {
  std::array<int, 3> order = m_state.Email.EmailMethodOrder;
  std::string client;
  if (m_defaultMailClient && m_defaultMailClient(client) && client == kThunderbirdClientName) {
    bool thunderbird = false;
    bool mapi = false;
    for (int method : order) {
      thunderbird = thunderbird || method == kThunderbirdMethod;
      mapi = mapi || method == kMapiMethod;
    }
    // The default mail program is Thunderbird itself: reach it by its
    // command line only, never twice.
    if (thunderbird && mapi) {
      for (int& method : order) {
        if (method == kMapiMethod) method = kNoEmailMethod;
      }
    }
  }
  return order;
}

bool EmailDelivery::someoneToSend(int method) {
  if (!m_state.Line.UnattendedRun && !m_state.Line.DelayedRun) return true;
  noteFailure(methodName(method), "not used in an unattended run: it only composes the message for someone to send.");
  return false;
}

bool EmailDelivery::recipientUsable(const std::string& address) const {
  const std::string trimmed = Trimmed(address);
  return isPlaceholder(trimmed) || IsSingleMailAddress(trimmed);
}

void EmailDelivery::noteFailure(const std::string& method, const std::string& why) {
  m_failures.push_back(method + ": " + why);
}

// Everything that must hold before any mail program starts; "" when it does.
std::string EmailDelivery::refuseBeforeSending() const {
  const std::string& address = m_state.Line.EmailAddress;
  const std::string trimmed = Trimmed(address);
  if (address != "list" && !recipientUsable(address)) {
    return "The e-mail address \"" + trimmed +
           "\" cannot be used: give one address of the form name@domain." + kNotEmailed;
  }
  // The sender's own address stands in where no recipient was given.
  const std::string& sender = m_state.Email.DefaultEmailAddress;
  if ((address == "list" || isPlaceholder(trimmed)) && !recipientUsable(sender)) {
    return "The sender address \"" + Trimmed(sender) +
           "\" of this workstation (VEXO_AutoEmailFrom) cannot be used: give one address of the form "
           "name@domain." + kNotEmailed;
  }
  for (const std::string& file : {Attachment(), EmailerAttachment()}) {
    if (file.empty()) {
      return std::string("There is no report file to e-mail: printed output cannot be sent.") + kNotEmailed;
    }
    if (!isFile(file)) return "The report file " + file + " was not found." + kNotEmailed;
  }
  return {};
}

EmailResult EmailDelivery::EmailReport() {
  EmailResult result;
  m_failures.clear();
  if (!m_state.Line.EmailOn) return result;  // nothing was asked for
  std::string refusal = refuseBeforeSending();
  if (!refusal.empty()) {
    platform::ui::showError(refusal);
    result.Failure = refusal;
    return result;
  }

  std::string address = m_state.Line.EmailAddress;
  for (int method : MethodOrder()) {
    bool sent = false;
    switch (method) {
      case kThunderbirdMethod: sent = SendByThunderbird(address); break;
      case kMapiMethod: sent = SendByMapi(address); break;
      case kEmailerMethod: sent = SendByEVexo(address); break;
      default: continue;
    }
    result.Tried.push_back(method);
    if (sent) {
      result.Sent = true;
      result.Method = method;
      const std::string to = Trimmed(address);
      if (!isPlaceholder(to) && to != "list") result.Recipient = to;
      return result;
    }
  }

  // Each method has shown its own failure where it has one; the user is
  // still told, once, that the report did not go out.
  if (result.Tried.empty()) {
    result.Failure = std::string("No e-mail method is configured for this workstation.") + kNotEmailed;
  } else {
    result.Failure = std::string("None of the e-mail methods configured for this workstation could take the report.") +
                     kNotEmailed;
    for (std::size_t i = 0; i < m_failures.size(); ++i) result.Failure += (i == 0 ? "\r\r" : "\r") + m_failures[i];
  }
  platform::ui::showError(result.Failure);
  return result;
}

bool EmailDelivery::SendByThunderbird(std::string& address) {
  if (address == "list") {
    address.clear();
  } else if (Trimmed(address) == "@") {
    const std::string& sender = m_state.Email.DefaultEmailAddress;
    address = sender.empty() ? " " : sender;
  }
  if (!someoneToSend(kThunderbirdMethod)) return false;
  if (!recipientUsable(address)) {
    noteFailure(methodName(kThunderbirdMethod), "the address \"" + Trimmed(address) + "\" is not one address.");
    return false;
  }
  const std::string to = Trimmed(address).empty() ? address : Trimmed(address);
  platform::process::Command command;
  command.arguments = {m_programs.Thunderbird, "-compose",
                       ThunderbirdComposeArgument(MailArgument(to), MailArgument(kEmailSubject),
                                                  MailArgument(m_state.Email.EmailBody), Attachment())};
  std::string error = platform::process::startDetached(command);
  if (!error.empty()) {
    noteFailure(methodName(kThunderbirdMethod), error);
    return false;
  }
  return true;
}

bool EmailDelivery::SendByMapi(std::string& address) {
  try {
    TMAPIMail mail;
    mail.Subject = kEmailSubject;
    mail.Body = m_state.Email.EmailBody;
    if (address == "list") {
      address.clear();
    } else if (Trimmed(address).empty()) {
      const std::string& sender = m_state.Email.DefaultEmailAddress;
      address = sender.empty() ? "@" : sender;
    }
    if (!someoneToSend(kMapiMethod)) return false;
    // Blank and the bare "@" name nobody: the mail program asks for the
    // recipient.
    const std::string recipient = Trimmed(address);
    if (!isPlaceholder(recipient)) mail.Recipients.push_back(recipient);
    const std::string attachment = Attachment();
    if (!attachment.empty()) mail.Attachments.push_back(attachment);
    mail.EditDialog = true;
    mail.Program = m_programs.MailClient;
    mail.Wait = m_programs.MailClientWait;
    mail.Pump = m_pump;
    if (!mail.Send()) {
      noteFailure(methodName(kMapiMethod), MapiErrorText(mail.LastError) +
                                               (mail.LastFailure().empty() ? "" : " (" + mail.LastFailure() + ")"));
      platform::ui::showError("Unable to launch email program successfully.\r\r" + MapiErrorText(mail.LastError));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    noteFailure(methodName(kMapiMethod), e.what());
    platform::ui::showError(
        std::string("Unable to launch default email program successfully. The following error was encountered:\r\r") +
        e.what());
    return false;
  }
}

bool EmailDelivery::SendByEVexo(std::string& address) {
  if (address.empty()) address = " ";
  // "list" reaches the emailer as it stands (it names nobody, as blank and
  // "@" do); anything else must be one plain address.
  if (address != "list" && !recipientUsable(address)) {
    noteFailure(methodName(kEmailerMethod), "the address \"" + Trimmed(address) + "\" is not one address.");
    return false;
  }
  const std::string trimmed = Trimmed(address);
  // The emailer reads its arguments by position: the file, the subject, the
  // address, the body; a blank holds the place of an empty one.
  platform::process::Command command;
  command.arguments = {m_programs.Emailer, EmailerAttachment(), " ", trimmed.empty() ? address : trimmed,
                       MailArgument(m_state.Email.EmailBody)};
  command.captureStandardError = true;
  platform::process::Child emailer = platform::process::start(command);
  if (!emailer.started()) {
    noteFailure(methodName(kEmailerMethod), emailer.error());
    platform::ui::showError(
        "Quillcastor is unable to email this report at this time.  Make sure the program 'EVexo.exe' is in your "
        "Quillcastor program directory.");
    return false;
  }

  // The emailer's exit status says whether the mail server took the message,
  // so the run waits for it, but not for ever: an emailer still running when
  // the wait ends is stopped, and the report counts as not sent.
  const auto deadline = std::chrono::steady_clock::now() + m_programs.EmailerWait;
  std::optional<platform::process::ExitStatus> status = emailer.wait([&] {
    if (m_pump) m_pump();
    return std::chrono::steady_clock::now() < deadline;
  });
  std::string why;
  if (!status) {
    emailer.terminate();
    why = "The emailer " + m_programs.Emailer + " did not finish within " +
          std::to_string(std::chrono::ceil<std::chrono::seconds>(m_programs.EmailerWait).count()) +
          " seconds and was stopped: the report may not have been sent.";
  } else if (status->code == 0 && status->signal == 0) {
    return true;
  } else {
    why = emailerMessage(emailer.standardError());
    if (why.empty()) {
      why = "The emailer " + m_programs.Emailer + " ended with " +
            (status->signal != 0 ? "signal " + std::to_string(status->signal)
                                 : "exit code " + std::to_string(status->code)) +
            " without saying why.";
    }
  }
  noteFailure(methodName(kEmailerMethod), why);
  platform::ui::showError("The emailer could not send this report.\r\r" + why);
  return false;
}

EmailResult EmailReport(const setup::RunState& state, const std::string& reportTextFile,
                        const setup::SettingReader& readSetting, const std::function<void()>& pump) {
  auto registry = std::make_shared<platform::registry::Registry>(platform::registry::Registry::openDefault());
  EmailDelivery delivery(
      state, reportTextFile, LoadMailPrograms(readSetting, state.Program),
      [registry](std::string& name) { return ReadDefaultMailClient(*registry, name); }, pump);
  return delivery.EmailReport();
}

}  // namespace kestrun::output
