// TPDFDocument, the automation object of class PDFDocument: owns at most one
// document at a time and runs every member guarded, turning failures into
// results with the thread's error information.
//
// States: no document (after creation, SavePDF, GetPDFContent) and document
// open (after NewPDF, or SavePDF/SetPageDimensions ensuring one). Only NewPDF,
// SavePDF and SetPageDimensions move from the first to the second. SendCmd
// "ContinueFile" names a file the next document made goes on from; saving
// or handing over that document ends it.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "vellumpress/ipdf_document.h"
#include "vellumpress/pdf_doc.h"

namespace vellum {

// Objects and server locks alive in this library (DllCanUnloadNow).
std::atomic<long>& serverLockCount();

// It is both the automation interface and the error-info query. Every IPDFDocument member except
// Reserved returns through guarded, so each failure leaves its text in m_lastError.
class TPDFDocument final : public IPDFDocument, public platform::com::ISupportErrorInfo {
 public:
  // Construction and destruction move serverLockCount up and down by one, so the library counts
  // each live object.
  TPDFDocument();
  ~TPDFDocument();

  // IUnknown
  HRESULT QueryInterface(const GUID& iid, void** object) override;
  // The count starts at 1 for the creator. Release deletes the object when the count reaches 0.
  std::uint32_t AddRef() override;
  std::uint32_t Release() override;
  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(const GUID& iid) override;
  // IDispatch (pdf_dispatch.cpp)
  HRESULT GetTypeInfoCount(std::uint32_t* count) override;
  HRESULT GetTypeInfo(std::uint32_t index, platform::com::LCID lcid, void** typeInfo) override;
  HRESULT GetIDsOfNames(const GUID& iid, const char16_t* const* names, std::uint32_t count,
                        platform::com::LCID lcid, platform::com::DISPID* ids) override;
  HRESULT Invoke(platform::com::DISPID id, const GUID& iid, platform::com::LCID lcid,
                 std::uint16_t flags, platform::com::DISPPARAMS* params, VARIANT* result,
                 platform::com::EXCEPINFO* exception, std::uint32_t* argError) override;

  // IPDFDocument
  HRESULT NewPDF(BSTR Title) override;
  // Saves and ends the document, first opening a new one if none is open.
  HRESULT SavePDF(BSTR AFilename) override;
  HRESULT TextOut(BSTR Txt, double xpos, double ypos) override;
  HRESULT OCXVersion(BSTR* Value) override;
  HRESULT SetPageDimensions(double Width, double Height) override;
  HRESULT CreateLink_Internal(double x1, double y1, double x2, double y2, int32_t OutlineWidth,
                              int32_t OutlineColorR, int32_t OutlineColorG, int32_t OutlineColorB,
                              int32_t DestinationPage) override;
  HRESULT CreateLink_External(double x1, double y1, double x2, double y2, int32_t OutlineWidth,
                              int32_t OutlineColorR, int32_t OutlineColorG, int32_t OutlineColorB,
                              BSTR DestinationFileName) override;
  HRESULT CreateLink_Internet(double x1, double y1, double x2, double y2, int32_t OutlineWidth,
                              int32_t OutlineColorR, int32_t OutlineColorG, int32_t OutlineColorB,
                              BSTR DestinationURI) override;
  // Clamps the number to the pages that exist, for example 9 becomes 3 in a three-page document.
  HRESULT SetCurrentPage(int32_t PageNumber) override;
  HRESULT get_FontName(BSTR* Value) override;
  HRESULT put_FontName(BSTR Value) override;
  HRESULT get_FontHeight(double* Value) override;
  HRESULT put_FontHeight(double Value) override;
  HRESULT get_ParagraphLeading(double* Value) override;
  HRESULT put_ParagraphLeading(double Value) override;
  HRESULT get_ParagraphWidth(double* Value) override;
  HRESULT put_ParagraphWidth(double Value) override;
  HRESULT get_UnitOfMeasure(BSTR* Value) override;
  HRESULT put_UnitOfMeasure(BSTR Value) override;
  HRESULT get_ParagraphAlignment(BSTR* Value) override;
  HRESULT put_ParagraphAlignment(BSTR Value) override;
  HRESULT AddPage() override;
  HRESULT get_TextRendering(int32_t* Value) override;
  HRESULT put_TextRendering(int32_t Value) override;
  HRESULT SetFillColor(int32_t R, int32_t G, int32_t B) override;
  HRESULT SetLineColor(int32_t R, int32_t G, int32_t B) override;
  HRESULT ImportImage(BSTR AFilename, int32_t JpgQuality, double xpos, double ypos, double Width,
                      double Height) override;
  // Gives back the name the font gets in the document.
  HRESULT AddFont(BSTR AFontName, BSTR AFilename, BSTR* Value) override;
  HRESULT AddOutline(int32_t ADestinationPage, int32_t ADestinationZoom, int32_t ADestinationXPos,
                     int32_t ADestinationYPos, BSTR ATitle) override;
  HRESULT AddTextAnnotation(double xpos, double ypos, BSTR text) override;
  HRESULT DrawLine(double Width, double left, double right, double top, double bottom) override;
  HRESULT DrawRect(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                   double RectWidth, double top, double RectHeight) override;
  HRESULT SetLineWidth(int32_t Width) override;
  // Gives the image number for DrawImageResource, or 0 when the file's kind is unknown.
  HRESULT ImportImageAsResource(BSTR AFilename, int32_t JpgQuality, int32_t* Value) override;
  HRESULT DrawImageResource(double xpos, double ypos, double ImgWidth, double ImgHeight,
                            int32_t ImageNumber) override;
  // Ends the document like SavePDF, but hands the bytes back as a byte array and fails when no
  // document is open.
  HRESULT GetPDFContent(VARIANT* Value) override;
  HRESULT Reserved(BSTR Param1, BSTR Param2) override;
  HRESULT GetTextBoxWidth(BSTR Txt, double* Value) override;
  HRESULT GetTextBoxLines(BSTR Txt, int32_t* Value) override;
  HRESULT SetBookmarksVisible() override;
  HRESULT get_Keywords(BSTR* Value) override;
  HRESULT put_Keywords(BSTR Value) override;
  HRESULT get_Author(BSTR* Value) override;
  HRESULT put_Author(BSTR Value) override;
  HRESULT get_Subject(BSTR* Value) override;
  HRESULT put_Subject(BSTR Value) override;
  HRESULT get_TextInclinationDegrees(int32_t* Value) override;
  HRESULT put_TextInclinationDegrees(int32_t Value) override;
  HRESULT get_NewPageAfterThisVerticalPosition(double* Value) override;
  HRESULT put_NewPageAfterThisVerticalPosition(double Value) override;
  HRESULT SendCmd(VARIANT Param1, VARIANT Param2, VARIANT Param3, VARIANT Param4, VARIANT Param5,
                  VARIANT Param6, VARIANT* Value) override;
  HRESULT ReservedFunction(BSTR x, BSTR* Value) override;
  HRESULT DrawCircle(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double CenterX,
                     double CenterY, double Radius) override;
  HRESULT DrawEllipse(int32_t Width, int32_t BlnFill, int32_t BlnOutline, double left,
                      double RectWidth, double top, double RectHeight) override;
  HRESULT AddChildOutline(int32_t ADestinationPage, int32_t ADestinationZoom,
                          int32_t ADestinationXPos, int32_t ADestinationYPos, BSTR ATitle,
                          int32_t ParentNode, int32_t* Value) override;
  HRESULT GetLastOutlineID(int32_t* Value) override;
  HRESULT DrawArc(double CenterXPos, double CenterYPos, int32_t Radius, double InitialDegree,
                  double FinalDegree, double LineWidth, int32_t Outline, int32_t Fill,
                  int32_t DrawPie) override;
  HRESULT SetLineCapStyle(int32_t LineCapStyle) override;
  HRESULT SetLineJoinStyle(int32_t LineJoinStyle) override;
  HRESULT put_ViewMode(int32_t Value) override;
  HRESULT SetDashLineProperties(double LineOn, double LineOff) override;
  // Gives 0 rather than failing when there is no document or no such image.
  HRESULT GetImageWidth(int32_t ImageID, int32_t* Value) override;
  HRESULT GetImageHeight(int32_t ImageID, int32_t* Value) override;
  HRESULT AddFontMonospaced(BSTR AFontName, BSTR AFilename, int32_t Spacing,
                            BSTR* Value) override;

 private:
  // Runs `body` guarded (see the class comment).
  template <typename Body>
  HRESULT guarded(Body&& body);
  // Opens a new document, continuing m_continues, only when none is open. An open one is left
  // untouched.
  void EnsureDocument();
  // The open document; a failure when there is none.
  TPDFDoc& doc();
  // The page numbered CurrentPage in the open document. It fails when there is no document.
  TPage& current();

  // Atomic so AddRef and Release count correctly across threads. It starts at 1 for the reference
  // the creator receives.
  std::atomic<std::uint32_t> m_refs{1};
  std::u16string m_lastError;  // the last failure's text, for Invoke's exception report
  // May still hold an ended document while DocumentExists is false. That flag, not this pointer,
  // says whether a document is open.
  std::unique_ptr<TPDFDoc> PdfDoc;
  // The file the next document continues (SendCmd "ContinueFile"), until a
  // document is saved or handed over.
  std::shared_ptr<const PdfContinuation> m_continues;
  // Set only by EnsureDocument. It is cleared by NewPDF before rebuilding, and by SavePDF and
  // GetPDFContent when they end the document.
  bool DocumentExists = false;
  // The 1-based number of the page that page-level members draw on. It is set to 0 when a document
  // is ended.
  int32_t CurrentPage = 0;
};

}  // namespace vellum
