// Storage of the run's settings record (zero at start: Ask, not silent, no texts).
#include "sfx/settings.h"

namespace {
SfxSettings g_settings;
}

SfxSettings& Settings() { return g_settings; }
