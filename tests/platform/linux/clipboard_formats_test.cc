#include "platform/linux/clipboard_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::platform::linux_desktop {
namespace {

using uris = std::vector<std::string>;

TEST(ClipboardFormats, UriListLinesWithoutCommentsOrEmptyLines) {
  struct row {
    std::string bytes;
    uris expected;
  };
  const row rows[] = {
      {"file:///a\r\nfile:///b%20c\r\n", {"file:///a", "file:///b%20c"}},
      {"file:///a\nfile:///b", {"file:///a", "file:///b"}},
      {"# from a file manager\r\nfile:///a\r\n\r\n", {"file:///a"}},
      {"file:///a\r\n", {"file:///a"}},
      {std::string("file:///a\r\n\0", 12), {"file:///a"}},
      {"", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(UrisOfUriList(r.bytes), r.expected) << r.bytes;
}

TEST(ClipboardFormats, CopiedFilesNeedCopyOrCutFirst) {
  struct row {
    std::string bytes;
    uris expected;
  };
  const row rows[] = {
      {"copy\nfile:///a\nfile:///b", {"file:///a", "file:///b"}},
      {"cut\nfile:///a\n", {"file:///a"}},
      {"copy\r\nfile:///a\r\n", {"file:///a"}},
      {std::string("copy\nfile:///a\0", 15), {"file:///a"}},
      {"copy", {}},
      // Without the verb there is no list, and the verb is no URI.
      {"file:///a\nfile:///b", {}},
      {"move\nfile:///a", {}},
      {"", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(UrisOfCopiedFiles(r.bytes), r.expected) << r.bytes;
}

TEST(ClipboardFormats, LocalPathsOfFileUrisOnly) {
  struct row {
    std::string uri, expected;
  };
  const row rows[] = {
      {"file:///home/anna/Bericht%202026.pdf", "/home/anna/Bericht 2026.pdf"},
      {"file:///home/anna/%C3%A4.txt", "/home/anna/\xC3\xA4.txt"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"https://example.invalid/x", ""},
      {"nicht eine URI", ""},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(LocalPathOfUri(r.uri), r.expected) << r.uri;
}

TEST(ClipboardFormats, InvalidBytesBecomeOneReplacementEach) {
  struct row {
    std::string bytes, expected;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const row rows[] = {
      {"a\xFF\xFE"
       "b",
       "a" + fffd + fffd + "b"},
      {"\xC3\xA4\xC3", "\xC3\xA4" + fffd},
      // A surrogate's and an overlong form's bytes are each invalid on their own.
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {"\xC0\xAF", fffd + fffd},
      {"Gr\xC3\xBC\xC3\x9F"
       "e " +
           fffd,
       "Gr\xC3\xBC\xC3\x9F"
       "e " +
           fffd},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(ValidUtf8(r.bytes), r.expected);
}

}  // namespace
}  // namespace tv::platform::linux_desktop
