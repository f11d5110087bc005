#include "platform/mac/pasteboard.h"

#include "platform/mac/appkit.h"
#include "platform/mac/objc.h"

namespace tv::platform::mac {

std::string pasteboardText() {
  return withAutoreleasePool([] {
    id text = NSPasteboard::stringForType(NSPasteboard::generalPasteboard(), nsString("public.utf8-plain-text"));
    return utf8Text(text);
  });
}

std::vector<std::string> pasteboardFiles() {
  return withAutoreleasePool([] {
    std::vector<std::string> paths;
    id yes = NSNumber::numberWithBool(YES);
    id options = NSDictionary::dictionaryWithObject(yes, nsString("NSPasteboardURLReadingFileURLsOnlyKey"));
    id classes = NSArray::arrayWithObject(reinterpret_cast<id>(NSURL::cls()));
    id urls = NSPasteboard::readObjectsForClasses(NSPasteboard::generalPasteboard(), classes, options);
    if (urls == nil) return paths;
    const NSUInteger count = NSArray::count(urls);
    for (NSUInteger index = 0; index < count; ++index) {
      std::string path = utf8Text(NSURL::path(NSArray::objectAtIndex(urls, index)));
      if (!path.empty() && path.front() == '/') paths.push_back(std::move(path));
    }
    return paths;
  });
}

Status setPasteboardFiles(const std::vector<std::string>& paths) {
  const bool written = withAutoreleasePool([&paths] {
    id urls = NSMutableArray::array();
    for (const std::string& path : paths) {
      id string = nsString(path);
      // Text that is not UTF-8 gives no string, and a file URL of no string would raise; such a
      // path cannot be put on the pasteboard, so the pasteboard is left as it is.
      if (string == nil) return false;
      NSMutableArray::addObject(urls, NSURL::fileURLWithPath(string));
    }
    id pasteboard = NSPasteboard::generalPasteboard();
    NSPasteboard::clearContents(pasteboard);
    return NSPasteboard::writeObjects(pasteboard, urls) != NO;
  });
  if (!written) return Fail(kPasteboardRefusedText);
  return Ok();
}

}  // namespace tv::platform::mac
