// Arbitrary base64 texts and byte strings: the decoder never crashes, encoding round-trips, and
// an accepted text differs from the canonical encoding of its bytes at most in line breaks and in
// the ignored low bits of its last character. Every vector kernel the processor has gives exactly
// what the portable loops give, errors included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/base64_kernels.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string encoded = tv::base64::Encode(input);
  Check(encoded.size() == tv::base64::EncodedLength(size));
  const auto back = tv::base64::Decode(encoded);
  Check(back.has_value() && *back == input);

  const auto decoded = tv::base64::Decode(input);
  using tv::base64::kernels::Kind;
  const auto portable = tv::base64::kernels::DecodeWith(Kind::kPortable, input);
  std::string portableEncoded;
  tv::base64::kernels::EncodeToWith(Kind::kPortable, input, portableEncoded);
  for (const Kind kind : {Kind::kSsse3, Kind::kAvx2, Kind::kAvx512Vbmi}) {
    if (!tv::base64::kernels::Supported(kind)) continue;
    const auto vector = tv::base64::kernels::DecodeWith(kind, input);
    Check(vector.has_value() == portable.has_value());
    Check(vector.has_value() ? *vector == *portable : vector.error().text() == portable.error().text());
    std::string vectorEncoded;
    tv::base64::kernels::EncodeToWith(kind, input, vectorEncoded);
    Check(vectorEncoded == portableEncoded);
  }
  if (!decoded) {
    Check(decoded.error().text().starts_with("illegal base64 data at input byte "));
    return 0;
  }
  std::string stripped;
  for (const char c : input) {
    if (c != '\r' && c != '\n') stripped.push_back(c);
  }
  const std::string canonical = tv::base64::Encode(*decoded);
  Check(canonical.size() == stripped.size());
  const size_t last = stripped.find_last_not_of('=');
  for (size_t i = 0; i < stripped.size(); ++i) {
    Check(stripped[i] == canonical[i] || (i == last && stripped.size() - last > 1));
  }
  return 0;
}
