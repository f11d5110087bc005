#pragma once
// The data of the block commands ("chunk", "record-chunk"), in whichever form the request holds it.

#include <string>
#include <string_view>

#include "base/error.h"
#include "connector/records.h"

namespace tv::connector {

// Whether data is longer than the encoding of the largest block; then it is never decoded.
bool DataTooLong(const Request& request);

// The block's bytes: those the reader decoded already, or else data decoded into buffer, which is
// kept from block to block. Fails with the decoder's error.
[[nodiscard]] Result<std::string_view> BlockBytes(const Request& request, BlockBuffer& buffer);

}  // namespace tv::connector
