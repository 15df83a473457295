// The capture program's entry: everything it does is in the library (capture_run.h).
#include "capture/capture_run.h"

int main(int argc, char** argv) { run_capture(argc, argv); }
