// Identifiers in the locale's form.  Messages themselves are never translated,
// and the locale is never taken to be UTF-8, so any non-ASCII identifier is
// spelled with escapes that every terminal can show.
#include <cstdio>

#include "diagnostics/pretty-print.h"

// Returns the number of bytes the character at P takes, or 0 with *VALUE set to ~0u when the bytes
// are malformed or LEN cuts them off.
std::size_t decode_utf8_char(const unsigned char* p, std::size_t len, unsigned* value) {
  vorn_assert(len > 0);
  unsigned lead = p[0];
  if ((lead & 0x80) == 0) {
    *value = lead;
    return 1;
  }
  std::size_t n = 0;
  // The leading one bits give the length: 0xC3 gives 2. A stray continuation byte such as 0x80
  // gives 1, which the next check rejects.
  for (unsigned t = lead; t & 0x80; t <<= 1) ++n;
  if (n < 2 || n > 6 || n > len) {
    *value = ~0u;
    return 0;
  }
  // For 0xC3 0xA9 the mask 0x1F keeps 3, and (3 << 6) | 0x29 is 0xE9.
  unsigned ch = lead & ((1u << (7 - n)) - 1);
  for (std::size_t i = 1; i < n; ++i) {
    unsigned u = p[i];
    if ((u & 0xC0) != 0x80) {
      *value = ~0u;
      return 0;
    }
    ch = (ch << 6) | (u & 0x3F);
  }
  // The shortest form only, and no surrogate halves.
  static constexpr unsigned longest_shorter_form[7] = {0, 0, 0x7F, 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF};
  if (ch <= longest_shorter_form[n] || (ch >= 0xD800 && ch <= 0xDFFF)) {
    *value = ~0u;
    return 0;
  }
  *value = ch;
  return n;
}

// The result is IDENT itself or a view of STORAGE. IDENT must not point into STORAGE, which is
// cleared before IDENT is read again.
std::string_view identifier_to_locale(std::string_view ident, std::string& storage) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(ident.data());
  const std::size_t len = ident.size();

  bool printable_utf8 = true;
  bool all_ascii = true;
  for (std::size_t i = 0; i < len;) {
    unsigned c = 0;
    std::size_t n = decode_utf8_char(bytes + i, len - i, &c);
    if (n == 0 || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      printable_utf8 = false;
      break;
    }
    if (n > 1) all_ascii = false;
    i += n;
  }

  if (printable_utf8 && all_ascii) return ident;

  storage.clear();
  char escape[16];
  // One malformed byte or control character puts the whole identifier in octal, even its
  // well-formed characters: byte 0xC3 becomes \303.
  if (!printable_utf8) {
    storage.reserve(4 * len);
    for (std::size_t i = 0; i < len; ++i) {
      unsigned b = bytes[i];
      if (b > 0x1F && b < 0x7F) {
        storage.push_back(static_cast<char>(b));
      } else {
        std::snprintf(escape, sizeof escape, "\\%03o", b);
        storage.append(escape);
      }
    }
    return storage;
  }

  // A non-ASCII character becomes ten characters: 0xE9 is spelled \U000000e9.
  storage.reserve(10 * len);
  for (std::size_t i = 0; i < len;) {
    unsigned c = 0;
    std::size_t n = decode_utf8_char(bytes + i, len - i, &c);
    if (n == 1) {
      storage.push_back(ident[i]);
    } else {
      std::snprintf(escape, sizeof escape, "\\U%08x", c);
      storage.append(escape);
    }
    i += n;
  }
  return storage;
}
