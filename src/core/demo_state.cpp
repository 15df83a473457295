/*
 * Holds the single definition of the global demo_state.
 */
#include "core/demo_state.h"

// Static storage: zeroed before any constructor runs.
DemoState demo_state;
