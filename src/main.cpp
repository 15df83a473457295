#include "core/startup.h"

// The show takes no arguments and reads no settings: everything it needs is compiled in.
int main() { run_demo(); }
