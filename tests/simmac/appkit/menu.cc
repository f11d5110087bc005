// NSMenu and NSMenuItem, with the menu tree as JSON for the trace.

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Builds a menu tree that the rest of AppKit's simulation can search and print. A menu owns items,
// an item may own a submenu, and two flags, inMenu and isSubmenu, keep each node under one parent.
// That makes the recursion in MenuJson and FindKeyEquivalent follow a tree. Misuse, such as a nil
// title or a second parent, ends in Crash.
id menuInit(id self, SEL) {
  RequireMainThread("-[NSMenu init]");
  return self;
}

id menuInitWithTitle(id self, SEL, id title) {
  RequireMainThread("-[NSMenu initWithTitle:]");
  if (title == nullptr) Crash("*** -[NSMenu initWithTitle:]: nil title");
  As<MenuPayload>(self)->title = TextOf(title);
  return self;
}

void menuAddItem(id self, SEL, id item) {
  RequireMainThread("-[NSMenu addItem:]");
  auto* payload = As<MenuItemPayload>(item);
  // The type check here is what lets MenuJson and FindKeyEquivalent use each entry's payload
  // without testing it.
  if (payload == nullptr) Crash("*** -[NSMenu addItem:]: the item is not an NSMenuItem");
  if (payload->inMenu) {
    Crash("*** -[NSMenu addItem:]: Item to be inserted into menu already is in another menu");
  }
  // Nothing here clears the flag again, so an item belongs to the first menu it was added to, and
  // adding it twice to the same menu crashes too.
  payload->inMenu = true;
  As<MenuPayload>(self)->items.emplace_back(item);
}

NSInteger menuNumberOfItems(id self, SEL) { return static_cast<NSInteger>(As<MenuPayload>(self)->items.size()); }

id menuItemAtIndex(id self, SEL, NSInteger index) {
  auto& items = As<MenuPayload>(self)->items;
  // Valid indexes run from 0 to size - 1: with three items, 3 crashes, and an empty menu has no
  // valid index.
  if (index < 0 || static_cast<size_t>(index) >= items.size()) Crash("*** -[NSMenu itemAtIndex:]: index out of bounds");
  return items[static_cast<size_t>(index)].get();
}

id menuTitle(id self, SEL) { return NewString(As<MenuPayload>(self)->title); }

id itemInit(id self, SEL, id title, SEL action, id keyEquivalent) {
  RequireMainThread("-[NSMenuItem initWithTitle:action:keyEquivalent:]");
  if (title == nullptr) Crash("*** -[NSMenuItem initWithTitle:action:keyEquivalent:]: nil title");
  // An item without a shortcut passes an empty string, not nil. The action, by contrast, may be
  // null.
  if (keyEquivalent == nullptr) Crash("*** -[NSMenuItem initWithTitle:action:keyEquivalent:]: nil key equivalent");
  auto* payload = As<MenuItemPayload>(self);
  payload->title = TextOf(title);
  payload->action = action;
  payload->keyEquivalent = TextOf(keyEquivalent);
  return self;
}

void itemSetSubmenu(id self, SEL, id submenu) {
  RequireMainThread("-[NSMenuItem setSubmenu:]");
  // Marks the menu so that it cannot hang under a second item. A null submenu skips the check and
  // simply removes the current one.
  if (auto* menu = As<MenuPayload>(submenu)) {
    if (menu->isSubmenu) Crash("*** -[NSMenuItem setSubmenu:]: the menu already has a supermenu");
    menu->isSubmenu = true;
  }
  As<MenuItemPayload>(self)->submenu = Strong(submenu);
}

id itemSubmenu(id self, SEL) { return As<MenuItemPayload>(self)->submenu.get(); }
id itemTitle(id self, SEL) { return NewString(As<MenuItemPayload>(self)->title); }
id itemKeyEquivalent(id self, SEL) { return NewString(As<MenuItemPayload>(self)->keyEquivalent); }
SEL itemAction(id self, SEL) { return As<MenuItemPayload>(self)->action; }
// The target is not retained, so it must outlive the item. While it is null, keyEvent sends the
// action along the responder chain.
void itemSetTarget(id self, SEL, id target) { As<MenuItemPayload>(self)->target = target; }
id itemTarget(id self, SEL) { return As<MenuItemPayload>(self)->target; }
NSUInteger itemModifiers(id self, SEL) { return As<MenuItemPayload>(self)->modifiers; }

}  // namespace

std::string MenuJson(id menu) {
  auto* payload = As<MenuPayload>(menu);
  // Also ends the recursion: an item without a submenu prints null for it.
  if (payload == nullptr) return "null";
  JsonArray items;
  for (const Strong& item : payload->items) {
    auto* i = As<MenuItemPayload>(item.get());
    items.Raw(JsonObject()
                  .String("title", i->title)
                  .String("action", i->action ? sel_getName(i->action) : nullptr)
                  .String("key", i->keyEquivalent)
                  .Int("modifiers", static_cast<int64_t>(i->modifiers))
                  .Raw("target", ObjectJson(i->target))
                  .Raw("submenu", MenuJson(i->submenu.get()))
                  .str());
  }
  return JsonObject().String("title", payload->title).Raw("items", items.str()).str();
}

id FindKeyEquivalent(id menu, const std::string& key) {
  auto* payload = As<MenuPayload>(menu);
  if (payload == nullptr) return nullptr;
  for (const Strong& item : payload->items) {
    auto* i = As<MenuItemPayload>(item.get());
    // The comparison is exact and case-sensitive, so "Q" does not find an item with "q". Items
    // with no key equivalent are skipped, and the modifiers must be Command alone.
    if (!i->keyEquivalent.empty() && i->keyEquivalent == key && i->modifiers == kCommandKeyMask) return item.get();
    // The search is depth-first: an item's whole submenu is searched before the next item, so the
    // first match in menu order wins when a key is used twice.
    if (id found = FindKeyEquivalent(i->submenu.get(), key)) return found;
  }
  return nullptr;
}

void DefineMenu() {
  Class menu = DefineClass("NSMenu", "NSObject", MakePayload<MenuPayload>);
  InstanceMethod(menu, "init", menuInit, "@@:");
  InstanceMethod(menu, "initWithTitle:", menuInitWithTitle, "@@:@");
  InstanceMethod(menu, "addItem:", menuAddItem, "v@:@");
  InstanceMethod(menu, "numberOfItems", menuNumberOfItems, "q@:");
  InstanceMethod(menu, "itemAtIndex:", menuItemAtIndex, "@@:q");
  InstanceMethod(menu, "title", menuTitle, "@@:");

  Class item = DefineClass("NSMenuItem", "NSObject", MakePayload<MenuItemPayload>);
  // In the encoding, the first character is the return type, then come self (@) and the selector
  // (:), then the arguments; here title, action and key equivalent give @:@.
  InstanceMethod(item, "initWithTitle:action:keyEquivalent:", itemInit, "@@:@:@");
  InstanceMethod(item, "setSubmenu:", itemSetSubmenu, "v@:@");
  InstanceMethod(item, "submenu", itemSubmenu, "@@:");
  InstanceMethod(item, "title", itemTitle, "@@:");
  InstanceMethod(item, "keyEquivalent", itemKeyEquivalent, "@@:");
  InstanceMethod(item, "action", itemAction, ":@:");
  InstanceMethod(item, "setTarget:", itemSetTarget, "v@:@");
  InstanceMethod(item, "target", itemTarget, "@@:");
  InstanceMethod(item, "keyEquivalentModifierMask", itemModifiers, "Q@:");
}

}  // namespace simmac
