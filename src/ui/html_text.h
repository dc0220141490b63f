// Text helpers of the text display: is a text HTML, plain text to simple HTML, and HTML to
// the plain text shown where no browser is available.
#pragma once

#include <cstddef>

// True when the text holds "</" closed by ">" within the next 18 characters.
bool LooksLikeHtml(const char* text);
// Rewrites text (capacity bytes; 6 * length + 256 always suffice) as simple HTML: a style
// header, runs of n >= 2 CR LF pairs as n - 1 "<br>", a blank after a blank as "&nbsp;".
void PlainToHtml(char* text, size_t capacity);
// The text without tags: "</p>" gives a blank line, "<br>" a line break, styles vanish;
// in HTML, line ends become blanks and entities vanish; repeated blanks collapse.
// out must hold strlen(text) + 1 bytes.
void HtmlToPlain(const char* text, char* out);
