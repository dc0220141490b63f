// Storage of the run record; constant-initialised, so it exists before any code runs.
#include "ui/run_state.h"

namespace {
SfxRun g_run;
}

SfxRun& TheRun() { return g_run; }
