#include "platform/mac/pasteboard.h"

#include "connector/limits.h"
#include "platform/mac/appkit.h"
#include "platform/mac/objc.h"

namespace tv::platform::mac {

namespace {

// The data's bytes, or a failure when they are more than the connector takes of an image.
Result<std::optional<std::string>> imageBytes(id data) {
  const NSUInteger length = NSData::length(data);
  if (length > connector::kMaxClipboardImage) return Fail(connector::kImageTooLargeText);
  const char* bytes = length > 0 ? NSData::bytes(data) : nullptr;
  if (bytes == nullptr) return Fail(connector::kImageUnreadableText);
  return std::string(bytes, length);
}

}  // namespace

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

Result<std::optional<std::string>> pasteboardImage() {
  return withAutoreleasePool([]() -> Result<std::optional<std::string>> {
    id pasteboard = NSPasteboard::generalPasteboard();
    if (id png = NSPasteboard::dataForType(pasteboard, nsString("public.png")); png != nil) return imageBytes(png);
    id tiff = NSPasteboard::dataForType(pasteboard, nsString("public.tiff"));
    if (tiff == nil) return std::nullopt;
    id rep = NSBitmapImageRep::imageRepWithData(tiff);
    id png = rep == nil ? nil
                        : NSBitmapImageRep::representationUsingType(rep, NSBitmapImageFileType::PNG,
                                                                    NSDictionary::dictionary());
    if (png == nil) return Fail(connector::kImageUnreadableText);
    return imageBytes(png);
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

Status setPasteboardFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture) {
  const bool written = withAutoreleasePool([&] {
    id string = nsString(path);
    if (string == nil) return false;
    Owned item = Owned::adopt(NSObject::init(NSPasteboardItem::alloc()));
    // One item, two representations: a file manager takes the file, an image program the picture.
    id url = NSURL::absoluteString(NSURL::fileURLWithPath(string));
    const char* type = picture.mimeType == "image/png" ? "public.png" : "public.jpeg";
    id data = NSData::dataWithBytes(picture.bytes.data(), picture.bytes.size());
    if (NSPasteboardItem::setString(item.get(), url, nsString("public.file-url")) == NO ||
        NSPasteboardItem::setData(item.get(), data, nsString(type)) == NO) {
      return false;
    }
    id pasteboard = NSPasteboard::generalPasteboard();
    NSPasteboard::clearContents(pasteboard);
    return NSPasteboard::writeObjects(pasteboard, NSArray::arrayWithObject(item.get())) != NO;
  });
  if (!written) return Fail(kPasteboardRefusedText);
  return Ok();
}

}  // namespace tv::platform::mac
