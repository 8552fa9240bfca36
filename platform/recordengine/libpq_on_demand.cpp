// The PostgreSQL client library, loaded when the first server call is made.
// Linked directly, libpq brings some twenty libraries (TLS, Kerberos, LDAP)
// whose loading and symbol binding cost every process about half of a small
// report run's instructions, though an office on files never calls it. These
// definitions take the place of libpq's own functions and forward each call
// to the library loaded on demand.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// The client library's name as the system's loader knows it (its ABI version).
constexpr const char* kClientLibrary = "libpq.so.5";

// Loads the library once and keeps the handle for the rest of the process. The function-local
// static makes concurrent first calls wait for a single load, and an exception leaves the static
// uninitialized, so a later call tries again.
void* clientLibrary() {
  static void* const handle = [] {
    // RTLD_NOW binds the library's symbols at load, so an unresolved dependency fails here rather
    // than at some later call. RTLD_LOCAL keeps its symbols from resolving libraries loaded after
    // it.
    void* loaded = ::dlopen(kClientLibrary, RTLD_NOW | RTLD_LOCAL);
    if (loaded == nullptr) {
      // dlerror reports the last failed dl call, or null if it has nothing.
      const char* why = ::dlerror();
      throw std::runtime_error(std::string("The PostgreSQL client library ") + kClientLibrary +
                               " could not be loaded: " + (why != nullptr ? why : "unknown reason"));
    }
    return loaded;
  }();
  return handle;
}

// Function is a function type such as decltype(::PQexec), so Function* is the matching pointer
// type.
template <typename Function>
Function* clientFunction(const char* name) {
  // dlsym on this handle searches the loaded library and its dependencies. It therefore finds
  // libpq's own definition and not the same-named forwarding one below, which would call itself.
  void* symbol = ::dlsym(clientLibrary(), name);
  if (symbol == nullptr) {
    throw std::runtime_error(std::string("The PostgreSQL client library ") + kClientLibrary + " has no function " +
                             name + ".");
  }
  // POSIX allows the address dlsym returns to be used as a function pointer.
  return reinterpret_cast<Function*>(symbol);
}

}  // namespace

// Each function looks its target up once; the lookup is thread-safe through
// the function-local static.
#define VEXO_LIBPQ_TARGET(name)                                             \
  static auto* const target = clientFunction<decltype(::name)>(#name); \
  return target

extern "C" {

// Each definition must keep the signature libpq-fe.h declares, because decltype(::name) takes the
// target's type from that declaration. Whichever wrapper is called first loads the library.
PGconn* PQconnectdb(const char* conninfo) { VEXO_LIBPQ_TARGET(PQconnectdb)(conninfo); }
PGconn* PQconnectStartParams(const char* const* keywords, const char* const* values, int expand_dbname) {
  VEXO_LIBPQ_TARGET(PQconnectStartParams)(keywords, values, expand_dbname);
}
PostgresPollingStatusType PQconnectPoll(PGconn* conn) { VEXO_LIBPQ_TARGET(PQconnectPoll)(conn); }
int PQsetnonblocking(PGconn* conn, int arg) { VEXO_LIBPQ_TARGET(PQsetnonblocking)(conn, arg); }
int PQflush(PGconn* conn) { VEXO_LIBPQ_TARGET(PQflush)(conn); }
int PQisBusy(PGconn* conn) { VEXO_LIBPQ_TARGET(PQisBusy)(conn); }
// Returned pointers are handed back unchanged; nothing is copied or freed here.
char* PQhost(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQhost)(conn); }
char* PQport(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQport)(conn); }
char* PQuser(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQuser)(conn); }
// Like every wrapper, this loads the library if no earlier call has.
void PQfinish(PGconn* conn) { VEXO_LIBPQ_TARGET(PQfinish)(conn); }
ConnStatusType PQstatus(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQstatus)(conn); }
PGTransactionStatusType PQtransactionStatus(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQtransactionStatus)(conn); }
int PQserverVersion(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQserverVersion)(conn); }
char* PQerrorMessage(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQerrorMessage)(conn); }
int PQsocket(const PGconn* conn) { VEXO_LIBPQ_TARGET(PQsocket)(conn); }
// PQping needs no connection, so it too may be the call that first loads the library.
PGPing PQping(const char* conninfo) { VEXO_LIBPQ_TARGET(PQping)(conninfo); }
PQconninfoOption* PQconninfoParse(const char* conninfo, char** errmsg) {
  VEXO_LIBPQ_TARGET(PQconninfoParse)(conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption* connOptions) { VEXO_LIBPQ_TARGET(PQconninfoFree)(connOptions); }
PQconninfoOption* PQconninfo(PGconn* conn) { VEXO_LIBPQ_TARGET(PQconninfo)(conn); }
PQnoticeProcessor PQsetNoticeProcessor(PGconn* conn, PQnoticeProcessor proc, void* arg) {
  VEXO_LIBPQ_TARGET(PQsetNoticeProcessor)(conn, proc, arg);
}
// Memory the library handed out goes back to the library's own PQfreemem, reached through the same
// handle.
void PQfreemem(void* ptr) { VEXO_LIBPQ_TARGET(PQfreemem)(ptr); }

// The waiting query calls; each wrapper forwards every argument in the same order.
PGresult* PQexec(PGconn* conn, const char* query) { VEXO_LIBPQ_TARGET(PQexec)(conn, query); }
PGresult* PQexecParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                       const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                       int resultFormat) {
  VEXO_LIBPQ_TARGET(PQexecParams)(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                                  resultFormat);
}
PGresult* PQprepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
  VEXO_LIBPQ_TARGET(PQprepare)(conn, stmtName, query, nParams, paramTypes);
}
PGresult* PQexecPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                         const int* paramLengths, const int* paramFormats, int resultFormat) {
  VEXO_LIBPQ_TARGET(PQexecPrepared)(conn, stmtName, nParams, paramValues, paramLengths, paramFormats, resultFormat);
}
// The send forms queue a query without waiting. Its results come back through PQgetResult.
int PQsendQueryParams(PGconn* conn, const char* command, int nParams, const Oid* paramTypes,
                      const char* const* paramValues, const int* paramLengths, const int* paramFormats,
                      int resultFormat) {
  VEXO_LIBPQ_TARGET(PQsendQueryParams)(conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
                                       resultFormat);
}
int PQsendPrepare(PGconn* conn, const char* stmtName, const char* query, int nParams, const Oid* paramTypes) {
  VEXO_LIBPQ_TARGET(PQsendPrepare)(conn, stmtName, query, nParams, paramTypes);
}
int PQsendQueryPrepared(PGconn* conn, const char* stmtName, int nParams, const char* const* paramValues,
                        const int* paramLengths, const int* paramFormats, int resultFormat) {
  VEXO_LIBPQ_TARGET(PQsendQueryPrepared)(conn, stmtName, nParams, paramValues, paramLengths, paramFormats,
                                         resultFormat);
}
// These calls read results after a send and handle the connection's input; each target is looked
// up on its first call.
int PQsetSingleRowMode(PGconn* conn) { VEXO_LIBPQ_TARGET(PQsetSingleRowMode)(conn); }
PGresult* PQgetResult(PGconn* conn) { VEXO_LIBPQ_TARGET(PQgetResult)(conn); }
int PQconsumeInput(PGconn* conn) { VEXO_LIBPQ_TARGET(PQconsumeInput)(conn); }
PGnotify* PQnotifies(PGconn* conn) { VEXO_LIBPQ_TARGET(PQnotifies)(conn); }
// If the loaded library lacks a pipeline function, the first call to it throws with that
// function's name.
int PQenterPipelineMode(PGconn* conn) { VEXO_LIBPQ_TARGET(PQenterPipelineMode)(conn); }
int PQexitPipelineMode(PGconn* conn) { VEXO_LIBPQ_TARGET(PQexitPipelineMode)(conn); }
int PQpipelineSync(PGconn* conn) { VEXO_LIBPQ_TARGET(PQpipelineSync)(conn); }

// These accessors read a PGresult that the loaded library created.
ExecStatusType PQresultStatus(const PGresult* res) { VEXO_LIBPQ_TARGET(PQresultStatus)(res); }
char* PQresultErrorMessage(const PGresult* res) { VEXO_LIBPQ_TARGET(PQresultErrorMessage)(res); }
char* PQresultErrorField(const PGresult* res, int fieldcode) { VEXO_LIBPQ_TARGET(PQresultErrorField)(res, fieldcode); }
int PQntuples(const PGresult* res) { VEXO_LIBPQ_TARGET(PQntuples)(res); }
char* PQgetvalue(const PGresult* res, int tup_num, int field_num) {
  VEXO_LIBPQ_TARGET(PQgetvalue)(res, tup_num, field_num);
}
int PQgetlength(const PGresult* res, int tup_num, int field_num) {
  VEXO_LIBPQ_TARGET(PQgetlength)(res, tup_num, field_num);
}
int PQgetisnull(const PGresult* res, int tup_num, int field_num) {
  VEXO_LIBPQ_TARGET(PQgetisnull)(res, tup_num, field_num);
}
// A result is freed by the same library that allocated it.
void PQclear(PGresult* res) { VEXO_LIBPQ_TARGET(PQclear)(res); }

}  // extern "C"
