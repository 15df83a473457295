/*
 * Hands the command line to run_capture and does nothing else.
 */
#include "capture/capture_run.h"

int main(int argc, char** argv) { run_capture(argc, argv); }
