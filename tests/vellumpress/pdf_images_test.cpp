// Images in a document: loading each kind of file, the image objects and
// resources, drawing them, and what a reader shows of them.
#include "vellumpress/pdf_images.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/platform/temp_folder.h"
#include "tests/vellumpress/image_fixtures.h"
#include "tests/vellumpress/pdf_test_support.h"
#include "vellumpress/pdf_doc.h"
#include "vellumpress/pdf_output.h"

namespace vellum {
namespace {

using namespace vellum::testing;

// Each test starts from a new document with its own temporary folder. bmp() writes a 40 × 20,
// 24-bit quadrant picture, and drawn() returns only the text a drawing adds to the current page.
// saveToMemory() writes the whole PDF into memory.
class Images : public ::testing::Test {
 protected:
  void SetUp() override { m_doc.NewDocument(); }

  std::string file(const std::string& name, const std::string& bytes) { return m_folder.write(name, bytes); }
  std::string bmp(const std::string& name = "picture.bmp") {
    return file(name, makeBmp(quadrantBmp(40, 20, 24)));
  }
  std::string drawn(const std::function<void(TPage&)>& draw) {
    const std::size_t before = m_doc.currentPage().PageValue().size();
    draw(m_doc.currentPage());
    return m_doc.currentPage().PageValue().substr(before);
  }
  std::string saveToMemory() {
    MemoryOutput out;
    m_doc.writePdf(out);
    return std::string(out.bytes());
  }

  TPDFDoc m_doc;
  testing_support::TempFolder m_folder;
};

// The four accepted extensions load whatever their letter case. Ids count up from 0 in import
// order. Each loaded image is stored as JPEG data starting with the FF D8 marker and keeps its
// source's pixel size, so the metafile comes out at 120 × 60.
TEST_F(Images, EveryKnownKindLoadsInAnyCase) {
  IconImage icon;
  icon.width = icon.height = 32;
  icon.colour = [](int, int) { return kGreen; };
  WmfBuilder wmf;
  wmf.windowOrg(0, 0).windowExt(120, 60).brush(kBlue).rectangle(0, 0, 60, 30);
  const struct {
    std::string name;
    std::string bytes;
    int width, height;
  } files[] = {
      {"a.BMP", makeBmp(quadrantBmp(40, 20, 24)), 40, 20},
      {"b.jpg", makeJpeg(24, 16, JpegKind::Colour, [](int, int) { return kRed; }), 24, 16},
      {"c.Ico", makeIco({icon}), 32, 32},
      {"d.wmf", wmf.placeable(0, 0, 120, 60, 96), 120, 60},
  };
  int32_t expectedId = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const auto id = m_doc.ImportImage(file(f.name, f.bytes), 75);
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, expectedId++);
    const TPDFImage* image = m_doc.findImage(*id);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width, f.width);
    EXPECT_EQ(image->Height, f.height);
    EXPECT_EQ(image->JpegData.substr(0, 2), "\xFF\xD8");
  }
  // Ids past the last import, and negative ids, find nothing.
  EXPECT_EQ(m_doc.findImage(4), nullptr);
  EXPECT_EQ(m_doc.findImage(-1), nullptr);
}

// Only the last extension counts, so dir.bmp/photo is rejected, and .jpeg is not taken although
// .jpg is. A rejected name returns nullopt without reading the file and allocates no object.
TEST_F(Images, OtherExtensionsLoadNothingAndReadNothing) {
  const int32_t objects = m_doc.ObjectCount;
  // Not even a missing file is an error: the name alone decides.
  for (const char* name : {"photo.jpeg", "photo.png", "photo", "dir.bmp/photo", "missing.gif"}) {
    EXPECT_EQ(m_doc.ImportImage(m_folder / name, 80), std::nullopt) << name;
  }
  EXPECT_EQ(m_doc.ObjectCount, objects);
  EXPECT_TRUE(m_doc.Images.empty());
}

// Failures throw PdfError with the quoted file name in the message. A missing file, a JPEG whose
// bytes break off after the start marker, and a folder named like a bitmap all fail. The image
// imported first stays, and the object count does not move.
TEST_F(Images, UnreadableFilesFailAndChangeNothing) {
  bmp("first.bmp");
  ASSERT_EQ(m_doc.ImportImage(m_folder / "first.bmp", 80), 0);
  const int32_t objects = m_doc.ObjectCount;
  const std::string missing = m_folder / "missing.bmp";
  try {
    m_doc.ImportImage(missing, 80);
    ADD_FAILURE() << "a missing file loaded";
  } catch (const PdfError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + missing + "\". No such file or directory");
  }
  const std::string damaged = file("damaged.jpg", "\xFF\xD8 not really");
  try {
    m_doc.ImportImage(damaged, 80);
    ADD_FAILURE() << "a damaged file loaded";
  } catch (const PdfError& e) {
    EXPECT_EQ(std::string(e.what()).find("The JPEG image \"" + damaged + "\" cannot be read: "), 0u) << e.what();
  }
  std::filesystem::create_directory(m_folder / "folder.bmp");
  EXPECT_THROW(m_doc.ImportImage(m_folder / "folder.bmp", 80), PdfError);
  EXPECT_EQ(m_doc.ObjectCount, objects);
  EXPECT_EQ(m_doc.Images.size(), 1u);
  // The lock is free again.
  EXPECT_TRUE(imageImportLock().try_lock());
  imageImportLock().unlock();
}

// jpegQuality keeps the low byte and brings it within 1 to 100. So 300 & 255 = 44, 336 gives 80, 0
// becomes 1, and -1 (low byte 255) becomes 100. Imports at 300 and at 44 give identical bytes
// while 100 differs, which shows the mapped quality reaches the encoder.
TEST_F(Images, QualityIsTheLowByteWithinOneToAHundred) {
  EXPECT_EQ(jpegQuality(300), 44);
  EXPECT_EQ(jpegQuality(0), 1);
  EXPECT_EQ(jpegQuality(256 + 80), 80);
  EXPECT_EQ(jpegQuality(-1), 100);
  EXPECT_EQ(jpegQuality(100), 100);
  EXPECT_EQ(jpegQuality(101), 100);
  const std::string path = bmp();
  const auto a = m_doc.ImportImage(path, 300);
  const auto b = m_doc.ImportImage(path, 44);
  const auto c = m_doc.ImportImage(path, 100);
  EXPECT_EQ(m_doc.findImage(*a)->JpegData, m_doc.findImage(*b)->JpegData);
  EXPECT_NE(m_doc.findImage(*a)->JpegData, m_doc.findImage(*c)->JpegData);
}

// DrawImage takes an id, then x, y, width and height in the current unit, and places the
// bottom-left corner. 50 × 30 mm is 141.67 × 85 points, and y = 842 − (20 + 30) × 2.8333 = 700.33.
// Ids 1 and -1 match no image here and add nothing.
TEST_F(Images, DrawingPlacesTheBottomLeftCorner) {
  m_doc.ImportImage(bmp(), 80);
  // 50 x 30 mm at 10, 20 mm from the top left of an 842-point page.
  EXPECT_EQ(drawn([](TPage& p) { p.DrawImage(0, 10, 20, 50, 30); }),
            "q 141.67 0 0 85 28.33 700.33 cm /Im0 Do Q\r\n");
  EXPECT_EQ(drawn([](TPage& p) { p.DrawImage(1, 10, 20, 50, 30); }), "");
  EXPECT_EQ(drawn([](TPage& p) { p.DrawImage(-1, 10, 20, 50, 30); }), "");
}

// Images take object numbers after a new document's 20, in import order, with names /Im0 and /Im1.
// The page's resources list both images although only /Im1 is drawn, and the saved object 21 is
// exactly PDF_Binary's text.
TEST_F(Images, ObjectsAndResources) {
  m_doc.ImportImage(bmp(), 80);
  m_doc.ImportImage(bmp("second.bmp"), 80);
  m_doc.currentPage().DrawImage(1, 0, 0, 10, 10);
  const TPDFImage first = m_doc.Images.at(0);
  EXPECT_EQ(first.ObjectNumber, 21);
  EXPECT_EQ(m_doc.Images.at(1).ObjectNumber, 22);
  const std::string expected =
      "21 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /Im0\r\n/Width 40\r\n/Height 20\r\n"
      "/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n/Length " +
      std::to_string(first.JpegData.size()) + "\r\n/Filter /DCTDecode\r\n>>\r\nstream\r\n" + first.JpegData +
      "\r\nendstream\r\nendobj\r\n";
  EXPECT_EQ(first.PDF_Binary(), expected);
  const std::string bytes = saveToMemory();
  const auto pdf = parsePdf(bytes);
  ASSERT_EQ(pdf.problem, "");
  EXPECT_EQ(pdf.objects.at(21), expected);
  EXPECT_NE(pdf.objects.at(2).find("/XObject\r\n<<\r\n/Im0 21 0 R /Im1 22 0 R \r\n>>\r\n>>\r\nendobj"),
            std::string::npos)
      << pdf.objects.at(2);
  // Pages, contents, images, then the fonts and the fixed objects.
  const std::vector<int> head = {20, 19, 21, 22};
  EXPECT_EQ(std::vector<int>(pdf.fileOrder.begin(), pdf.fileOrder.begin() + 4), head);
  const std::string path = m_folder.write("images.pdf", bytes);
  EXPECT_EQ(qpdfProblems(path), "");
}

// Images stand where they were put, upright, on pages of any height.
TEST_F(Images, AReaderShowsThemWhereTheyWerePut) {
  // As the checks below expect, the quadrant picture is red top left, green top right, blue bottom
  // left and white bottom right. The icon's left eight columns are fully transparent. Point
  // positions are divided by 2.8333333 to pass them as millimetres, so the checks can use point
  // coordinates from the top.
  m_doc.SetUnitOfMeasure("mm");
  const auto picture = m_doc.ImportImage(bmp(), 95);
  IconImage icon;
  icon.width = icon.height = 16;
  icon.colour = [](int, int) { return kBlue; };
  icon.alpha = [](int x, int) -> std::uint8_t { return x < 8 ? 0 : 255; };
  const auto mark = m_doc.ImportImage(file("mark.ico", makeIco({icon})), 95);
  m_doc.AddPage();
  m_doc.SetPageSize(150, 100);  // page 2: 425 x 283 points
  for (int page : {1, 2}) {
    m_doc.setCurrentPage(page);
    // 80 x 40 points at 20, 10 points from the top left; the icon beside it.
    m_doc.currentPage().DrawImage(*picture, 20 / 2.8333333, 10 / 2.8333333, 80 / 2.8333333, 40 / 2.8333333);
    m_doc.currentPage().DrawImage(*mark, 120 / 2.8333333, 10 / 2.8333333, 32 / 2.8333333, 32 / 2.8333333);
  }
  const std::string path = m_folder / "placed.pdf";
  m_doc.SaveToFile(path);
  EXPECT_EQ(qpdfProblems(path), "");
  for (int page : {1, 2}) {
    SCOPED_TRACE(page);
    const Raster r = renderPage(path, page);
    ASSERT_EQ(r.height, page == 1 ? 842 : 283);
    EXPECT_TRUE(near(r.at(30, 15), kRed)) << std::hex << r.at(30, 15);
    EXPECT_TRUE(near(r.at(90, 15), kGreen)) << std::hex << r.at(90, 15);
    EXPECT_TRUE(near(r.at(30, 45), kBlue)) << std::hex << r.at(30, 45);
    EXPECT_TRUE(near(r.at(90, 45), kWhite)) << std::hex << r.at(90, 45);
    EXPECT_TRUE(near(r.at(125, 25), kWhite)) << std::hex << r.at(125, 25);  // the icon's clear half
    EXPECT_TRUE(near(r.at(145, 25), kBlue)) << std::hex << r.at(145, 25);
    // A point near the bottom stays white, so nothing was placed using the wrong page height.
    EXPECT_TRUE(near(r.at(30, r.height - 30), kWhite));
  }
}

// Two threads, each with its own document, import the same file twenty times. Every import
// succeeds, so the shared import lock lets both finish.
TEST(ImageLock, DocumentsOnTwoThreadsImportSideBySide) {
  testing_support::TempFolder folder;
  const std::string path = folder.write("shared.bmp", makeBmp(quadrantBmp(64, 64, 24)));
  auto work = [&path](int* loaded) {
    TPDFDoc doc;
    doc.NewDocument();
    for (int i = 0; i < 20; ++i) {
      if (doc.ImportImage(path, 80)) ++*loaded;
    }
  };
  int a = 0, b = 0;
  std::thread first(work, &a);
  std::thread second(work, &b);
  first.join();
  second.join();
  EXPECT_EQ(a, 20);
  EXPECT_EQ(b, 20);
}

}  // namespace
}  // namespace vellum
