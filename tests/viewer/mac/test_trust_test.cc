// What a test build takes from the stand-in's certificate file, and for which hosts.

#include "viewer/mac/test_trust.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::viewer::mac {
namespace {

TEST(TestTrust, TheFirstCertificateOfAPemTextAsDer) {
  const std::string der("\x30\x82\x01\x0a\x00\xff", 6);  // base64 "MIIBCgD/"
  struct Case {
    const char* name;
    std::string pem;
    std::string der;
  };
  const Case cases[] = {
      {"one certificate", "-----BEGIN CERTIFICATE-----\nMIIBCgD/\n-----END CERTIFICATE-----\n", der},
      {"CR LF lines and text around it",
       "subject=CN = 127.0.0.1\r\n-----BEGIN CERTIFICATE-----\r\nMIIB\r\nCgD/\r\n-----END CERTIFICATE-----\r\n", der},
      {"the first of two",
       "-----BEGIN CERTIFICATE-----\nMIIBCgD/\n-----END CERTIFICATE-----\n"
       "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
       der},
      {"a private key only", "-----BEGIN PRIVATE KEY-----\nMIIBCgD/\n-----END PRIVATE KEY-----\n", ""},
      {"no end", "-----BEGIN CERTIFICATE-----\nMIIBCgD/\n", ""},
      {"not base64", "-----BEGIN CERTIFICATE-----\nMII*CgD/\n-----END CERTIFICATE-----\n", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CertificateDerFromPem(c.pem), c.der) << c.name;
}

TEST(TestTrust, OnlyTheStandInsHostsAreTestHosts) {
  EXPECT_TRUE(IsTestPortalHost("127.0.0.1"));
  EXPECT_TRUE(IsTestPortalHost("localhost"));
  EXPECT_TRUE(IsTestPortalHost("::1"));
  for (const char* other :
       {"portal.example.com", "127.0.0.2", "localhost.example.com", "LOCALHOST", "", "[::1]", "::2"}) {
    EXPECT_FALSE(IsTestPortalHost(other)) << other;
  }
}

}  // namespace
}  // namespace tv::viewer::mac
