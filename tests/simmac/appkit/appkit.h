#pragma once
// AppKit's stand-in state as its own files and WebKit's stand-in reach it.

#include <string>
#include <vector>

#include "runtime/simmac.h"

namespace simmac {

// Laid out like NSRect and CGRect: origin x, y, then width, height, all doubles.
struct NSRect {
  double x = 0, y = 0, w = 0, h = 0;
};
std::string RectJson(const NSRect& rect);

// The simulated display: 1440 × 900 points with a 25-point menu bar; windows have a 28-point title bar.
inline constexpr NSRect kVisibleScreenFrame{0, 0, 1440, 875};
inline constexpr double kTitleBarHeight = 28;

inline constexpr NSUInteger kWindowStyleClosable = 2;
inline constexpr NSUInteger kCommandKeyMask = 1 << 20;

struct ViewPayload : Payload {
  NSRect frame;
  NSUInteger autoresizingMask = 0;
  id window = nullptr;  // not retained
};

struct WindowPayload : Payload {
  NSRect frame;
  NSUInteger style = 0;
  NSUInteger backing = 0;
  bool defer = false;
  std::string title;
  bool releasedWhenClosed = true;
  Strong contentView;
  bool visible = false;
  bool zoomed = false;
  NSRect unzoomedFrame;
  // A view of this window that took first-responder status; nil while the window itself has it,
  // as a new window does. Not retained.
  id firstResponder = nullptr;
};

struct MenuPayload : Payload {
  std::string title;
  std::vector<Strong> items;
  bool isSubmenu = false;
};

struct MenuItemPayload : Payload {
  std::string title;
  SEL action = nullptr;
  std::string keyEquivalent;
  NSUInteger modifiers = kCommandKeyMask;
  Strong submenu;
  id target = nullptr;  // not retained
  bool inMenu = false;
};

// The shared application, nil until +sharedApplication made it.
id SharedApplication();
id ApplicationDelegate();
// The window that took key status last and is still on screen; nil if none.
id KeyWindow();
void WindowCreated(id window);
void WindowOrderedFront(id window);
void WindowClosed(id window);

// The key window's first responder: one of its views, or the window itself.
id FirstResponder(id window);
// Sends an action along the responder chain (the key window's first responder, the view's window,
// the application, its delegate); gives the object that handled it, or nil after a beep.
id SendAction(SEL action, id sender);

std::string MenuJson(id menu);
// The item of the menu tree whose key equivalent (with the Command key) is key; nil if none.
id FindKeyEquivalent(id menu, const std::string& key);

// The pasteboard's items as JSON, for the trace.
std::string PasteboardItemsJson();

void DefineApplication();
void DefineWindow();
void DefineMenu();
void DefinePasteboard();
void DefineImageRep();

}  // namespace simmac
