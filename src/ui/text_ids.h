// Ids of the program's string table, named after what they say. The texts themselves live
// once in texts.def, shared by the resource script and the console form.
#pragma once

enum TextId : int {
#define ZEL_TEXT(id, name, text) name = id,
#include "ui/texts.def"
#undef ZEL_TEXT
  // Ids that failure paths pass but that carry no text: their reports show nothing.
  TextSilentSeek = 516,
  TextSilent835 = 835,
  TextSilent996 = 996,
  TextSilent1030 = 1030,
  TextSilent1110 = 1110,
  TextSilent1135 = 1135,
  TextSilent1136 = 1136,
  TextSilent1137 = 1137,
};
