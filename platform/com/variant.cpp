// Variants and byte arrays: ownership, copies and the few conversions the
// automation members need (numbers always with ".").
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace platform::com {

SAFEARRAY* safeArrayCreateBytes(std::size_t size) {
  // Zero-filled. Size 0 makes an array with null data and count 0.
  void* data = size ? std::calloc(size, 1) : nullptr;
  if (size && !data) return nullptr;
  return safeArrayAdoptBytes(data, size);
}

// Takes ownership of `data` even when it fails, where it frees it, so callers must not free it
// afterwards.
SAFEARRAY* safeArrayAdoptBytes(void* data, std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    std::free(data);
    return nullptr;
  }
  auto* a = static_cast<SAFEARRAY*>(std::malloc(sizeof(SAFEARRAY)));
  if (!a) {
    std::free(data);
    return nullptr;
  }
  a->elementType = VT_UI1;
  a->count = static_cast<std::uint32_t>(size);
  a->lowerBound = 0;
  a->data = data;
  return a;
}

void safeArrayDestroy(SAFEARRAY* array) {
  if (!array) return;
  std::free(array->data);
  std::free(array);
}

std::span<const std::uint8_t> safeArrayBytes(const SAFEARRAY* array) {
  // Arrays that are not byte arrays, or that have null data, give an empty span.
  if (!array || array->elementType != VT_UI1 || !array->data) return {};
  return {static_cast<const std::uint8_t*>(array->data), array->count};
}

void variantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->reserved[0] = v->reserved[1] = v->reserved[2] = 0;
  // Zeroes llVal, the widest member, so every union member reads as zero.
  v->llVal = 0;
}

HRESULT variantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  // Any VT_ARRAY variant is destroyed as a byte array.
  if (v->vt & VT_ARRAY) {
    safeArrayDestroy(v->parray);
  } else if (v->vt == VT_BSTR) {
    sysFreeString(v->bstrVal);
  } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
    v->punkVal->Release();
  }
  // Resets to VT_EMPTY, so clearing again is harmless.
  variantInit(v);
  return S_OK;
}

HRESULT variantCopy(VARIANT* to, const VARIANT* from) {
  if (!to || !from) return E_POINTER;
  if (to == from) return S_OK;
  VARIANT copy;
  variantInit(&copy);
  copy.vt = from->vt;
  // Copies scalars through the widest member. The BSTR and array pointers are replaced below, and
  // until then `copy` owns nothing, so the early returns leave `to` untouched.
  copy.llVal = from->llVal;
  if (from->vt & VT_ARRAY) {
    const auto bytes = safeArrayBytes(from->parray);
    // Only byte arrays can be copied. Any other array type gives DISP_E_BADVARTYPE.
    if ((from->vt & ~VT_ARRAY) != VT_UI1) return DISP_E_BADVARTYPE;
    copy.parray = safeArrayCreateBytes(bytes.size());
    if (!copy.parray) return E_OUTOFMEMORY;
    if (!bytes.empty()) std::memcpy(copy.parray->data, bytes.data(), bytes.size());
  } else if (from->vt == VT_BSTR) {
    copy.bstrVal = from->bstrVal ? sysAllocString(bstrView(from->bstrVal)) : nullptr;
    if (from->bstrVal && !copy.bstrVal) return E_OUTOFMEMORY;
  } else if ((from->vt == VT_UNKNOWN || from->vt == VT_DISPATCH) && from->punkVal) {
    // The source keeps its reference and the copy gets one of its own.
    from->punkVal->AddRef();
  }
  // `to` is cleared only once the copy is complete, so a failed copy leaves it as it was.
  variantClear(to);
  *to = copy;
  return S_OK;
}

namespace {

// Accepts ASCII only, trims spaces and tabs, and skips one leading '+' because from_chars rejects
// it. The whole rest must parse to a finite number: " 12.5 " gives 12.5, while "1,5", "inf" and ""
// give nothing.
std::optional<double> parseNumber(std::u16string_view text) {
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  const auto first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const auto last = ascii.find_last_not_of(" \t");
  const char* b = ascii.data() + first;
  const char* e = ascii.data() + last + 1;
  if (*b == '+') ++b;
  double value = 0;
  auto [p, ec] = std::from_chars(b, e, value);
  if (ec != std::errc() || p != e || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::u16string formatNumber(double value) {
  char buf[64];
  // to_chars writes the shortest text that reads back the same value, always with '.': 0.1 gives
  // "0.1", 3.0 gives "3".
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec != std::errc()) return u"0";
  return std::u16string(buf, p);
}

std::optional<double> toDouble(const VARIANT& v) {
  switch (v.vt) {
    case VT_EMPTY: return 0.0;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI1: return v.bVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    // Any non-zero boolVal gives -1.0.
    case VT_BOOL: return v.boolVal ? -1.0 : 0.0;
    case VT_BSTR: return parseNumber(bstrView(v.bstrVal));
    default: return std::nullopt;
  }
}

}  // namespace

HRESULT variantChangeType(VARIANT* to, const VARIANT* from, VARTYPE type) {
  if (!to || !from) return E_POINTER;
  VARIANT result;
  variantInit(&result);
  switch (type) {
    case VT_I4: {
      auto d = toDouble(*from);
      if (!d) return DISP_E_TYPEMISMATCH;
      // Banker's rounding, as automation converts doubles to integers.
      const double r = std::nearbyint(*d);
      // The range check runs on the rounded value: 2147483647.4 passes, 2147483648.0 gives
      // DISP_E_OVERFLOW.
      if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return DISP_E_OVERFLOW;
      result.vt = VT_I4;
      result.lVal = static_cast<std::int32_t>(r);
      break;
    }
    case VT_R8: {
      auto d = toDouble(*from);
      if (!d) return DISP_E_TYPEMISMATCH;
      result.vt = VT_R8;
      result.dblVal = *d;
      break;
    }
    case VT_BOOL: {
      if (from->vt == VT_BSTR) {
        const auto t = bstrView(from->bstrVal);
        std::u16string lower;
        // Lower-cases ASCII letters only, so "TRUE" and "True" both match.
        for (char16_t c : t) lower.push_back(c >= u'A' && c <= u'Z' ? c + 32 : c);
        if (lower == u"true") {
          result.boolVal = VARIANT_TRUE;
        } else if (lower == u"false") {
          result.boolVal = VARIANT_FALSE;
        } else {
          // Other text is read as a number: "0" gives false, "2" gives true, "yes" gives
          // DISP_E_TYPEMISMATCH.
          auto d = parseNumber(t);
          if (!d) return DISP_E_TYPEMISMATCH;
          result.boolVal = *d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
      } else {
        auto d = toDouble(*from);
        if (!d) return DISP_E_TYPEMISMATCH;
        result.boolVal = *d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      }
      result.vt = VT_BOOL;
      break;
    }
    case VT_BSTR: {
      std::u16string text;
      if (from->vt == VT_BSTR) {
        text = std::u16string(bstrView(from->bstrVal));
      } else if (from->vt == VT_BOOL) {
        // Any non-zero boolVal gives "True".
        text = from->boolVal ? u"True" : u"False";
      } else if (from->vt == VT_EMPTY) {
        text.clear();
      } else {
        auto d = toDouble(*from);
        if (!d) return DISP_E_TYPEMISMATCH;
        text = formatNumber(*d);
      }
      result.vt = VT_BSTR;
      result.bstrVal = sysAllocString(text);
      if (!result.bstrVal) return E_OUTOFMEMORY;
      break;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
  // `to` is cleared only on success, so every failure above leaves it unchanged.
  variantClear(to);
  *to = result;
  return S_OK;
}

Variant::Variant(std::int32_t value) {
  variantInit(this);
  vt = VT_I4;
  lVal = value;
}

Variant::Variant(double value) {
  variantInit(this);
  vt = VT_R8;
  dblVal = value;
}

Variant::Variant(std::u16string_view text) {
  variantInit(this);
  bstrVal = sysAllocString(text);
  if (!bstrVal) throw std::bad_alloc();
  vt = VT_BSTR;
}

Variant::Variant(const Variant& o) {
  variantInit(this);
  if (failed(variantCopy(this, &o))) throw std::bad_alloc();
}

Variant::Variant(Variant&& o) noexcept {
  // Moves the union bits, then resets the source to empty so its destruction frees nothing.
  static_cast<VARIANT&>(*this) = static_cast<VARIANT&>(o);
  variantInit(&o);
}

Variant& Variant::operator=(const Variant& o) {
  // Any failure of variantCopy, including DISP_E_BADVARTYPE, is thrown as bad_alloc. The target is
  // unchanged because variantCopy clears it only on success.
  if (this != &o && failed(variantCopy(this, &o))) throw std::bad_alloc();
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    variantClear(this);
    static_cast<VARIANT&>(*this) = static_cast<VARIANT&>(o);
    variantInit(&o);
  }
  return *this;
}

std::span<const std::uint8_t> Variant::bytes() const {
  return isByteArray() ? safeArrayBytes(parray) : std::span<const std::uint8_t>();
}

std::optional<std::u16string> Variant::asText() const {
  VARIANT t;
  variantInit(&t);
  // Goes through the VT_BSTR conversion, so numbers come back with '.', booleans as "True" or
  // "False", and empty as "". The temporary BSTR is freed after the copy.
  if (failed(variantChangeType(&t, this, VT_BSTR))) return std::nullopt;
  std::u16string s(bstrView(t.bstrVal));
  variantClear(&t);
  return s;
}

// No rounding is applied, and true reads as -1.
std::optional<double> Variant::asDouble() const { return toDouble(*this); }

}  // namespace platform::com
