#pragma once
// Typed messages of the Foundation classes this program uses: one function per selector, named after
// the selector's first part, with its selector registered once. Class messages take no receiver.

#include "platform/mac/objc.h"

namespace tv::platform::mac {

namespace NSObject {
inline id alloc(Class cls) { return send<id>(cls, coreSelectors().alloc); }
inline id init(id object) { return send<id>(object, coreSelectors().init); }
inline BOOL isKindOfClass(id object, Class cls) { return send<BOOL>(object, selector<"isKindOfClass:">(), cls); }
inline BOOL respondsToSelector(id object, SEL question) {
  return send<BOOL>(object, selector<"respondsToSelector:">(), question);
}
inline void performSelectorOnMainThread(id object, SEL action, id argument, BOOL waitUntilDone) {
  send<void>(object, selector<"performSelectorOnMainThread:withObject:waitUntilDone:">(), action, argument,
             waitUntilDone);
}
// performSelector:withObject:afterDelay:
inline void performSelectorAfterDelay(id object, SEL action, id argument, double seconds) {
  send<void>(object, selector<"performSelector:withObject:afterDelay:">(), action, argument, seconds);
}
}  // namespace NSObject

namespace NSAutoreleasePool {
inline id alloc() { return NSObject::alloc(classNamed("NSAutoreleasePool")); }
}  // namespace NSAutoreleasePool

namespace NSString {
inline Class cls() { return classNamed("NSString"); }
// Gives nil for bytes that are not valid UTF-8, which setPasteboardFiles relies on to reject a
// path.
inline id stringWithUTF8String(const char* text) { return send<id>(cls(), coreSelectors().stringWithUTF8String, text); }
// The bytes are borrowed and do not outlive the string or the current pool; utf8Text copies them
// at once.
inline const char* UTF8String(id string) { return send<const char*>(string, selector<"UTF8String">()); }
}  // namespace NSString

namespace NSArray {
inline id arrayWithObject(id object) { return send<id>(classNamed("NSArray"), selector<"arrayWithObject:">(), object); }
inline NSUInteger count(id array) { return send<NSUInteger>(array, selector<"count">()); }
// An index at or beyond count raises an Objective-C exception.
inline id objectAtIndex(id array, NSUInteger index) { return send<id>(array, selector<"objectAtIndex:">(), index); }
}  // namespace NSArray

namespace NSMutableArray {
inline id array() { return send<id>(classNamed("NSMutableArray"), selector<"array">()); }
inline void addObject(id array, id object) { send<void>(array, selector<"addObject:">(), object); }
}  // namespace NSMutableArray

namespace NSDictionary {
// dictionaryWithObject:forKey:
inline id dictionaryWithObject(id object, id key) {
  return send<id>(classNamed("NSDictionary"), selector<"dictionaryWithObject:forKey:">(), object, key);
}
inline id dictionary() { return send<id>(classNamed("NSDictionary"), selector<"dictionary">()); }
}  // namespace NSDictionary

namespace NSData {
// dataWithBytes:length:
inline id dataWithBytes(const char* bytes, NSUInteger length) {
  return send<id>(classNamed("NSData"), selector<"dataWithBytes:length:">(), bytes, length);
}
// The bytes, which the data object owns.
inline const char* bytes(id data) { return send<const char*>(data, selector<"bytes">()); }
inline NSUInteger length(id data) { return send<NSUInteger>(data, selector<"length">()); }
}  // namespace NSData

namespace NSURLAuthenticationChallenge {
inline id protectionSpace(id challenge) { return send<id>(challenge, selector<"protectionSpace">()); }
}  // namespace NSURLAuthenticationChallenge

namespace NSURLProtectionSpace {
inline id authenticationMethod(id space) { return send<id>(space, selector<"authenticationMethod">()); }
inline id host(id space) { return send<id>(space, selector<"host">()); }
// A SecTrustRef, which is passed on as an object.
inline id serverTrust(id space) { return send<id>(space, selector<"serverTrust">()); }
}  // namespace NSURLProtectionSpace

namespace NSURLCredential {
inline id credentialForTrust(id trust) {
  return send<id>(classNamed("NSURLCredential"), selector<"credentialForTrust:">(), trust);
}
}  // namespace NSURLCredential

namespace NSNumber {
inline id numberWithBool(BOOL value) { return send<id>(classNamed("NSNumber"), selector<"numberWithBool:">(), value); }
}  // namespace NSNumber

namespace NSURL {
inline Class cls() { return classNamed("NSURL"); }
// Expects a complete URL text and gives nil when it cannot be parsed; a plain path belongs in
// fileURLWithPath.
inline id URLWithString(id string) { return send<id>(cls(), selector<"URLWithString:">(), string); }
inline id fileURLWithPath(id path) { return send<id>(cls(), selector<"fileURLWithPath:">(), path); }
inline id absoluteString(id url) { return send<id>(url, selector<"absoluteString">()); }
inline id path(id url) { return send<id>(url, selector<"path">()); }
}  // namespace NSURL

namespace NSURLRequest {
inline id requestWithURL(id url) { return send<id>(classNamed("NSURLRequest"), selector<"requestWithURL:">(), url); }
inline id URL(id request) { return send<id>(request, selector<"URL">()); }
}  // namespace NSURLRequest

namespace NSError {
inline id domain(id error) { return send<id>(error, selector<"domain">()); }
inline NSInteger code(id error) { return send<NSInteger>(error, selector<"code">()); }
inline id localizedDescription(id error) { return send<id>(error, selector<"localizedDescription">()); }
}  // namespace NSError

}  // namespace tv::platform::mac
