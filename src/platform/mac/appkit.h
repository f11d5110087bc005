#pragma once
// Typed messages of the AppKit classes this program uses, and AppKit's constants as enums of their
// system names: one function per selector, named after the selector's first part, with its selector
// registered once. Class messages take no receiver.

#include <utility>

#include "platform/mac/foundation.h"

namespace tv::platform::mac {

enum class NSWindowStyleMask : NSUInteger { Titled = 1, Closable = 2, Miniaturizable = 4, Resizable = 8 };
// A scoped enum has no | of its own. Titled | Resizable gives 1 | 8 = 9, which has no enumerator
// but is a valid value because the underlying type is fixed.
constexpr NSWindowStyleMask operator|(NSWindowStyleMask a, NSWindowStyleMask b) {
  return NSWindowStyleMask(std::to_underlying(a) | std::to_underlying(b));
}

enum class NSBackingStoreType : NSUInteger { Buffered = 2 };

enum class NSAutoresizingMaskOptions : NSUInteger { WidthSizable = 2, HeightSizable = 16 };
constexpr NSAutoresizingMaskOptions operator|(NSAutoresizingMaskOptions a, NSAutoresizingMaskOptions b) {
  return NSAutoresizingMaskOptions(std::to_underlying(a) | std::to_underlying(b));
}

// Regular: a Dock icon and the menu bar.
enum class NSApplicationActivationPolicy : NSInteger { Regular = 0 };

namespace NSApplication {
inline id sharedApplication() { return send<id>(classNamed("NSApplication"), selector<"sharedApplication">()); }
inline BOOL setActivationPolicy(id application, NSApplicationActivationPolicy policy) {
  return send<BOOL>(application, selector<"setActivationPolicy:">(), std::to_underlying(policy));
}
inline void setDelegate(id application, id delegate) { send<void>(application, selector<"setDelegate:">(), delegate); }
inline void setMainMenu(id application, id menu) { send<void>(application, selector<"setMainMenu:">(), menu); }
inline void activateIgnoringOtherApps(id application, BOOL flag) {
  send<void>(application, selector<"activateIgnoringOtherApps:">(), flag);
}
// macOS 14 and later.
inline void activate(id application) { send<void>(application, selector<"activate">()); }
inline void run(id application) { send<void>(application, selector<"run">()); }
inline void terminate(id application, id sender) { send<void>(application, selector<"terminate:">(), sender); }
}  // namespace NSApplication

namespace NSView {
inline void setAutoresizingMask(id view, NSAutoresizingMaskOptions mask) {
  // Both options together give 2 | 16 = 18, and the view then follows its superview in width and
  // height.
  send<void>(view, selector<"setAutoresizingMask:">(), std::to_underlying(mask));
}
}  // namespace NSView

namespace NSWindow {
inline id alloc() { return NSObject::alloc(classNamed("NSWindow")); }
// initWithContentRect:styleMask:backing:defer:
inline id initWithContentRect(id window, NSRect content, NSWindowStyleMask style, NSBackingStoreType backing,
                              BOOL defer) {
  // Style and backing both travel as NSUInteger; their separate enum types keep a caller from
  // swapping them. Use the returned id from here on, since an init may hand back another object
  // than alloc did.
  return send<id>(window, selector<"initWithContentRect:styleMask:backing:defer:">(), content,
                  std::to_underlying(style), std::to_underlying(backing), defer);
}
inline void setTitle(id window, id title) { send<void>(window, selector<"setTitle:">(), title); }
// A window made in code releases itself on closing by default; a caller that holds its own
// reference passes NO, or closing would drop that reference.
inline void setReleasedWhenClosed(id window, BOOL flag) {
  send<void>(window, selector<"setReleasedWhenClosed:">(), flag);
}
inline void setContentView(id window, id view) { send<void>(window, selector<"setContentView:">(), view); }
inline void center(id window) { send<void>(window, selector<"center">()); }
inline void makeKeyAndOrderFront(id window, id sender) {
  send<void>(window, selector<"makeKeyAndOrderFront:">(), sender);
}
inline void zoom(id window, id sender) { send<void>(window, selector<"zoom:">(), sender); }
inline BOOL makeFirstResponder(id window, id responder) {
  return send<BOOL>(window, selector<"makeFirstResponder:">(), responder);
}
// Acts like a click on the close button, so the window's delegate can still refuse.
inline void performClose(id window, id sender) { send<void>(window, selector<"performClose:">(), sender); }
}  // namespace NSWindow

namespace NSMenu {
inline id alloc() { return NSObject::alloc(classNamed("NSMenu")); }
inline id initWithTitle(id menu, id title) { return send<id>(menu, selector<"initWithTitle:">(), title); }
inline void addItem(id menu, id item) { send<void>(menu, selector<"addItem:">(), item); }
}  // namespace NSMenu

namespace NSMenuItem {
inline id alloc() { return NSObject::alloc(classNamed("NSMenuItem")); }
// initWithTitle:action:keyEquivalent:
inline id initWithTitle(id item, id title, SEL action, id keyEquivalent) {
  // The key equivalent must be a string even without a shortcut: pass an empty one, not nil.
  return send<id>(item, selector<"initWithTitle:action:keyEquivalent:">(), title, action, keyEquivalent);
}
inline void setSubmenu(id item, id menu) { send<void>(item, selector<"setSubmenu:">(), menu); }
}  // namespace NSMenuItem

namespace NSPasteboard {
inline id generalPasteboard() { return send<id>(classNamed("NSPasteboard"), selector<"generalPasteboard">()); }
inline id stringForType(id pasteboard, id type) { return send<id>(pasteboard, selector<"stringForType:">(), type); }
// readObjectsForClasses:options:
inline id readObjectsForClasses(id pasteboard, id classes, id options) {
  return send<id>(pasteboard, selector<"readObjectsForClasses:options:">(), classes, options);
}
inline NSInteger clearContents(id pasteboard) { return send<NSInteger>(pasteboard, selector<"clearContents">()); }
inline BOOL writeObjects(id pasteboard, id objects) {
  return send<BOOL>(pasteboard, selector<"writeObjects:">(), objects);
}
inline id dataForType(id pasteboard, id type) { return send<id>(pasteboard, selector<"dataForType:">(), type); }
}  // namespace NSPasteboard

// One item of the pasteboard, with a representation for each type it is given.
namespace NSPasteboardItem {
inline id alloc() { return NSObject::alloc(classNamed("NSPasteboardItem")); }
// setString:forType:
inline BOOL setString(id item, id string, id type) {
  return send<BOOL>(item, selector<"setString:forType:">(), string, type);
}
// setData:forType:
inline BOOL setData(id item, id data, id type) { return send<BOOL>(item, selector<"setData:forType:">(), data, type); }
}  // namespace NSPasteboardItem

enum class NSBitmapImageFileType : NSUInteger { PNG = 4 };

namespace NSBitmapImageRep {
inline id imageRepWithData(id data) {
  return send<id>(classNamed("NSBitmapImageRep"), selector<"imageRepWithData:">(), data);
}
// representationUsingType:properties:
inline id representationUsingType(id rep, NSBitmapImageFileType type, id properties) {
  return send<id>(rep, selector<"representationUsingType:properties:">(), std::to_underlying(type), properties);
}
}  // namespace NSBitmapImageRep

}  // namespace tv::platform::mac
