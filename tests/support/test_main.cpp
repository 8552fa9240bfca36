// The main of a test program without one of its own.
#include "tests/support/source_tests.h"

int main(int argc, char** argv) { return vexo::testsupport::RunTestsOfSources(argc, argv); }
