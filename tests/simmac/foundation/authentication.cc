// Foundation's data object and the objects of a URL authentication challenge, as WebKit hands
// them to a navigation delegate.

#include "foundation/foundation.h"

namespace simmac {

namespace {

// Copies the bytes by length, so zero bytes inside are kept and the caller's buffer may go
// afterwards. Allocating from cls lets a subclass create its own kind.
id dataWithBytes(id cls, SEL, const char* bytes, NSUInteger length) {
  id data = Alloc(reinterpret_cast<Class>(cls));
  As<DataPayload>(data)->bytes.assign(bytes, length);
  return Autorelease(data);
}
NSUInteger dataLength(id self, SEL) { return As<DataPayload>(self)->bytes.size(); }
// Points into the object's own storage, so it is usable only while the data object lives.
const void* dataBytes(id self, SEL) { return As<DataPayload>(self)->bytes.data(); }

id challengeProtectionSpace(id self, SEL) { return As<AuthenticationChallengePayload>(self)->protectionSpace.get(); }

id spaceAuthenticationMethod(id self, SEL) { return NewString(As<ProtectionSpacePayload>(self)->authenticationMethod); }
id spaceHost(id self, SEL) { return NewString(As<ProtectionSpacePayload>(self)->host); }
// Hands out the trust held by the space without a new reference; a caller that outlives the space
// must retain it.
id spaceServerTrust(id self, SEL) { return As<ProtectionSpacePayload>(self)->serverTrust.get(); }

id credentialForTrust(id cls, SEL, id trust) {
  // A nil trust ends the run here, at the faulty call, instead of producing a credential without a
  // trust.
  if (trust == nullptr) Crash("*** +[NSURLCredential credentialForTrust:]: nil trust");
  id credential = Alloc(reinterpret_cast<Class>(cls));
  As<CredentialPayload>(credential)->trust = Strong(trust);
  return Autorelease(credential);
}

// Runs when the program is loaded, so the classes exist before main. Each type string gives the
// result, then self (# for class methods, @ for instances), the selector and the arguments. The
// trust is encoded as a pointer to a struct because it is a Security reference, not declared as an
// object.
__attribute__((constructor)) void defineAuthentication() {
  Class data = DefineClass("NSData", "NSObject", MakePayload<DataPayload>);
  ClassMethod(data, "dataWithBytes:length:", dataWithBytes, "@#:r^vQ");
  InstanceMethod(data, "length", dataLength, "Q@:");
  InstanceMethod(data, "bytes", dataBytes, "r^v@:");

  Class challenge =
      DefineClass("NSURLAuthenticationChallenge", "NSObject", MakePayload<AuthenticationChallengePayload>);
  InstanceMethod(challenge, "protectionSpace", challengeProtectionSpace, "@@:");

  Class space = DefineClass("NSURLProtectionSpace", "NSObject", MakePayload<ProtectionSpacePayload>);
  InstanceMethod(space, "authenticationMethod", spaceAuthenticationMethod, "@@:");
  InstanceMethod(space, "host", spaceHost, "@@:");
  InstanceMethod(space, "serverTrust", spaceServerTrust, "^{__SecTrust=}@:");

  Class credential = DefineClass("NSURLCredential", "NSObject", MakePayload<CredentialPayload>);
  ClassMethod(credential, "credentialForTrust:", credentialForTrust, "@#:^{__SecTrust=}");
}

}  // namespace

}  // namespace simmac
