// "Printing Choices" (`TPrntDefF`): the window of the printing choices. It
// shows the choices model's view and sends every click and edit to it; the
// model decides. Made once and asked again for every run.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "vexos/printing/print_choices_model.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vexo::designer::windows {

class TPrntDefF : public QDialog, public printing::PrintChoicesSource {
 public:
  TPrntDefF(printing::PrintChoicesEnvironment environment, store::WorkstationConfig& config,
            store::PrinterSource& printers, printing::NameClock& clock, QWidget* parent = nullptr);
  ~TPrntDefF() override;

  // `GetPrinterInfo`: opens the window modally on `choices`.
  void GetPrinterInfo(int mode, int reportClass, printing::PrintChoices& choices) override;
  // Tests drive the window from here instead of a modal loop; the window is
  // closed (as by the close box) if the driver leaves it open.
  void setDriver(std::function<void(TPrntDefF&)> driver) { m_driver = std::move(driver); }

  printing::PrintChoicesModel* model() { return m_model.get(); }

  // The controls, by the form's names.
  QGroupBox* PrinterFileScreenRG = nullptr;
  QButtonGroup* destinations = nullptr;   // ids: Destination
  QGroupBox* DelAppPrintFileExitRG = nullptr;
  QButtonGroup* existsAnswers = nullptr;  // ids: ExistingFileAnswer
  QGroupBox* PrinterGB = nullptr;
  QComboBox* AvailPrintersCB = nullptr;
  QLabel* noPrinterLabel = nullptr;
  QGroupBox* PrintOrientationRG = nullptr;
  QButtonGroup* orientations = nullptr;
  QGroupBox* DataOrTextRG = nullptr;
  QButtonGroup* formats = nullptr;        // ids: FileFormat
  QCheckBox* CBLabels = nullptr;
  QCheckBox* CBEmail = nullptr;
  QGroupBox* PrintFileGB = nullptr;
  QLabel* PrintFileL = nullptr;
  QLineEdit* PrintFilePathDLB = nullptr;
  QPushButton* browseButton = nullptr;
  QLineEdit* PrintFileNameEB = nullptr;
  QLabel* fileNoteLabel = nullptr;  // what keeps the folder or name from taking the file
  QPushButton* OKBB = nullptr;
  QPushButton* CancelBB = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void build();
  void connectHandlers();
  // Shows the model's view in every control, without echoing it back.
  void sync();
  void OKBBClick();
  void CancelBBClick();
  void leaveNameEdit();
  void leaveFolder();
  // The same size each time, centred on the window it serves.
  void placeOverOwner();

  printing::PrintChoicesEnvironment m_environment;
  store::WorkstationConfig& m_config;
  store::PrinterSource& m_printers;
  printing::NameClock& m_clock;
  std::unique_ptr<printing::PrintChoicesModel> m_model;
  std::function<void(TPrntDefF&)> m_driver;
  bool m_syncing = false;
  bool m_checkingName = false;
  QSize m_size;
};

}  // namespace vexo::designer::windows
