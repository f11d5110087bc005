// NSPasteboard: the general pasteboard with text and URL items and the file-URLs-only reading option.
// Like the rest of AppKit it is for the main thread only; a call from another thread aborts.

#include <mutex>
#include <string>
#include <vector>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "foundation/scenario.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Simulates the system pasteboard as one list of text and URL items shared by the program and the
// scenario. The program reads, clears and writes through the Objective-C methods, while scenario
// actions replace the content or make writes fail. Both sides work on the same Board under its
// mutex and write to the trace after they have released it.
constexpr const char* kPlainTextType = "public.utf8-plain-text";
constexpr const char* kFileURLsOnlyKey = "NSPasteboardURLReadingFileURLsOnlyKey";

struct Item {
  bool isURL = false;
  std::string value;
};

// mu guards the other fields. changeCount only grows: by one for each clear, each successful write
// and each replacement by the scenario.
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

// The caller must hold the board's mutex. It is not recursive, so locking it here would deadlock.
std::string itemsJsonLocked(const Board& b) {
  JsonArray items;
  for (const Item& item : b.items) {
    items.Raw(JsonObject().String(item.isURL ? "url" : "text", item.value).str());
  }
  return items.str();
}

// The caller has to keep the returned lock in a variable; as a temporary it would be released at
// the end of the statement.
std::unique_lock<std::mutex> lockForReading() { return std::unique_lock(board().mu); }

id generalPasteboard(id self, SEL) {
  RequireMainThread("+[NSPasteboard generalPasteboard]");
  // self is the class here. The object carries no state of its own; the content lives in board().
  std::call_once(generalOnce, [self] { general = Alloc(reinterpret_cast<Class>(self)); });
  return general;
}

id stringForType(id self, SEL, id type) {
  RequireMainThread("-[NSPasteboard stringForType:]");
  std::string wanted = TextOf(type);
  std::string text;
  bool found = false;
  {
    auto lock = lockForReading();
    if (wanted == kPlainTextType) {
      for (const Item& item : board().items) {
        // The first text item wins and URLs are passed over: for a URL followed by "a" and "b" the
        // result is "a".
        if (!item.isURL) {
          text = item.value;
          found = true;
          break;
        }
      }
    }
  }
  Trace("pasteboard.stringForType",
        JsonObject().String("type", wanted).String("result", found ? text.c_str() : nullptr).str());
  // found is kept apart from text, so an empty text item gives an empty string and not nil.
  return found ? NewString(text) : nullptr;
}

id readObjectsForClasses(id self, SEL, id classes, id options) {
  RequireMainThread("-[NSPasteboard readObjectsForClasses:options:]");
  bool wantsURLs = false;
  JsonArray classNames;
  for (id cls : ArrayItems(classes)) {
    classNames.String(ClassName(cls));
    // Only the NSURL class itself counts. Asking for other classes alone gives an empty array, not
    // nil.
    if (IsClass(cls) && reinterpret_cast<Class>(cls) == objc_getClass("NSURL")) wantsURLs = true;
  }
  const bool fileURLsOnly = BoolValue(DictionaryValue(options, kFileURLsOnlyKey));
  std::vector<std::string> urls;
  {
    auto lock = lockForReading();
    if (wantsURLs) {
      for (const Item& item : board().items) {
        // With the files-only option, a web address is left out while a file URL stays; without it
        // both are returned.
        if (item.isURL && (!fileURLsOnly || IsFileURL(item.value))) urls.push_back(item.value);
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

NSInteger clearContents(id self, SEL) {
  RequireMainThread("-[NSPasteboard clearContents]");
  Board& b = board();
  NSInteger count;
  {
    std::lock_guard lock(b.mu);
    b.items.clear();
    // Copied under the lock, so the trace and the caller get the count that belongs to this clear.
    // Refused writes do not affect clearing.
    count = ++b.changeCount;
  }
  Trace("pasteboard.clearContents", JsonObject().Int("changeCount", count).str());
  return count;
}

BOOL writeObjects(id self, SEL, id objects) {
  RequireMainThread("-[NSPasteboard writeObjects:]");
  std::vector<Item> written;
  bool writable = objects != nullptr;
  for (id obj : ArrayItems(objects)) {
    if (As<URLPayload>(obj) != nullptr) {
      written.push_back(Item{true, URLText(obj)});
    } else if (As<StringPayload>(obj) != nullptr) {
      written.push_back(Item{false, TextOf(obj)});
    } else {
      // One unsupported object fails the whole write, and none of the others are stored.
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
      // Appends to what is there, so a program that wants to replace the content calls
      // clearContents first. On a fresh board, clearing gives count 1 and writing two objects then
      // gives 2, as one write counts once.
      for (auto& item : written) b.items.push_back(item);
      ++b.changeCount;
    }
    // Taken after a refused write as well, so the trace shows the unchanged content in that case.
    items = itemsJsonLocked(b);
  }
  Trace("pasteboard.write", JsonObject().Bool("result", result).Raw("items", items).str());
  return result ? YES : NO;
}

// Replaces the whole content in one change and ignores refuseWrites, which only concerns the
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
  // The path is turned into a file URL and back to text, so the board holds the URL form and not
  // the bare path.
  for (const auto& path : words(arguments)) items.push_back(Item{true, URLText(NewFileURL(path))});
  setItems(std::move(items));
}

void setURLsAction(std::string_view arguments) {
  std::vector<Item> items;
  for (const auto& url : words(arguments)) items.push_back(Item{true, url});
  setItems(std::move(items));
}

// Takes the arguments whole, spaces included, as a single item.
void setTextAction(std::string_view arguments) { setItems({Item{false, std::string(arguments)}}); }

void clearAction(std::string_view) { setItems({}); }

void refuseWritesAction(std::string_view arguments) {
  std::string mode = TakeWord(arguments);
  std::lock_guard lock(board().mu);
  // Any word except "off", or no word at all, turns refusal on.
  board().refuseWrites = mode != "off";
}

}  // namespace

std::string PasteboardItemsJson() {
  // Takes the lock itself, so it must not be called with the mutex held. terminate: uses it for
  // the final record.
  std::lock_guard lock(board().mu);
  return JsonObject().Raw("items", itemsJsonLocked(board())).str();
}

void DefinePasteboard() {
  Class pasteboard = DefineClass("NSPasteboard", "NSObject");
  ClassMethod(pasteboard, "generalPasteboard", generalPasteboard, "@#:");
  InstanceMethod(pasteboard, "stringForType:", stringForType, "@@:@");
  InstanceMethod(pasteboard, "readObjectsForClasses:options:", readObjectsForClasses, "@@:@@");
  InstanceMethod(pasteboard, "clearContents", clearContents, "q@:");
  InstanceMethod(pasteboard, "writeObjects:", writeObjects, "B@:@");

  RegisterScenarioAction("pasteboard-set-files", setFilesAction);
  RegisterScenarioAction("pasteboard-set-urls", setURLsAction);
  RegisterScenarioAction("pasteboard-set-text", setTextAction);
  RegisterScenarioAction("pasteboard-clear", clearAction);
  RegisterScenarioAction("pasteboard-refuse-writes", refuseWritesAction);
}

}  // namespace simmac
