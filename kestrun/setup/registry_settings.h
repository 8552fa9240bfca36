// Small services of the processor's field unit: the registry setting reader
// through which the processor reads all its registry values, packed decimals
// as text, and two tests on field codes and texts.
#pragma once

#include <string>
#include <string_view>

#include "common/report_family.h"
#include "platform/registry/registry.h"

namespace kestrun::setup {

// The registry value the processor reads for the PDF reader's program path.
inline constexpr char kAdobeValueName[] = "Adobe";
// Where that path stands (its default value).
inline constexpr char kAcrobatExeKey[] = "HKEY_CLASSES_ROOT\\Software\\Adobe\\Acrobat\\Exe";

// Reads a value of the product's settings:
// - fromAlias: a name beginning "CMDATA" reads "PhysicalName" of the alias
//   QCMNGR (the case manager data folder); any other name is read under the
//   alias QCWIN (its "PhysicalName" is the data folder);
// - otherwise "Adobe" reads the default value of \Software\Adobe\Acrobat\Exe
//   under HKEY_CLASSES_ROOT and any other name is read under the Host key.
// Never raises: a registry that cannot be used, a key that is missing or a
// value that cannot be read shows one information box and gives ""; a value
// that does not exist gives "" without a message, and so does a PDF reader
// that is not configured ("Adobe": the default program opens PDF files).
std::string ReadRegistrySetting(const platform::registry::Registry& registry, const std::string& name,
                                bool fromAlias);

// The data folder a "PhysicalName" setting names: trimmed, its Windows form
// made a path without a trailing "/"; a database server's location stays as
// it stands (its "//" is no doubled slash).
std::string DataFolderOf(const std::string& physicalName);

// The value of packed-decimal bytes as text: the digits, a "." before the
// last `decimals` of them, leading zeros removed ("0" when nothing is left; a
// leading "-" stops the removal), right-aligned in 12 characters. A half-byte
// that is no digit raises platform::ui::SilentAbort.
std::string PackedDecimalToText(std::string_view packed, int decimals);

// True for the revenue allocation payment fields X01, X02, X03 and X30, in a
// revenue allocation run (family letter W) only.
bool IsAllocationPaymentField(vexo::common::ReportFamily family, std::string_view code);

// True when the text holds nothing but blanks (and control characters, which
// trimming drops as well).
bool IsBlank(std::string_view text);

}  // namespace kestrun::setup
