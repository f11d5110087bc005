// Names chosen on the remote side never place a file anywhere but directly in its transfer folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::List;
using test::Mode;
using test::ReadFile;
using testing_support::HostTest;

// Each case sends one name through a complete transfer and checks the single file that results.
// Only the part after the last slash or backslash counts, and a name with nothing usable left
// becomes "datei".
TEST_F(HostTest, HostileNamesCommitOneSafeFileInTheTransferFolder) {
  struct Case {
    std::string name;
    std::string safe;
  };
  // 296 letters plus ".txt" make 300 bytes. The expected name has 196 + 4 = 200, so the cut
  // shortens the stem and keeps the extension.
  const std::string a300(296, 'a');
  // One underscore replaces a whole character or one invalid byte: the valid pair C2 85 gives one,
  // the invalid FF FE gives two. A name of nothing but forbidden characters becomes "datei", not a
  // row of underscores.
  const Case cases[] = {
      {"../../etc/passwd", "passwd"},
      {"../../../../../../tmp/evil", "evil"},
      {"/etc/passwd", "passwd"},
      {"..", "datei"},
      {".", "datei"},
      {"dir/", "datei"},
      {"/", "datei"},
      {"", "datei"},
      {"C:\\Windows\\System32\\cmd.exe", "cmd.exe"},
      {"..\\..\\boot.ini", "boot.ini"},
      {"C:evil.txt", "C_evil.txt"},
      {"\\\\server\\share\\x.doc", "x.doc"},
      {"CON", "_CON"},
      {"nul.txt", "_nul.txt"},
      {"com1.tar.gz", "_com1.tar.gz"},
      {"LPT9", "_LPT9"},
      {"com0", "com0"},
      {"a\tb\nc\rd", "a_b_c_d"},
      {std::string("nul\0byte", 8), "nul_byte"},
      {"\x1b[31mrot\x7f", "_[31mrot_"},
      {"x\xC2\x85y", "x_y"},
      {"bad\xFF\xFEname.txt", "bad__name.txt"},
      {"over\xC0\xAFlong", "over__long"},
      {a300 + ".txt", std::string(196, 'a') + ".txt"},
      {"...", "datei"},
      {"   ", "datei"},
      {" . . ", "datei"},
      {"report. . ", "report"},
      {"a:b|c?d*e.txt", "a_b_c_d_e.txt"},
      {"<>\"", "datei"},
      {".profile", ".profile"},
      {".tarvelinde-1.part", ".tarvelinde-1.part"},
  };
  uint32_t id = 100;
  for (const auto& c : cases) {
    // A new id for each case gives each its own folder, so List shows that file alone.
    ++id;
    ASSERT_EQ(Send(id, c.name, "inhalt"), "") << c.name;
    const std::string folder = dir + "/" + std::to_string(id);
    EXPECT_EQ(List(folder), std::vector<std::string>{c.safe}) << "name '" << c.name << "'";
    EXPECT_EQ(Mode(path::Join({folder, c.safe})), S_IFREG | 0600u) << c.name;
    EXPECT_EQ(ReadFile(path::Join({folder, c.safe})), "inhalt") << c.name;
  }
  // Nothing landed beside the transfer folders, in the cache root or in the temporary folder.
  EXPECT_EQ(List(dir).size(), std::size(cases));
  // The cache root holds just the session folder, and no recording folder exists because nothing
  // was recorded.
  EXPECT_EQ(List(tmp / "cache"), std::vector<std::string>{path::Base(dir)});
  EXPECT_EQ(List(tmp.path()), std::vector<std::string>{"cache"});
}

}  // namespace
}  // namespace tv::connector
