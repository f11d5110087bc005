#pragma once
// Limits of the host, shared with the tests.

#include <cstddef>
#include <cstdint>

namespace tv::connector {

inline constexpr int64_t kMaxHeldBytes = int64_t{1} << 31;       // budget of transfers and held files
inline constexpr size_t kMaxHeldFiles = 64;                       // transfers in progress plus held files
inline constexpr int64_t kMaxOfferSize = int64_t{1} << 31;       // one offered local file
inline constexpr size_t kMaxClipboardFiles = 32;                  // "clipboard-read", and ids of a selection
inline constexpr size_t kMaxClipboardText = 512 * 1024;           // bytes of UTF-8
inline constexpr size_t kMaxClipboardImage = size_t{64} << 20;    // bytes of the PNG of a clipboard image
// Pixels of a received picture that is also put on the clipboard as a picture: an 8K screenshot
// (33 megapixels) fits, and its decoded form stays within a few hundred MiB.
inline constexpr uint64_t kMaxClipboardPicturePixels = uint64_t{64} << 20;
inline constexpr int64_t kMaxBlock = 65536;                       // decoded bytes of one block or read
inline constexpr size_t kMaxEncodedBlock = 87384;                 // base64 characters of kMaxBlock
inline constexpr size_t kMaxOpenRecordings = 4;
inline constexpr int kRecordingNameAttempts = 100;
inline constexpr int64_t kMaxRecordingSize = int64_t{1} << 33;   // 8 GiB per recording file

}  // namespace tv::connector
