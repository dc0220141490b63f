// Text in its four forms: OEM narrow (names as the archive stores them), ANSI narrow (names
// for the file system and the dialogs), UTF-16 (wide names) and UTF-16 as little-endian
// byte pairs (inside archive data). Plus the double-byte awareness that narrow scans need
// in Far-East code pages, the UTF-16 string routines, and the wide-or-ANSI decision.
//
// On the host the ANSI code page is UTF-8 and the OEM code page is code page 437. UTF-8
// never uses bytes below 0x80 inside a multi-byte character, so byte scans for separators,
// dots and colons are already safe there and the double-byte table is not in use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base.h"

// <windows.h> defines these two names as macros for its own OEM calls; ours take their place.
#ifdef OemToAnsi
#undef OemToAnsi
#endif
#ifdef AnsiToOem
#undef AnsiToOem
#endif

// Lead bytes of the ANSI code page, built once at start-up (InitDbcsTable) before any scan.
struct DbcsTable {
  bool leadByte[256];
  bool inUse;
};
extern DbcsTable g_dbcs;
void InitDbcsTable();

// The NT major version (taken from the system once), 0 on other systems. Wide system calls
// are used only when this is non-zero and a non-empty UTF-16 name was given. The host
// behaves like an NT system, so the UTF-16 name wins there too.
int NtMajorVersion();
// True when the wide form of a system call is to be used for this name.
inline bool UseWide(const wchar16* wide) { return wide != nullptr && wide[0] != 0 && NtMajorVersion() != 0; }

// Double-byte aware stepping: position + 2 after a lead byte (never past the terminator).
const char* NextChar(const char* p);
inline char* NextChar(char* p) { return const_cast<char*>(NextChar(static_cast<const char*>(p))); }
// First / last position of a single-byte character; trail bytes are never compared.
const char* FindCharDbcs(const char* s, int c);
const char* FindLastCharDbcs(const char* s, int c);
inline char* FindCharDbcs(char* s, int c) { return const_cast<char*>(FindCharDbcs(static_cast<const char*>(s), c)); }
inline char* FindLastCharDbcs(char* s, int c) { return const_cast<char*>(FindLastCharDbcs(static_cast<const char*>(s), c)); }

// OEM <-> ANSI. Source and destination may be the same buffer. The destination holds
// `size` bytes (the usual kMaxPath name buffer by default); the result is always
// terminated and cut to fit (a host UTF-8 form can be longer than its OEM source).
void OemToAnsi(const char* src, char* dst, size_t size = kMaxPath);
void AnsiToOem(const char* src, char* dst, size_t size = kMaxPath);
// The ANSI form of an OEM name in a process-wide buffer, valid until the next call.
const char* OemToAnsiShown(const char* oem);
// One OEM byte upper-cased as an OEM character.
unsigned char OemUpper(unsigned char c);

// ANSI <-> UTF-16 with the capacity (terminator included) of the destination. False when
// the text does not fit or cannot be converted; the destination is then an empty string.
// Callers that know the destination is large enough pass kUnboundedCapacity.
constexpr size_t kUnboundedCapacity = 0x10000000;
bool AnsiToWide(const char* src, wchar16* dst, size_t capacity);
bool WideToAnsi(const wchar16* src, char* dst, size_t capacity);
// WideToAnsi that never fails for want of room: a text that does not fit is cut at a
// character boundary.
void WideToAnsiCut(const wchar16* src, char* dst, size_t capacity);

// UTF-16 <-> little-endian byte pairs, terminator included, at most maxUnits units.
uint8_t* WideToBytes(const wchar16* src, uint8_t* dst, size_t maxUnits);
wchar16* BytesToWide(const uint8_t* src, wchar16* dst, size_t maxUnits);

// UTF-16 string routines on zero-terminated text.
size_t WideLength(const wchar16* s);
wchar16* WideCopy(wchar16* dst, const wchar16* src);
// At most n units; no terminator is added when n units were copied without meeting one.
wchar16* WideCopyN(wchar16* dst, const wchar16* src, size_t n);
wchar16* WideAppend(wchar16* dst, const wchar16* src);
const wchar16* WideFindChar(const wchar16* s, wchar16 c);
const wchar16* WideFindLastChar(const wchar16* s, wchar16 c);
const wchar16* WideFindAny(const wchar16* s, const wchar16* set);
inline wchar16* WideFindChar(wchar16* s, wchar16 c) { return const_cast<wchar16*>(WideFindChar(static_cast<const wchar16*>(s), c)); }
inline wchar16* WideFindLastChar(wchar16* s, wchar16 c) { return const_cast<wchar16*>(WideFindLastChar(static_cast<const wchar16*>(s), c)); }
inline wchar16* WideFindAny(wchar16* s, const wchar16* set) { return const_cast<wchar16*>(WideFindAny(static_cast<const wchar16*>(s), set)); }
// Value of the leading run of '0'..'9' (no sign; none gives 0).
uint32_t WideToNumber(const wchar16* s);
// Lexicographic comparison of units (0: equal).
int WideCompare(const wchar16* a, const wchar16* b);
