// NSPasteboard: the general pasteboard with text and URL items and the file-URLs-only reading option,
// and NSPasteboardItem, whose items may hold data of further types beside a URL or a text. Like the
// rest of AppKit it is for the main thread only; a call from another thread aborts.

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/base64.h"

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "foundation/scenario.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Keeps one board of items with a change counter for the whole process and answers the pasteboard
// messages from it. Writers turn the given objects into Items before they take the board's mutex;
// readers copy what they need under it and build the returned objects after letting it go.
// Scenario actions replace the whole content, as a copy in another program would, or make the
// program's writes fail. Reads, writes and clears are traced after the lock is released.
constexpr const char* kPlainTextType = "public.utf8-plain-text";
constexpr const char* kFileURLsOnlyKey = "NSPasteboardURLReadingFileURLsOnlyKey";
constexpr const char* kFileURLType = "public.file-url";

// Holds at most one URL or text, in value, beside data entries of other types. When hasValue is
// false, isURL and value carry no meaning.
struct Item {
  bool isURL = false;
  std::string value;
  bool hasValue = true;  // false for an item of data only
  std::map<std::string, std::string> data;  // by type
};

Item valueItem(bool isURL, std::string value) {
  Item item;
  item.isURL = isURL;
  item.value = std::move(value);
  return item;
}
// hasValue is true by default, so an item of data only has to switch it off.
Item dataItem() {
  Item item;
  item.hasValue = false;
  return item;
}

// A new NSPasteboardItem starts with neither value nor data, and writeObjects: refuses it until
// one of them is set.
struct ItemPayload : Payload {
  Item item = dataItem();
};

// mu guards all the other fields. It is not recursive, so nothing that locks it may be called
// while it is held.
struct Board {
  std::mutex mu;
  bool refuseWrites = false;
  NSInteger changeCount = 0;
  std::vector<Item> items;
};
Board& board() {
  static Board* b = new Board;
  return *b;
}

id general = nullptr;
std::once_flag generalOnce;

// The caller must hold the board's mutex. Data is written as Base64 because its bytes need not be
// valid text.
std::string itemsJsonLocked(const Board& b) {
  JsonArray items;
  for (const Item& item : b.items) {
    JsonObject json;
    if (item.hasValue) json.String(item.isURL ? "url" : "text", item.value);
    if (!item.data.empty()) {
      JsonObject data;
      for (const auto& [type, bytes] : item.data) data.String(type, tv::base64::Encode(bytes));
      json.Raw("data", data.str());
    }
    items.Raw(json.str());
  }
  return items.str();
}

// The lock lasts as long as the caller's variable; the readers keep it in an inner block so that
// tracing and object creation happen outside it.
std::unique_lock<std::mutex> lockForReading() { return std::unique_lock(board().mu); }

id generalPasteboard(id self, SEL) {
  RequireMainThread("+[NSPasteboard generalPasteboard]");
  std::call_once(generalOnce, [self] { general = Alloc(reinterpret_cast<Class>(self)); });
  return general;
}

// Only the plain text type is looked up, and only among text values: the first text item wins and
// URL items are passed over. Strings stored under another type are reached through dataForType:.
id stringForType(id self, SEL, id type) {
  RequireMainThread("-[NSPasteboard stringForType:]");
  std::string wanted = TextOf(type);
  std::string text;
  bool found = false;
  {
    auto lock = lockForReading();
    if (wanted == kPlainTextType) {
      for (const Item& item : board().items) {
        if (item.hasValue && !item.isURL) {
          text = item.value;
          found = true;
          break;
        }
      }
    }
  }
  Trace("pasteboard.stringForType",
        JsonObject().String("type", wanted).String("result", found ? text.c_str() : nullptr).str());
  // found, not the length, decides: an empty text on the board gives an empty string, not nil.
  return found ? NewString(text) : nullptr;
}

id readObjectsForClasses(id self, SEL, id classes, id options) {
  RequireMainThread("-[NSPasteboard readObjectsForClasses:options:]");
  bool wantsURLs = false;
  JsonArray classNames;
  for (id cls : ArrayItems(classes)) {
    classNames.String(ClassName(cls));
    // Only NSURL itself counts. Other classes are recorded in the trace but bring no objects into
    // the result.
    if (IsClass(cls) && reinterpret_cast<Class>(cls) == objc_getClass("NSURL")) wantsURLs = true;
  }
  const bool fileURLsOnly = BoolValue(DictionaryValue(options, kFileURLsOnlyKey));
  std::vector<std::string> urls;
  {
    auto lock = lockForReading();
    if (wantsURLs) {
      for (const Item& item : board().items) {
        // With the option set, a web URL is left out while a file URL next to it stays. The result
        // keeps the board's order.
        if (item.hasValue && item.isURL && (!fileURLsOnly || IsFileURL(item.value))) urls.push_back(item.value);
      }
    }
  }
  Trace("pasteboard.readObjects", JsonObject()
                                      .Raw("classes", classNames.str())
                                      .Bool("fileURLsOnly", fileURLsOnly)
                                      .Raw("result", JsonStrings(urls))
                                      .str());
  std::vector<id> objects;
  for (const auto& url : urls) objects.push_back(NewURL(url));
  return NewArray(objects);
}

// Searches only the typed data, so a text or URL held as an item's value is not found, even under
// its own type name. The first item with the type wins.
id dataForType(id self, SEL, id type) {
  RequireMainThread("-[NSPasteboard dataForType:]");
  std::string wanted = TextOf(type);
  std::string bytes;
  bool found = false;
  {
    auto lock = lockForReading();
    for (const Item& item : board().items) {
      if (auto it = item.data.find(wanted); it != item.data.end()) {
        bytes = it->second;
        found = true;
        break;
      }
    }
  }
  Trace("pasteboard.dataForType",
        JsonObject().String("type", wanted).Int("result", found ? static_cast<int64_t>(bytes.size()) : -1).str());
  return found ? NewData(bytes) : nullptr;
}

BOOL itemSetString(id self, SEL, id string, id type) {
  RequireMainThread("-[NSPasteboardItem setString:forType:]");
  if (string == nullptr || type == nullptr) return NO;
  Item& item = As<ItemPayload>(self)->item;
  const std::string name = TextOf(type);
  // These two types share the single value, so the later call wins: setting a text and then a file
  // URL leaves only the URL. Other types are kept side by side in data.
  if (name == kFileURLType || name == kPlainTextType) {
    item.hasValue = true;
    item.isURL = name == kFileURLType;
    item.value = TextOf(string);
  } else {
    item.data[name] = TextOf(string);
  }
  return YES;
}

BOOL itemSetData(id self, SEL, id data, id type) {
  RequireMainThread("-[NSPasteboardItem setData:forType:]");
  const std::string* bytes = DataBytes(data);
  if (bytes == nullptr || type == nullptr) return NO;
  // Goes into data for any type, even plain text, where stringForType: does not look. The bytes
  // are copied, and a second call for the same type replaces the first.
  As<ItemPayload>(self)->item.data[TextOf(type)] = *bytes;
  return YES;
}

NSInteger clearContents(id self, SEL) {
  RequireMainThread("-[NSPasteboard clearContents]");
  Board& b = board();
  NSInteger count;
  {
    std::lock_guard lock(b.mu);
    b.items.clear();
    // Clearing counts as a change even when the board was empty already; the new count is the
    // return value.
    count = ++b.changeCount;
  }
  Trace("pasteboard.clearContents", JsonObject().Int("changeCount", count).str());
  return count;
}

// All or nothing: one object that cannot be written makes the whole call fail and leaves the board
// and its counter as they were.
BOOL writeObjects(id self, SEL, id objects) {
  RequireMainThread("-[NSPasteboard writeObjects:]");
  std::vector<Item> written;
  bool writable = objects != nullptr;
  for (id obj : ArrayItems(objects)) {
    if (As<URLPayload>(obj) != nullptr) {
      written.push_back(valueItem(true, URLText(obj)));
    } else if (As<StringPayload>(obj) != nullptr) {
      written.push_back(valueItem(false, TextOf(obj)));
    } else if (auto* item = As<ItemPayload>(obj);
               item != nullptr && (item->item.hasValue || !item->item.data.empty())) {
      written.push_back(item->item);
    } else {
      writable = false;  // not an object the pasteboard can write
    }
  }
  Board& b = board();
  std::string items;
  bool result;
  {
    std::lock_guard lock(b.mu);
    result = writable && !b.refuseWrites;
    if (result) {
      // Appends to what is there; a program that wants to replace the content calls clearContents
      // first. However many items are written, the counter goes up by one.
      for (auto& item : written) b.items.push_back(item);
      ++b.changeCount;
    }
    // Taken after a refusal too, so the trace then shows the unchanged content.
    items = itemsJsonLocked(b);
  }
  Trace("pasteboard.write", JsonObject().Bool("result", result).Raw("items", items).str());
  return result ? YES : NO;
}

// Replaces everything and counts as one change. It ignores refuseWrites, which is meant for the
// program's own writes.
void setItems(std::vector<Item> items) {
  Board& b = board();
  std::string json;
  {
    std::lock_guard lock(b.mu);
    b.items = std::move(items);
    ++b.changeCount;
    json = itemsJsonLocked(b);
  }
  Trace("pasteboard.set", JsonObject().Raw("items", json).str());
}

std::vector<std::string> words(std::string_view arguments) {
  std::vector<std::string> out;
  for (std::string word = TakeWord(arguments); !word.empty(); word = TakeWord(arguments)) out.push_back(word);
  return out;
}

void setFilesAction(std::string_view arguments) {
  std::vector<Item> items;
  // Paths pass through a file URL object, so the board holds its URL text and not the bare path.
  for (const auto& path : words(arguments)) items.push_back(valueItem(true, URLText(NewFileURL(path))));
  setItems(std::move(items));
}

void setURLsAction(std::string_view arguments) {
  std::vector<Item> items;
  for (const auto& url : words(arguments)) items.push_back(valueItem(true, url));
  setItems(std::move(items));
}

// The arguments are kept whole, inner spaces included, and not split into words.
void setTextAction(std::string_view arguments) { setItems({valueItem(false, std::string(arguments))}); }

// One item of data only: the type, then the file whose bytes it holds.
void setDataAction(std::string_view arguments) {
  std::string type = TakeWord(arguments);
  std::string path = TakeWord(arguments);
  std::ifstream in(path, std::ios::binary);
  if (!in) Crash("pasteboard-set-data: cannot read " + path);
  Item item = dataItem();
  // Stream buffer iterators do not skip white space, so the bytes arrive exactly as they are in
  // the file.
  item.data[type] = std::string(std::istreambuf_iterator<char>(in), {});
  setItems({std::move(item)});
}

void clearAction(std::string_view) { setItems({}); }

void refuseWritesAction(std::string_view arguments) {
  std::string mode = TakeWord(arguments);
  std::lock_guard lock(board().mu);
  // Only the word off allows writes again; anything else, even no word, makes them fail.
  board().refuseWrites = mode != "off";
}

}  // namespace

// Takes the mutex itself, so it must not be called while that is held.
std::string PasteboardItemsJson() {
  std::lock_guard lock(board().mu);
  return JsonObject().Raw("items", itemsJsonLocked(board())).str();
}

void DefinePasteboard() {
  // Has no payload, because the content lives in board() and not in the object.
  Class pasteboard = DefineClass("NSPasteboard", "NSObject");
  ClassMethod(pasteboard, "generalPasteboard", generalPasteboard, "@#:");
  InstanceMethod(pasteboard, "stringForType:", stringForType, "@@:@");
  InstanceMethod(pasteboard, "readObjectsForClasses:options:", readObjectsForClasses, "@@:@@");
  InstanceMethod(pasteboard, "clearContents", clearContents, "q@:");
  InstanceMethod(pasteboard, "writeObjects:", writeObjects, "B@:@");
  InstanceMethod(pasteboard, "dataForType:", dataForType, "@@:@");

  Class item = DefineClass("NSPasteboardItem", "NSObject", MakePayload<ItemPayload>);
  InstanceMethod(item, "setString:forType:", itemSetString, "B@:@@");
  InstanceMethod(item, "setData:forType:", itemSetData, "B@:@@");

  RegisterScenarioAction("pasteboard-set-files", setFilesAction);
  RegisterScenarioAction("pasteboard-set-urls", setURLsAction);
  RegisterScenarioAction("pasteboard-set-text", setTextAction);
  RegisterScenarioAction("pasteboard-set-data", setDataAction);
  RegisterScenarioAction("pasteboard-clear", clearAction);
  RegisterScenarioAction("pasteboard-refuse-writes", refuseWritesAction);
}

}  // namespace simmac
