// Automation objects: result codes, class and interface ids, the base
// interfaces every object speaks (IUnknown, IClassFactory, IDispatch) and a
// reference-holding pointer. Interfaces are plain C++ classes whose virtual
// functions are the vtable in declaration order, so a caller built apart from
// the server calls members by their position, as early-bound clients do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

// ---- Result codes --------------------------------------------------------
using HRESULT = std::int32_t;

constexpr HRESULT makeResult(std::uint32_t code) { return static_cast<HRESULT>(code); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = makeResult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = makeResult(0x80004002u);
inline constexpr HRESULT E_POINTER = makeResult(0x80004003u);
inline constexpr HRESULT E_ABORT = makeResult(0x80004004u);
inline constexpr HRESULT E_FAIL = makeResult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = makeResult(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = makeResult(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = makeResult(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = makeResult(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = makeResult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeResult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = makeResult(0x80040154u);
inline constexpr HRESULT REGDB_E_READREGDB = makeResult(0x80040150u);
inline constexpr HRESULT REGDB_E_WRITEREGDB = makeResult(0x80040151u);
inline constexpr HRESULT CO_E_DLLNOTFOUND = makeResult(0x800401F8u);
inline constexpr HRESULT CO_E_ERRORINDLL = makeResult(0x800401F9u);
inline constexpr HRESULT SELFREG_E_CLASS = makeResult(0x80040201u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeResult(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = makeResult(0x80020005u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = makeResult(0x80020006u);
inline constexpr HRESULT DISP_E_BADVARTYPE = makeResult(0x80020008u);
inline constexpr HRESULT DISP_E_EXCEPTION = makeResult(0x80020009u);
inline constexpr HRESULT DISP_E_OVERFLOW = makeResult(0x8002000Au);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = makeResult(0x8002000Eu);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = makeResult(0x8002000Fu);

constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }
// "0x8000FFFF", for messages and logs.
std::string resultText(HRESULT hr);

// ---- Class and interface ids ---------------------------------------------
struct GUID {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::uint8_t data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.data4[i] != b.data4[i]) return false;
    }
    return true;
  }

  // Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex
  // digits in any case); nothing when the text is not of that form.
  static constexpr std::optional<GUID> parse(std::string_view text);
  // A literal the program itself spells; a malformed one fails the build.
  static consteval GUID literal(std::string_view text) {
    auto g = parse(text);
    if (!g) throw "malformed GUID literal";
    return *g;
  }
  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry keeps it.
  std::string toString() const;
};

constexpr std::optional<GUID> GUID::parse(std::string_view text) {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::uint8_t bytes[16] = {};
  int n = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = hex(text[i]);
    int lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0 || n >= 16) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != 16) return std::nullopt;
  GUID g;
  g.data1 = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
            (std::uint32_t(bytes[2]) << 8) | bytes[3];
  g.data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = bytes[8 + i];
  return g;
}

using REFIID = const GUID&;
using REFCLSID = const GUID&;

inline constexpr GUID IID_IUnknown = GUID::literal("{00000000-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IClassFactory = GUID::literal("{00000001-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IDispatch = GUID::literal("{00020400-0000-0000-C000-000000000046}");
inline constexpr GUID IID_ISupportErrorInfo =
    GUID::literal("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
inline constexpr GUID GUID_NULL{};

// ---- Base interfaces -------------------------------------------------------
// No virtual destructor: it would take a vtable slot. Objects free themselves
// in Release.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // Makes a new object of the factory's class and returns its `iid`
  // interface. Aggregation (`outer` not null) is not supported.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // Keeps the server loaded while `lock` is non-zero (counted).
  virtual HRESULT LockServer(std::int32_t lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;
using DISPID = std::int32_t;
using LCID = std::uint32_t;

inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// Late binding: members by dispatch id with variant arguments.
class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(std::uint32_t index, LCID lcid, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                                LCID lcid, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, std::uint16_t flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) = 0;

 protected:
  ~IDispatch() = default;
};

class ISupportErrorInfo : public IUnknown {
 public:
  // S_OK when members of `iid` set the thread's error information on failure.
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

// ---- Holding references ----------------------------------------------------
// Holds one reference to an interface and releases it when done.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* p) {
    ComPtr c;
    c.m_p = p;
    return c;
  }
  ComPtr(const ComPtr& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (m_p) std::exchange(m_p, nullptr)->Release();
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // For out-parameters: releases the current reference first.
  void** put() {
    reset();
    return reinterpret_cast<void**>(&m_p);
  }
  T* detach() { return std::exchange(m_p, nullptr); }

 private:
  T* m_p = nullptr;
};

}  // namespace platform::com
