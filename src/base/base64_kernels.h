#pragma once
// The vector kernels behind the base64 codec. A kernel only takes the long run at the front that
// is plain alphabet text (decoding) or whole groups of bytes (encoding); the portable loops in
// base64.cc finish the rest, so line breaks, padding and every error position are decided in one
// place whichever kernel ran. Tests reach each kernel through DecodeWith and EncodeToWith.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::base64::kernels {

enum class Kind { kPortable, kSsse3, kAvx2, kAvx512Vbmi };

#if defined(__x86_64__)
// Whether this processor (and system) can run the kernel.
bool Supported(Kind kind);
// The fastest supported kernel.
Kind Best();

// Decodes the front of src in groups of the kernel's width, up to the first group that holds
// anything but alphabet characters or the end's last incomplete group. Returns how many characters
// it took (a multiple of 4) after writing three bytes for each four of them to dst, which must
// have room for len / 4 * 3 + 8 bytes.
size_t DecodePrefix(Kind kind, const unsigned char* src, size_t len, char* dst);
// Encodes the front of src in whole groups of the kernel's width. Returns how many bytes it took
// (a multiple of 3) after writing four characters for each three of them to dst.
size_t EncodePrefix(Kind kind, const unsigned char* src, size_t n, char* dst);
#else
// Other processors run the portable loops alone.
inline bool Supported(Kind kind) { return kind == Kind::kPortable; }
inline Kind Best() { return Kind::kPortable; }
inline size_t DecodePrefix(Kind, const unsigned char*, size_t, char*) { return 0; }
inline size_t EncodePrefix(Kind, const unsigned char*, size_t, char*) { return 0; }
#endif

// The codec with the given kernel in front of the portable loops; Kind::kPortable runs them alone.
[[nodiscard]] Result<std::string> DecodeWith(Kind kind, std::string_view text);
[[nodiscard]] Status DecodeToWith(Kind kind, std::string_view text, std::string& out);
void EncodeToWith(Kind kind, std::string_view bytes, std::string& out);

}  // namespace tv::base64::kernels
