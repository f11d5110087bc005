// Server-trust challenges: a test build accepts the portal stand-in's server, whose certificate its
// test CA signed, with a credential for that very trust, and leaves every other challenge to
// WebKit's defaults; a product build has no say in them at all.

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

// The stand-in's test CA; the simulated Security compares its bytes with the signer a challenge names.
constexpr const char* kTestCaPem = "-----BEGIN CERTIFICATE-----\nc2ltdWxhdGVkLXRlc3QtQ0E=\n-----END CERTIFICATE-----\n";
constexpr const char* kTestCa = "simulated-test-CA";

struct Answer {
  std::string host;
  long disposition;
  bool credentialForTrust;
  bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << a.host << ": " << a.disposition << (a.credentialForTrust ? " with its credential" : "");
}

std::vector<Answer> Answers(const Trace& trace) {
  std::vector<Answer> answers;
  for (const Event* e : trace.All("auth.answer")) {
    EXPECT_EQ(e->data["call"].integer(), 1);
    answers.push_back(
        {e->data["host"].string(), e->data["disposition"].integer(), e->data["credentialForTrust"].boolean()});
  }
  return answers;
}

constexpr long kUseCredential = 0;
constexpr long kPerformDefaultHandling = 1;

TEST(Trust, ATestBuildAcceptsTheStandInsServerAndLeavesOthersToWebKit) {
  Sandbox sandbox;
  const std::string ca = sandbox.root() + "/test-ca.pem";
  WriteFile(ca, kTestCaPem);
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                               .script = std::string("at 0.3 auth-challenge 127.0.0.1 ") + kTestCa +
                                         "\nat 0.4 auth-challenge portal.example.com " + kTestCa +
                                         "\nat 0.5 auth-challenge localhost another-CA"
                                         "\nat 0.6 auth-challenge 127.0.0.1 system-root"
                                         "\nat 0.8 close-window\n",
                               .environment = {{"TV_TEST_CERTIFICATE", ca}},
                               .testBuild = true});
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(Answers(run.trace), (std::vector<Answer>{
                                    {"127.0.0.1", kUseCredential, true},
                                    // Another host: its trust is not even looked at.
                                    {"portal.example.com", kPerformDefaultHandling, false},
                                    // The stand-in's host, but a certificate the test CA did not sign.
                                    {"localhost", kPerformDefaultHandling, false},
                                    // Signed by a root the system trusts: still not what a test build
                                    // accepts for the stand-in, since the test CA is the only anchor.
                                    {"127.0.0.1", kPerformDefaultHandling, false},
                                }))
      << run.Describe();
  // Evaluated for the stand-in's hosts only, each with the test CA as the one anchor.
  auto evaluations = run.trace.All("sec.evaluate");
  ASSERT_EQ(evaluations.size(), 3u) << run.Describe();
  for (const Event* e : evaluations) {
    EXPECT_NE(e->data["host"].string(), "portal.example.com");
    EXPECT_EQ(e->data["anchors"].integer(), 1);
    EXPECT_TRUE(e->data["anchorsOnly"].boolean());
  }
}

TEST(Trust, WithoutTheCertificateATestBuildAcceptsNothing) {
  Sandbox sandbox;
  RunResult run =
      sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                   .script = std::string("at 0.3 auth-challenge 127.0.0.1 ") + kTestCa + "\nat 0.6 close-window\n",
                   .testBuild = true});
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(Answers(run.trace), (std::vector<Answer>{{"127.0.0.1", kPerformDefaultHandling, false}})) << run.Describe();
}

TEST(Trust, AProductBuildLeavesEveryChallengeToWebKit) {
  Sandbox sandbox;
  const std::string ca = sandbox.root() + "/test-ca.pem";
  WriteFile(ca, kTestCaPem);
  RunResult run =
      sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                   .script = std::string("at 0.3 auth-challenge 127.0.0.1 ") + kTestCa + "\nat 0.6 close-window\n",
                   .environment = {{"TV_TEST_CERTIFICATE", ca}}});
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(run.trace.Count("auth.answer"), 0u);
  EXPECT_EQ(run.trace.Count("auth.default"), 1u) << run.Describe();
  EXPECT_EQ(run.trace.Count("sec.call"), 0u);
}

}  // namespace
}  // namespace simmac::scenarios
