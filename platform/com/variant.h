// Variants: one value of a few kinds (empty, null, integer, double, boolean,
// text, interface, byte array), as automation members take and return them.
// The byte array is a one-dimensional SAFEARRAY of bytes with bounds 0..n-1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com.h"

namespace platform::com {

using VARTYPE = std::uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_ERROR = 10;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UNKNOWN = 13;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

inline constexpr std::int16_t VARIANT_TRUE = -1;
inline constexpr std::int16_t VARIANT_FALSE = 0;

// A one-dimensional array; only arrays of bytes (VT_UI1) are made here.
struct SAFEARRAY {
  VARTYPE elementType = VT_UI1;
  std::uint32_t count = 0;       // elements
  std::int32_t lowerBound = 0;
  void* data = nullptr;          // malloc'd, count elements
};

// A new byte array of `size` zero bytes; nullptr when memory is exhausted.
SAFEARRAY* safeArrayCreateBytes(std::size_t size);
// A byte array that takes over `data`, which must come from malloc/realloc
// (nullptr allowed when size is 0). On failure `data` is freed and nullptr returned.
SAFEARRAY* safeArrayAdoptBytes(void* data, std::size_t size);
void safeArrayDestroy(SAFEARRAY* array);
std::span<const std::uint8_t> safeArrayBytes(const SAFEARRAY* array);

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  std::uint16_t reserved[3] = {};
  union {
    std::int32_t lVal;
    std::int16_t iVal;
    std::uint8_t bVal;
    float fltVal;
    double dblVal;
    std::int16_t boolVal;
    HRESULT scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    std::int64_t llVal;
  };
};
static_assert(sizeof(VARIANT) == 16);

void variantInit(VARIANT* v);
// Frees what `v` owns (text, array, interface reference) and empties it.
HRESULT variantClear(VARIANT* v);
// `to` := a deep copy of `from` (`to` is cleared first).
HRESULT variantCopy(VARIANT* to, const VARIANT* from);
// `to` := `from` converted to `type` (VT_I4, VT_R8, VT_BOOL or VT_BSTR).
// Numbers are read and written with "." whatever the locale.
HRESULT variantChangeType(VARIANT* to, const VARIANT* from, VARTYPE type);

// The arguments of IDispatch::Invoke, last argument first.
struct DISPPARAMS {
  VARIANT* rgvarg = nullptr;
  DISPID* rgdispidNamedArgs = nullptr;
  std::uint32_t cArgs = 0;
  std::uint32_t cNamedArgs = 0;
};

// What Invoke reports when a member failed (DISP_E_EXCEPTION).
struct EXCEPINFO {
  std::uint16_t wCode = 0;
  std::uint16_t wReserved = 0;
  BSTR bstrSource = nullptr;
  BSTR bstrDescription = nullptr;
  BSTR bstrHelpFile = nullptr;
  std::uint32_t dwHelpContext = 0;
  void* pvReserved = nullptr;
  void* pfnDeferredFillIn = nullptr;
  HRESULT scode = 0;
};

// Owns one VARIANT.
class Variant : public VARIANT {
 public:
  Variant() { variantInit(this); }
  Variant(std::int32_t value);
  Variant(double value);
  Variant(std::u16string_view text);
  Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;
  ~Variant() { variantClear(this); }

  // Clears the current value first; the callee stores a new one.
  VARIANT* out() {
    variantClear(this);
    return this;
  }
  bool isByteArray() const { return vt == (VT_ARRAY | VT_UI1) && parray != nullptr; }
  std::span<const std::uint8_t> bytes() const;
  // The value as text or number when it converts; nothing otherwise.
  std::optional<std::u16string> asText() const;
  std::optional<double> asDouble() const;
};

}  // namespace platform::com
