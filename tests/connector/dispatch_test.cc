/*
 * Checks how Handle chooses an operation from the Cmd text and what it puts in the answer.
 * Requests go through the started host of the HostTest fixture, and the tests compare the returned
 * RID and the error text. The error text serves as the mark of the operation that was reached,
 * since an otherwise empty request is turned down differently by different operations.
 */
#include <gtest/gtest.h>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using testing_support::Cmd;
using testing_support::HostTest;

TEST_F(HostTest, HelloAnswersWithTheRidAlone) {
  Request hello = Cmd("hello");
  hello.RID = 7;
  hello.ID = 3;
  hello.Data = "ignored";
  Response expected;
  expected.RID = 7;
  // Comparing the whole response shows that the ID and Data sent along do not come back.
  EXPECT_EQ(Do(hello), expected);
}

TEST_F(HostTest, UnknownNamesAreRefusedWithTheirRid) {
  // The name must match exactly, in case and length. The explicit length 6 keeps the trailing NUL;
  // without it the string would end early and be the valid "hello".
  for (const std::string& name :
       std::vector<std::string>{"", "Hello", "HELLO", "hello ", " hello", "hello\n", std::string("hello\0", 6),
                                "connect", "disconnect", "Chunk", "record_begin", "clipboard-read "}) {
    Request r = Cmd(name);
    r.RID = 0;
    Response response = Do(r);
    EXPECT_EQ(response.RID, 0u);
    EXPECT_EQ(response.Error, "Unbekannter Connector-Befehl") << "cmd '" << name << "'";
    EXPECT_TRUE(response.Files.empty() && response.Data.empty() && response.Text.empty() && !response.Remote);
  }
}

// Every name reaches its own operation: an empty request gets that operation's own answer.
TEST_F(HostTest, EveryCommandReachesItsOperation) {
  struct Case {
    const char* cmd;
    const char* error;
  };
  const Case cases[] = {
      {"hello", ""},
      {"clipboard-read", ""},
      {"read", "Ungültige lokale Dateianforderung"},
      {"clipboard-write", "Keine gültige Dateiauswahl"},
      {"drag", "Keine gültige Dateiauswahl"},
      {"begin", "Connector-Cachelimit erreicht (64 Dateien / 2 GB)"},
      {"chunk", "Ungültiger Connector-Dateiblock"},
      {"finish", "unbekannte Übertragung"},
      {"cancel", ""},
      {"record-begin", "Ungültiger Aufzeichnungsname"},
      {"record-chunk", "Ungültiger Aufzeichnungsblock"},
      {"record-end", "Unbekannte Aufzeichnung"},
  };
  for (const auto& c : cases) {
    Request r = Cmd(c.cmd);
    r.RID = 42;
    Response response = Do(r);
    EXPECT_EQ(response.RID, 42u) << c.cmd;
    EXPECT_EQ(response.Error, c.error) << c.cmd;
  }
}

}  // namespace
}  // namespace tv::connector
