#include "tools/emailer/smtp_sender.h"

#include <curl/curl.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "tools/emailer/silence_watch.h"

namespace emailer {
namespace {

// The message as libcurl reads it for the DATA phase (it dot-stuffs it).
struct Upload {
  const std::string* Bytes;
  std::size_t Offset = 0;
  bool Started = false;  // the server asked for the message (354)

  bool HandedOver() const { return Started && Offset == Bytes->size(); }
};

size_t readChunk(char* buffer, size_t size, size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  upload->Started = true;
  const std::size_t left = upload->Bytes->size() - upload->Offset;
  const std::size_t n = std::min(left, size * count);
  std::memcpy(buffer, upload->Bytes->data() + upload->Offset, n);
  upload->Offset += n;
  return n;
}

// The server's replies, taken from the library's trace. Only what the
// server sent is looked at: what we send (which carries the login) is never
// kept. A reply may span lines ("250-..." goes on, "250 ..." ends it).
class ReplyRecorder {
 public:
  void Add(const char* data, std::size_t size) {
    m_pending.append(data, size);
    std::size_t end;
    while ((end = m_pending.find('\n')) != std::string::npos) {
      std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const bool goesOn = line.size() > 3 && line[3] == '-';
      m_current.push_back(printable(line));
      if (!goesOn) {
        // A refusal (4xx, 5xx) is what the user needs to see, not the
        // "221 Bye" that follows it when the session is closed.
        if (!m_current.front().empty() && (m_current.front()[0] == '4' || m_current.front()[0] == '5')) {
          m_refusal = joined(m_current);
        }
        m_last = joined(m_current);
        m_current.clear();
      }
    }
  }

  // The last refusal, else the last reply.
  std::string Telling() const { return m_refusal.empty() ? m_last : m_refusal; }

 private:
  // A hostile server's reply cannot reach a terminal or a log as control codes.
  static std::string printable(const std::string& line) {
    std::string out = line.substr(0, 512);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return out;
  }

  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : " / ") + line;
    return out;
  }

  std::string m_pending;
  std::vector<std::string> m_current;
  std::string m_last;
  std::string m_refusal;
};

// What the library's trace tells: the server's replies, and every sign
// that the server is still there for the watch.
struct Trace {
  ReplyRecorder Replies;
  SilenceWatch* Watch;
};

int traceCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* trace = static_cast<Trace*>(user);
  if (type == CURLINFO_HEADER_IN) trace->Replies.Add(data, size);
  if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_OUT || type == CURLINFO_SSL_DATA_IN) trace->Watch->Heard();
  return 0;
}

int socketOpened(void* watch, curl_socket_t socket, curlsocktype) {
  static_cast<SilenceWatch*>(watch)->Opened(socket);
  return CURL_SOCKOPT_OK;
}

int socketClosing(void* watch, curl_socket_t socket) {
  static_cast<SilenceWatch*>(watch)->Closing(socket);
  return ::close(socket);
}

SendOutcome outcomeOf(CURLcode code, long replyCode) {
  switch (code) {
    case CURLE_OK: return SendOutcome::Accepted;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: return SendOutcome::Unreachable;
    case CURLE_OPERATION_TIMEDOUT: return SendOutcome::TimedOut;
    case CURLE_LOGIN_DENIED: return SendOutcome::AuthenticationRefused;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return SendOutcome::TlsFailed;
    default: break;
  }
  return replyCode >= 400 ? SendOutcome::Refused : SendOutcome::Failed;
}

// One easy handle and one recipient list, released on every way out.
struct CurlHandles {
  CURL* Easy = curl_easy_init();
  curl_slist* Recipients = nullptr;
  ~CurlHandles() {
    curl_slist_free_all(Recipients);
    if (Easy) curl_easy_cleanup(Easy);
  }
};

}  // namespace

SendResult SendMessage(const ServerSettings& server, const std::string& from, const std::string& to,
                       const std::string& message) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  SendResult result;
  // What the library's callbacks reach lives longer than the library's
  // handle: its clean-up still closes the connection.
  Upload upload{&message};
  SilenceWatch watch(server.Timeout);
  Trace trace{{}, &watch};
  char errorText[CURL_ERROR_SIZE] = {};
  CurlHandles handles;
  if (!handles.Easy) {
    result.Detail = "The mail library could not be started.";
    return result;
  }
  CURL* curl = handles.Easy;
  const bool implicitTls = server.Tls == TlsMode::Implicit;
  const std::string url =
      std::string(implicitTls ? "smtps://" : "smtp://") + server.Host + ":" + std::to_string(server.Port);
  const std::string mailFrom = "<" + from + ">";
  handles.Recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
  const long seconds = static_cast<long>(server.Timeout.count());

  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(curl, CURLOPT_USE_SSL,
                   static_cast<long>(server.Tls == TlsMode::WhenOffered ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!server.CaFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, server.CaFile.c_str());
  if (!server.Login.User.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, server.Login.User.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, server.Login.Password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, handles.Recipients);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
  curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
  curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
  // A server that stops answering ends the send instead of holding the run:
  // the watch cuts the connection, the library's timers stay as a second line.
  curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, socketOpened);
  curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &watch);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, socketClosing);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &watch);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  // The trace goes to the recorder and the watch only (never to standard error).
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, traceCallback);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

  const CURLcode code = curl_easy_perform(curl);
  long replyCode = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &replyCode);
  result.ServerReply = trace.Replies.Telling();
  result.MessageHandedOver = upload.HandedOver();
  if (code == CURLE_OK) {
    result.Outcome = SendOutcome::Accepted;
    return result;
  }
  // A failed session says no goodbye: the clean-up waits for no answer.
  watch.Cut();
  // Once the watch cut the connection, what the library says of it (a
  // receive failure) is only the cut.
  result.Outcome = watch.Expired() ? SendOutcome::TimedOut : outcomeOf(code, replyCode);
  if (!watch.Expired()) result.Detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  return result;
}

}  // namespace emailer
