// The automation interface of the PDF writer: class PDFDocument, interface
// IPDFDocument. Clients include this header only and create the class by its
// id through class activation; they call members by their vtable position,
// so the order below is fixed for good. Positions and sizes are in the
// document's unit of measure (millimetres unless changed), font sizes in points.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/com.h"
#include "platform/com/variant.h"

namespace vellum {

using platform::com::BSTR;
using platform::com::GUID;
using platform::com::HRESULT;
using platform::com::VARIANT;

inline constexpr GUID CLSID_PDFDocument =
    GUID::literal("{C08D629F-1C7A-45A7-87F6-5C483BA32121}");
inline constexpr GUID IID_IPDFDocument = GUID::literal("{036A3637-E948-4990-BABE-210BE9D0C6E1}");
inline constexpr GUID LIBID_VELLUMPRESS = GUID::literal("{3D9C5168-E754-42BE-9816-7E12E9CF8BED}");
inline constexpr const char* kPDFDocumentProgId = "VELLUMPRESS.PDFDocument";

// Where a new document draws: a position or page size in millimetres is
// kPointsPerMillimetre points each (a little less than 72 / 25.4), and
// SetPageDimensions cuts the page's sizes down to whole points; widths
// (GetTextBoxWidth) are true millimetres, 72 / 25.4 points each. A client
// that fits text to the page's right edge reckons with both.
inline constexpr double kPointsPerMillimetre = 2.833333;

// Every member returns S_OK on success. A failure returns E_UNEXPECTED (or
// the failure's own result) and leaves the failure text as the thread's
// error description, with "VELLUMPRESS.PDFDocument" as its source.
// Out-parameters are written only on success; texts returned are the caller's
// to free.
class IPDFDocument : public platform::com::IDispatch {
 public:
  // 1-9
  virtual HRESULT NewPDF(BSTR Title) = 0;
  virtual HRESULT SavePDF(BSTR AFilename) = 0;
  virtual HRESULT TextOut(BSTR Txt, double xpos, double ypos) = 0;
  virtual HRESULT OCXVersion(BSTR* Value) = 0;
  virtual HRESULT SetPageDimensions(double Width, double Height) = 0;
  virtual HRESULT CreateLink_Internal(double x1, double y1, double x2, double y2,
                                      int32_t OutlineWidth, int32_t OutlineColorR,
                                      int32_t OutlineColorG, int32_t OutlineColorB,
                                      int32_t DestinationPage) = 0;
  virtual HRESULT CreateLink_External(double x1, double y1, double x2, double y2,
                                      int32_t OutlineWidth, int32_t OutlineColorR,
                                      int32_t OutlineColorG, int32_t OutlineColorB,
                                      BSTR DestinationFileName) = 0;
  virtual HRESULT CreateLink_Internet(double x1, double y1, double x2, double y2,
                                      int32_t OutlineWidth, int32_t OutlineColorR,
                                      int32_t OutlineColorG, int32_t OutlineColorB,
                                      BSTR DestinationURI) = 0;
  virtual HRESULT SetCurrentPage(int32_t PageNumber) = 0;
  // 10-21: properties
  virtual HRESULT get_FontName(BSTR* Value) = 0;
  virtual HRESULT put_FontName(BSTR Value) = 0;
  virtual HRESULT get_FontHeight(double* Value) = 0;
  virtual HRESULT put_FontHeight(double Value) = 0;
  virtual HRESULT get_ParagraphLeading(double* Value) = 0;
  virtual HRESULT put_ParagraphLeading(double Value) = 0;
  virtual HRESULT get_ParagraphWidth(double* Value) = 0;
  virtual HRESULT put_ParagraphWidth(double Value) = 0;
  virtual HRESULT get_UnitOfMeasure(BSTR* Value) = 0;
  virtual HRESULT put_UnitOfMeasure(BSTR Value) = 0;
  virtual HRESULT get_ParagraphAlignment(BSTR* Value) = 0;
  virtual HRESULT put_ParagraphAlignment(BSTR Value) = 0;
  // 22-28
  virtual HRESULT AddPage() = 0;
  virtual HRESULT get_TextRendering(int32_t* Value) = 0;
  virtual HRESULT put_TextRendering(int32_t Value) = 0;
  virtual HRESULT SetFillColor(int32_t R, int32_t G, int32_t B) = 0;
  virtual HRESULT SetLineColor(int32_t R, int32_t G, int32_t B) = 0;
  virtual HRESULT ImportImage(BSTR AFilename, int32_t JpgQuality, double xpos, double ypos,
                              double Width, double Height) = 0;
  virtual HRESULT AddFont(BSTR AFontName, BSTR AFilename, BSTR* Value) = 0;
  // 29-40
  virtual HRESULT AddOutline(int32_t ADestinationPage, int32_t ADestinationZoom,
                             int32_t ADestinationXPos, int32_t ADestinationYPos, BSTR ATitle) = 0;
  virtual HRESULT AddTextAnnotation(double xpos, double ypos, BSTR text) = 0;
  virtual HRESULT DrawLine(double Width, double left, double right, double top, double bottom) = 0;
  virtual HRESULT DrawRect(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                           double RectWidth, double top, double RectHeight) = 0;
  virtual HRESULT SetLineWidth(int32_t Width) = 0;
  virtual HRESULT ImportImageAsResource(BSTR AFilename, int32_t JpgQuality, int32_t* Value) = 0;
  virtual HRESULT DrawImageResource(double xpos, double ypos, double ImgWidth, double ImgHeight,
                                    int32_t ImageNumber) = 0;
  virtual HRESULT GetPDFContent(VARIANT* Value) = 0;
  virtual HRESULT Reserved(BSTR Param1, BSTR Param2) = 0;
  virtual HRESULT GetTextBoxWidth(BSTR Txt, double* Value) = 0;
  virtual HRESULT GetTextBoxLines(BSTR Txt, int32_t* Value) = 0;
  virtual HRESULT SetBookmarksVisible() = 0;
  // 41-50: information dictionary and stored values
  virtual HRESULT get_Keywords(BSTR* Value) = 0;
  virtual HRESULT put_Keywords(BSTR Value) = 0;
  virtual HRESULT get_Author(BSTR* Value) = 0;
  virtual HRESULT put_Author(BSTR Value) = 0;
  virtual HRESULT get_Subject(BSTR* Value) = 0;
  virtual HRESULT put_Subject(BSTR Value) = 0;
  virtual HRESULT get_TextInclinationDegrees(int32_t* Value) = 0;
  virtual HRESULT put_TextInclinationDegrees(int32_t Value) = 0;
  virtual HRESULT get_NewPageAfterThisVerticalPosition(double* Value) = 0;
  virtual HRESULT put_NewPageAfterThisVerticalPosition(double Value) = 0;
  // 51-64
  virtual HRESULT SendCmd(VARIANT Param1, VARIANT Param2, VARIANT Param3, VARIANT Param4,
                          VARIANT Param5, VARIANT Param6, VARIANT* Value) = 0;
  virtual HRESULT ReservedFunction(BSTR x, BSTR* Value) = 0;
  virtual HRESULT DrawCircle(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double CenterX,
                             double CenterY, double Radius) = 0;
  virtual HRESULT DrawEllipse(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                              double RectWidth, double top, double RectHeight) = 0;
  virtual HRESULT AddChildOutline(int32_t ADestinationPage, int32_t ADestinationZoom,
                                  int32_t ADestinationXPos, int32_t ADestinationYPos, BSTR ATitle,
                                  int32_t ParentNode, int32_t* Value) = 0;
  virtual HRESULT GetLastOutlineID(int32_t* Value) = 0;
  virtual HRESULT DrawArc(double CenterXPos, double CenterYPos, int32_t Radius,
                          double InitialDegree, double FinalDegree, double LineWidth,
                          int32_t Outline, int32_t Fill, int32_t DrawPie) = 0;
  virtual HRESULT SetLineCapStyle(int32_t LineCapStyle) = 0;
  virtual HRESULT SetLineJoinStyle(int32_t LineJoinStyle) = 0;
  virtual HRESULT put_ViewMode(int32_t Value) = 0;
  virtual HRESULT SetDashLineProperties(double LineOn, double LineOff) = 0;
  virtual HRESULT GetImageWidth(int32_t ImageID, int32_t* Value) = 0;
  virtual HRESULT GetImageHeight(int32_t ImageID, int32_t* Value) = 0;
  virtual HRESULT AddFontMonospaced(BSTR AFontName, BSTR AFilename, int32_t Spacing,
                                    BSTR* Value) = 0;

 protected:
  ~IPDFDocument() = default;
};

}  // namespace vellum
