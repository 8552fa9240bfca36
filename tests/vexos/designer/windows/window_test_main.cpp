// The window tests run their cases inside one application object.
#include <QApplication>

#include "tests/support/source_tests.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return vexo::testsupport::RunTestsOfSources(argc, argv);
}
