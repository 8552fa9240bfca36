// Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/): the
// report sets and product files of the demo office as record inserts (whole,
// and with a record cut short), run lines and Communication files of its
// sample reports as the report manager prepares them, their definition
// records, a few records of every product file kind, and small pictures of
// each format the PDF writer imports. Run it again when those formats change:
//   build-asan/fuzz/vexo-fuzz-seeds fuzz/corpus
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/product_layouts.h"
#include "common/report_family.h"
#include "kestrun/setup/definition_records.h"
#include "platform/paths/paths.h"
#include "tests/vellumpress/image_fixtures.h"
#include "tools/demo-office/demo_office.h"
#include "tools/run-report/run_front.h"

namespace {

namespace fs = std::filesystem;
using vexo::runfront::OutputKind;
using vexo::runfront::RunRequest;

// Creates the target's folder if needed and truncates any earlier seed of the same name, so a
// rerun replaces the corpus in place; a stream left failed after the write turns into an exception
// that ends the whole run.
void writeSeed(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("Cannot write " + (folder / name).string());
}

// Puts one NUL between parts, with none at the end, which is how the fuzz targets split their
// inputs: {"a", "", "b"} gives "a\0\0b", and an empty vector gives an empty string.
std::string joinedAtNul(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back('\0');
    out += parts[i];
  }
  return out;
}

// The records of an SQLite-backed record file, in their order.
std::vector<std::string> recordsOf(const std::string& path, int limit) {
  sqlite3* db = nullptr;
  std::vector<std::string> records;
  // SQLite may hand back a handle even when the open fails, so it is closed before throwing.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("Cannot open " + path);
  }
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT data FROM records ORDER BY pos LIMIT ?", -1, &query, nullptr);
  sqlite3_bind_int(query, 1, limit);
  while (sqlite3_step(query) == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query, 0));
    // An empty blob comes back as a null pointer with zero bytes, so it becomes an empty record;
    // the length is read after the blob pointer.
    records.emplace_back(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(query, 0)));
  }
  sqlite3_finalize(query);
  sqlite3_close(db);
  return records;
}

// Every seed run uses report set "01" and the same work date, with text output in the office
// folder; callers change only the fields their case needs.
RunRequest request(const std::string& office, char family, int number) {
  RunRequest r;
  r.DataFolder = office;
  r.Family = family;
  r.ReportNumber = number;
  r.SetNumber = "01";
  r.OutputPath = office + "/report.txt";
  r.WorkDate = "441231";
  return r;
}

// Each case is prepared as the report manager would, and its arguments become a run_line seed:
// parts 1-3 are the processor's parameters and part 4 is the value the target returns for
// VEXO_Email.
void runLines(const std::string& office, const fs::path& out) {
  struct Case {
    const char* Name;
    RunRequest Request;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, RunRequest r) { cases.push_back({name, std::move(r)}); };
  add("text", request(office, 'C', 1));
  RunRequest pdf = request(office, 'T', 1);
  pdf.Output = OutputKind::Pdf;
  pdf.OutputPath = office + "/fees.pdf";
  pdf.EmailAddress = "@";
  add("pdf-email", pdf);
  RunRequest data = request(office, 'C', 1);
  data.Output = OutputKind::Delimited;
  data.Unattended = true;
  add("delimited-unattended", data);
  RunRequest screen = request(office, 'D', 1);
  screen.Output = OutputKind::Screen;
  add("screen", screen);
  RunRequest printer = request(office, 'W', 1);
  printer.Output = OutputKind::Printer;
  printer.OutputPath = "Office Laser";
  add("printer", printer);
  RunRequest delayed = request(office, 'C', 2);
  delayed.Delayed = true;
  delayed.PageCountPass = true;
  add("delayed-page-count", delayed);
  RunRequest excluded = request(office, 'C', 2);
  excluded.ExcludedValuesStartPage = 12;
  excluded.EmailAddress = "clerk@example.com";
  add("excluded-values-email", excluded);
  for (const Case& c : cases) {
    auto run = vexo::runfront::PrepareRun(c.Request);
    std::vector<std::string> parts = run.Arguments;
    // Pads with empty parts when fewer than three arguments were made, and drops any beyond the
    // third.
    parts.resize(3);
    parts.push_back("|OIE010Your report");
    writeSeed(out / "run_line", c.Name, joinedAtNul(parts));
    // Only the run line is kept as a seed, so the Communication file that preparing the run left
    // behind is removed.
    fs::remove(run.CommFilePath);
  }
}

// Communication files and the definition records of the sample reports.
void definitions(const std::string& office, const fs::path& out) {
  struct Sample {
    char Family;
    int Number;
    int Selector;  // the family's place in "CDTW"
  };
  for (const Sample& s : {Sample{'C', 1, 0}, Sample{'C', 2, 0}, Sample{'D', 1, 1}, Sample{'T', 1, 2},
                          Sample{'T', 4, 2}, Sample{'W', 1, 3}, Sample{'W', 2, 3}}) {
    RunRequest r = request(office, s.Family, s.Number);
    // The second C report is prepared as mail labels, so the definition seeds include that
    // variant.
    if (s.Family == 'C' && s.Number == 2) r.MailLabels = true;
    auto run = vexo::runfront::PrepareRun(r);
    fs::remove(run.CommFilePath);
    const std::string name = std::string(1, s.Family) + std::to_string(s.Number);
    // For every sample the selector letter is the family letter itself (C, D, T, W at places 0-3),
    // followed by the file text.
    writeSeed(out / "comm_file", name, std::string(1, "CDTW"[s.Selector]) + run.CommFileText);

    const std::string set =
        office + "/" + kestrun::setup::ReportSetFileName(*vexo::common::FamilyFromRunLineLetter(s.Family), "01");
    const auto found = platform::paths::findExisting(set);
    if (!found) throw std::runtime_error("No report set " + set);
    const std::string key = kestrun::setup::ReportKey(s.Number);
    // Only the first two characters of the companion key are kept, and they are matched as a
    // prefix, so companion records of any letter are taken.
    const std::string companion = kestrun::setup::CompanionKey(s.Number, 'A').substr(0, 2);
    // The first part repeats the comm_file seed, so the target sees the Communication file before
    // the records.
    std::vector<std::string> parts{std::string(1, "CDTW"[s.Selector]) + run.CommFileText};
    for (const std::string& record : recordsOf(*found, 100000)) {
      // Bytes 4-6 follow the four-byte autoincrement key; a record shorter than seven bytes gets
      // an empty key, which matches neither the report key nor the companion prefix.
      const std::string recordKey = record.size() >= 7 ? record.substr(4, 3) : "";
      // The parts are split at NUL bytes: the autoincrement key, which no
      // reader looks at, goes as blanks.
      if (recordKey == key || recordKey.rfind(companion, 0) == 0) parts.push_back("    " + record.substr(4));
    }
    writeSeed(out / "definition_records", name, joinedAtNul(parts));
  }
}

void productRecords(const std::string& office, const fs::path& out) {
  for (const auto& format : vexo::common::ProductRecordFormats()) {
    // Formats with a negative kind index have no kind the target could select, so they are
    // skipped.
    if (format.KindIndex < 0) continue;
    const auto found = platform::paths::findExisting(office + "/" + format.FileName);
    // A product file the demo office did not write is skipped rather than treated as an error.
    if (!found) continue;
    int n = 0;
    for (const std::string& record : recordsOf(*found, 2)) {
      const std::string tag = vexo::common::FileKindAt(format.KindIndex).Tag;
      // The leading byte is the kind index, which the target takes modulo the number of kind tags;
      // the seeds are named by tag and running number, such as tag-1 and tag-2.
      writeSeed(out / "product_records", tag + "-" + std::to_string(++n),
                std::string(1, static_cast<char>(format.KindIndex)) + record);
    }
  }
}

// One operation of the record_files target: a letter, two length bytes, the bytes.
std::string operation(char letter, const std::string& bytes) {
  // Two length bytes cap the payload at 65535 bytes. For example, 300 bytes gives the low byte
  // 0x2C and the high byte 0x01, the little-endian order the target reads.
  const std::size_t length = std::min<std::size_t>(bytes.size(), 0xFFFF);
  return std::string(1, letter) + static_cast<char>(length & 0xFF) + static_cast<char>(length >> 8) +
         bytes.substr(0, length);
}

// Report sets and product files of the demo office as record inserts, each
// once as written and once with a record cut short.
void recordFiles(const std::string& office, const fs::path& out) {
  auto write = [&](const std::string& name, char selector, const std::vector<std::string>& records) {
    std::string inserts(1, selector);
    for (const std::string& record : records) inserts += operation('r', record);
    writeSeed(out / "record_files", name, inserts);
    // The 'd' payload's first byte 0 picks pos 1 in the target, so the first record's data is
    // replaced by the five bytes "short".
    writeSeed(out / "record_files", name + "-cut", inserts + operation('d', std::string(1, '\0') + "short"));
  };
  // Selectors 0-4 are cast by the target to the report family, so these file stems keep the order
  // of the family values.
  const char* stems[] = {"vcsdat01.qf", "vdcdat01.qf", "vtrdat01.qf", "vradat01.qf", "vcmdat01.qf"};
  for (int family = 0; family < 5; ++family) {
    const auto found = platform::paths::findExisting(office + "/" + stems[family]);
    if (found) write(std::string("set-") + stems[family], static_cast<char>(family), recordsOf(*found, 400));
  }
  // Product files get selectors above the five report-set selectors, and the target's filter is
  // applied here as well.
  for (int code = vexo::common::kFirstProductFileCode; code <= vexo::common::kProductTransactionDescription; ++code) {
    const auto& entry = vexo::common::ProductFileEntry(code);
    if (!entry.OpenedByOpenProductFile()) continue;
    const auto found = platform::paths::findExisting(office + "/" + std::string(entry.FileName()));
    if (found) write("product-" + std::to_string(code), static_cast<char>(4 + code), recordsOf(*found, 3));
  }
}

// Each image seed's first byte picks the decoder (0 BMP, 1 ICO, 2 JPEG, 3 PNG); metafile seeds
// carry no selector byte, because the metafile target takes its whole input as the file.
void pictures(const fs::path& out) {
  using namespace vellum::testing;
  // A checkerboard: red where x + y is odd and blue where it is even.
  auto colour = [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; };
  writeSeed(out / "image", "bmp-24", std::string(1, '\0') + makeBmp(quadrantBmp(4, 3, 24)));
  writeSeed(out / "image", "bmp-8", std::string(1, '\0') + makeBmp(quadrantBmp(5, 4, 8)));
  BmpSpec rle = quadrantBmp(6, 4, 8);
  rle.compression = BmpCompression::Rle8;
  writeSeed(out / "image", "bmp-rle8", std::string(1, '\0') + makeBmp(rle));
  BmpSpec rle4 = quadrantBmp(6, 4, 4);
  rle4.compression = BmpCompression::Rle4;
  writeSeed(out / "image", "bmp-rle4", std::string(1, '\0') + makeBmp(rle4));
  IconImage bitmapIcon;
  bitmapIcon.width = bitmapIcon.height = 4;
  bitmapIcon.colour = colour;
  // Alpha climbs across the four columns as 0, 60, 120 and 180.
  bitmapIcon.alpha = [](int x, int) { return static_cast<std::uint8_t>(x * 60); };
  writeSeed(out / "image", "ico-32", std::string(1, '\1') + makeIco({bitmapIcon}));
  IconImage pngIcon = bitmapIcon;
  pngIcon.png = true;
  writeSeed(out / "image", "ico-png", std::string(1, '\1') + makeIco({pngIcon}));
  writeSeed(out / "image", "jpeg-colour", std::string(1, '\2') + makeJpeg(8, 8, JpegKind::Colour, colour, 50));
  writeSeed(out / "image", "jpeg-grey", std::string(1, '\2') + makeJpeg(8, 8, JpegKind::Grey, colour, 50));
  writeSeed(out / "image", "jpeg-cmyk", std::string(1, '\2') + makeJpeg(8, 8, JpegKind::Cmyk, colour, 50));
  // The PNG picture inside the PNG icon, on its own.
  const std::string icon = makeIco({pngIcon});
  // The PNG seed starts at the PNG signature inside the icon, and it is written only when that
  // signature is found.
  const std::size_t png = icon.find("\x89PNG");
  if (png != std::string::npos) writeSeed(out / "image", "png", std::string(1, '\3') + icon.substr(png));

  WmfBuilder drawing;
  drawing.windowOrg(0, 0).windowExt(200, 100).brush(kRed).nullPen().rectangle(10, 10, 90, 60).ellipse(100, 20, 180,
                                                                                                       80);
  // The same drawing is written once with the placeable header and once without it, the two forms
  // the decoder accepts.
  writeSeed(out / "metafile", "placeable", drawing.placeable(0, 0, 200, 100, 96));
  writeSeed(out / "metafile", "plain", drawing.plain());
  WmfBuilder text;
  text.windowExt(300, 100).text(10, 20, "Fee Journal");
  writeSeed(out / "metafile", "text", text.placeable(0, 0, 300, 100, 96));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vexo-fuzz-seeds CORPUS-FOLDER\n";
    // Exit status 2 means wrong usage, and 1 means any failure caught below.
    return 2;
  }
  try {
    const fs::path out = argv[1];
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer, so `office` names the
    // created folder afterwards.
    std::string office = (fs::temp_directory_path() / "vexo-seeds-XXXXXX").string();
    if (::mkdtemp(office.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    demo_office::Options options;
    options.OutDir = office;
    options.Seed = 7;
    options.ProgramFolder = platform::paths::programFolder() + "/../bin";
    demo_office::GenerateDemoOffice(options);
    ::setenv("VEXO_REGISTRY", (office + "/registry.ini").c_str(), 1);
    recordFiles(office, out);  // needs the files only, not a run
    runLines(office, out);
    definitions(office, out);
    productRecords(office, out);
    pictures(out);
    // This line is reached only when every step succeeded.
    fs::remove_all(office);
  } catch (const std::exception& e) {
    std::cerr << "vexo-fuzz-seeds: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
