// The engine's status descriptions, in the published style of the Btrieve
// status table (the texts that messages quote after "Btrieve status n.").
#include "platform/recordengine/record_engine.h"

#include <algorithm>
#include <iterator>

namespace platform::recordengine {
namespace {

// One row of the table: an engine status and its text.
struct Entry {
  // The key the table is sorted and searched by.
  int status;
  // A static string literal, never null in the table.
  const char* text;
};

// Sorted by status. No text ends with a full stop: callers add their own.
constexpr Entry kTexts[] = {
    {1, "The operation parameter is invalid"},
    {2, "The application encountered an I/O error"},
    {3, "The file is not open"},
    {4, "The application cannot find the key value"},
    {5, "The record has a key field containing a duplicate key value"},
    {6, "The key number parameter is invalid"},
    {7, "The key number has changed"},
    {8, "The current positioning is invalid"},
    {9, "The operation encountered the end-of-file"},
    {10, "The key field is not modifiable"},
    {11, "The specified filename is invalid"},
    {12, "The engine cannot find the specified file"},
    {18, "The disk is full"},
    {20, "The record engine is inactive"},
    {21, "The key buffer parameter is too short"},
    {22, "The data buffer parameter is too short"},
    {24, "The page size or data buffer size is invalid"},
    {25, "The application cannot create the specified file"},
    {26, "The number of keys specified is invalid"},
    {27, "The key position is invalid"},
    {28, "The record length is invalid"},
    {29, "The key length is invalid"},
    {30, "The file specified is not a record file (it is damaged or of another kind)"},
    {37, "Another transaction is active"},
    {39, "A Begin Transaction operation must precede an End or Abort Transaction operation"},
    {41, "The engine does not allow the attempted operation"},
    {43, "The specified record address is invalid"},
    {46, "Access to the requested file is denied"},
    {49, "The extended key type or key flags are invalid"},
    {59, "The specified file already exists"},
    {62, "The descriptor is incorrect"},
    {80, "The engine encountered a record-level conflict"},
    {84, "The record or page is locked"},
    {85, "The file is locked"},
    {88, "The application encountered an incompatible mode error"},
    {94, "The application encountered a permission error"},
    {1016, "The record engine is already initialized"},
    {1100,
     "The data folder lies on a network file system, where record files cannot be shared safely between "
     "machines; name the office's database server in the data folder setting (value \"PhysicalName\" of the "
     "data alias QCWIN) instead"},
};

}  // namespace

// The text for `status`, without a full stop, copied into a new string on each call.
std::string statusDescription(int status) {
  // Success has no description, so the caller gets an empty string.
  if (status == status::kOk) return {};
  // Binary search over kTexts, which finds a status only while the rows stay sorted by ascending
  // status: lower_bound stops at the first row whose status is not less than the one asked.
  const auto* it = std::lower_bound(std::begin(kTexts), std::end(kTexts), status,
                                    [](const Entry& e, int s) { return e.status < s; });
  // The row found must match exactly. For status 13, lower_bound stops on the row of 18, which
  // does not match, so the unknown text comes back.
  if (it != std::end(kTexts) && it->status == status) return it->text;
  // This is also the answer for a status above every row, such as 2000, where lower_bound reaches
  // the end.
  return "The engine returned an unknown status";
}

}  // namespace platform::recordengine
