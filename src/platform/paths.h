// Taking paths apart, comparing names, and making names that come from an archive safe to
// use below the destination folder. Narrow text is in the ANSI code page; scans that must
// not mistake a double-byte trail byte for a separator step with NextChar.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base.h"

inline bool IsSeparator(unsigned c) { return c == '\\' || c == '/'; }
inline bool IsDriveColon(unsigned c) { return c == ':'; }

// Where the name part begins: after the last separator, or after "X:" when there is none.
const char* NameStart(const char* path);
const wchar16* NameStartW(const wchar16* path);
inline char* NameStart(char* p) { return const_cast<char*>(NameStart(static_cast<const char*>(p))); }
inline wchar16* NameStartW(wchar16* p) { return const_cast<wchar16*>(NameStartW(static_cast<const wchar16*>(p))); }
// Start of the last character (the string itself when empty).
const char* LastCharStart(const char* s);
// The dot that starts the extension of the name part, or null.
const char* FindExtension(const char* path);
inline char* FindExtension(char* p) { return const_cast<char*>(FindExtension(static_cast<const char*>(p))); }
// The extension (without the dot) equals `ext`, case ignored.
bool ExtensionIs(const char* path, const char* ext);
// '*' or '?' in the UTF-16 name when one is given and not empty, else in the narrow one.
bool HasWildcards(const char* name, const wchar16* wide);
// The path up to and including its last separator (out holds kMaxPath bytes).
void PathPart(const char* path, char* out);
// Cuts the name (and the separator in front of it, except after a root) in place.
void CutNameFromPath(char* path);
// The last digit of the volume number in a volume name (name not empty).
char* VolumeNumberEnd(char* name);

// Turns a path stored in an archive into one that cannot leave the destination: drops
// drive and server prefixes, leading separators and dots, and everything up to the last
// parent reference. Returns the position in the input where the result begins; with an
// output buffer (kMaxPath units) the result is copied there as well.
const char* MakeRelativePath(const char* path, char* out = nullptr);
const wchar16* MakeRelativePathW(const wchar16* path, wchar16* out = nullptr);

// A usable name: not empty, no control codes, none of ?*<>|" and no ':' after position 1.
bool IsValidName(const char* name);
// Replaces unusable characters by '_' in place: with `strict` ?*<>|" and codes below 32,
// otherwise only '?' and '*'; always every ':' from byte position 2 on.
void ReplaceBadChars(char* name, bool strict);
// '/' -> '\\'. With an output buffer (of `size` bytes) the source is copied and converted
// (a source that does not fit gives an empty buffer); without one it is converted in place.
char* SlashesToBackslashes(char* src, char* out = nullptr, size_t size = 0);
// "X:" with X a letter (OEM upper-cased).
bool IsDriveLetter(const char* path);
// "c:\\" or "\\\\srv\\share\\" (out holds kMaxPath bytes); empty for any other path.
void PathRoot(const char* path, char* out);
// The number after the last ';' ("file.txt;12" -> 12), 0 when none; with `truncate` the
// name (and the UTF-16 name, when given) is cut at the ';'.
uint32_t SplitVersionSuffix(char* name, wchar16* wide, bool truncate);

// Case-insensitive comparison as the user's locale sees it (0: equal).
int CompareNoCase(const char* a, const char* b);
int CompareNoCaseN(const char* a, const char* b, size_t n);

bool IsPlainAscii(const char* s);
bool IsPlainAsciiW(const wchar16* s);
// The string, or an empty UTF-16 string for null.
const wchar16* WideOrEmpty(const wchar16* s);

// Bounded copy into a caller's buffer of `size` bytes/units; always terminated (size > 0).
void CopyString(char* dst, const char* src, size_t size = kMaxPath);
void CopyWide(wchar16* dst, const wchar16* src, size_t size = kMaxPath);
