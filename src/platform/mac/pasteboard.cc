#include "platform/mac/pasteboard.h"

#include "platform/mac/objc.h"

namespace tv::platform::mac {

namespace {

id generalPasteboard() { return send<id>(classNamed("NSPasteboard"), sel("generalPasteboard")); }

}  // namespace

std::string pasteboardText() {
  return withAutoreleasePool([] {
    id text = send<id>(generalPasteboard(), sel("stringForType:"), nsString("public.utf8-plain-text"));
    return utf8Text(text);
  });
}

std::vector<std::string> pasteboardFiles() {
  return withAutoreleasePool([] {
    std::vector<std::string> paths;
    id yes = send<id>(classNamed("NSNumber"), sel("numberWithBool:"), YES);
    id options = send<id>(classNamed("NSDictionary"), sel("dictionaryWithObject:forKey:"), yes,
                          nsString("NSPasteboardURLReadingFileURLsOnlyKey"));
    id classes = send<id>(classNamed("NSArray"), sel("arrayWithObject:"), reinterpret_cast<id>(classNamed("NSURL")));
    id urls = send<id>(generalPasteboard(), sel("readObjectsForClasses:options:"), classes, options);
    if (urls == nil) return paths;
    const NSUInteger count = send<NSUInteger>(urls, sel("count"));
    for (NSUInteger index = 0; index < count; ++index) {
      id url = send<id>(urls, sel("objectAtIndex:"), index);
      std::string path = utf8Text(send<id>(url, sel("path")));
      if (!path.empty() && path.front() == '/') paths.push_back(std::move(path));
    }
    return paths;
  });
}

Status setPasteboardFiles(const std::vector<std::string>& paths) {
  const bool written = withAutoreleasePool([&paths] {
    id urls = send<id>(classNamed("NSMutableArray"), sel("array"));
    for (const std::string& path : paths) {
      id string = nsString(path);
      // Text that is not UTF-8 gives no string, and a file URL of no string would raise; such a
      // path cannot be put on the pasteboard, so the pasteboard is left as it is.
      if (string == nil) return false;
      send<void>(urls, sel("addObject:"), send<id>(classNamed("NSURL"), sel("fileURLWithPath:"), string));
    }
    id pasteboard = generalPasteboard();
    send<NSInteger>(pasteboard, sel("clearContents"));
    return send<BOOL>(pasteboard, sel("writeObjects:"), urls) != NO;
  });
  if (!written) return Fail(kPasteboardRefusedText);
  return Ok();
}

}  // namespace tv::platform::mac
