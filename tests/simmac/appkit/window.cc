// NSWindow: geometry on the simulated display, key status, closing and zooming.

#include <algorithm>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// Models a window's frame, content view, first responder, zooming and closing in its payload. The
// frame includes the title bar and the content size is worked out from it, so a change of size has
// to be followed by layoutContent. Showing and closing are reported to the application code, which
// hands out key status and asks about terminating after the last window. closeWindow may release
// the window, after which its payload must not be touched. state() expects a window and does not
// check for one.
WindowPayload& state(id window) { return *As<WindowPayload>(window); }

// The title bar is at the top and the origin at the bottom left, so only the height changes: a
// frame 628 high has 600 of content. A frame lower than the title bar gives 0, not a negative
// height.
NSRect contentRectOf(const NSRect& frame) {
  return NSRect{frame.x, frame.y, frame.w, std::max(0.0, frame.h - kTitleBarHeight)};
}

// The content view always fills the content area.
void layoutContent(id window) {
  WindowPayload& w = state(window);
  if (auto* view = As<ViewPayload>(w.contentView.get())) {
    NSRect content = contentRectOf(w.frame);
    // The origin is 0, 0 because the view is placed within the window, not on the screen.
    view->frame = NSRect{0, 0, content.w, content.h};
  }
}

std::string geometryJson(id window) {
  WindowPayload& w = state(window);
  NSRect content = contentRectOf(w.frame);
  JsonObject json;
  json.Raw("frame", RectJson(w.frame))
      .Raw("contentSize", JsonObject().Number("w", content.w).Number("h", content.h).str());
  // Left out when the window has no content view, so the trace tells that case from a view of size
  // zero.
  if (auto* view = As<ViewPayload>(w.contentView.get())) json.Raw("contentViewFrame", RectJson(view->frame));
  return json.str();
}

id initWithContentRect(id self, SEL, NSRect content, NSUInteger style, NSUInteger backing, BOOL defer) {
  RequireMainThread("-[NSWindow initWithContentRect:styleMask:backing:defer:]");
  WindowPayload& w = state(self);
  w.style = style;
  w.backing = backing;
  w.defer = defer != 0;
  // The given rectangle is the content's, so the title bar is added: 800 × 600 becomes a frame of
  // 800 × 628.
  w.frame = NSRect{content.x, content.y, content.w, content.h + kTitleBarHeight};
  Trace("window.init", JsonObject()
                           .Int("id", static_cast<int64_t>(ObjectNumber(self)))
                           .Number("x", content.x)
                           .Number("y", content.y)
                           .Number("w", content.w)
                           .Number("h", content.h)
                           .Int("style", static_cast<int64_t>(style))
                           .Int("backing", static_cast<int64_t>(backing))
                           .Bool("defer", defer != 0)
                           .str());
  // Makes the window known to WindowClosed, which looks for a successor there. It is not on screen
  // until makeKeyAndOrderFront:.
  WindowCreated(self);
  return self;
}

void setTitle(id self, SEL, id title) {
  RequireMainThread("-[NSWindow setTitle:]");
  if (title == nullptr) Crash("*** -[NSWindow setTitle:]: nil title");
  state(self).title = TextOf(title);
  Trace("window.setTitle", JsonObject().String("title", state(self).title).str());
}

id getTitle(id self, SEL) { return NewString(state(self).title); }

void setReleasedWhenClosed(id self, SEL, BOOL flag) {
  RequireMainThread("-[NSWindow setReleasedWhenClosed:]");
  state(self).releasedWhenClosed = flag != 0;
  Trace("window.setReleasedWhenClosed", JsonObject().Bool("value", flag != 0).str());
}

void setContentView(id self, SEL, id view) {
  RequireMainThread("-[NSWindow setContentView:]");
  WindowPayload& w = state(self);
  // The old view's pointer is cleared before the new one's is set, so setting the same view again
  // still ends with its window set.
  if (auto* old = As<ViewPayload>(w.contentView.get())) old->window = nullptr;
  // A view that leaves the window gives its first-responder status back to the window.
  if (w.firstResponder == w.contentView.get()) w.firstResponder = nullptr;
  w.contentView = Strong(view);
  // The back pointer is not a retain. makeFirstResponder: relies on it to tell whether a view
  // belongs to this window.
  if (auto* v = As<ViewPayload>(view)) v->window = self;
  layoutContent(self);
  Trace("window.setContentView", JsonObject().Raw("view", ObjectJson(view)).Raw("geometry", geometryJson(self)).str());
}

id getContentView(id self, SEL) { return state(self).contentView.get(); }

// For a frame of 800 × 628, x is (1440 - 800) / 2 = 320 and y is (875 - 628) / 2 = 123.5. A window
// larger than the screen is held at 0. The size stays the same, so no new layout is needed.
void center(id self, SEL) {
  RequireMainThread("-[NSWindow center]");
  WindowPayload& w = state(self);
  w.frame.x = std::max(0.0, kVisibleScreenFrame.x + (kVisibleScreenFrame.w - w.frame.w) / 2);
  w.frame.y = std::max(0.0, kVisibleScreenFrame.y + (kVisibleScreenFrame.h - w.frame.h) / 2);
  Trace("window.center", geometryJson(self));
}

void makeKeyAndOrderFront(id self, SEL, id sender) {
  RequireMainThread("-[NSWindow makeKeyAndOrderFront:]");
  state(self).visible = true;
  // Takes key status from whichever window had it.
  WindowOrderedFront(self);
  Trace("window.makeKeyAndOrderFront", JsonObject().Raw("sender", ObjectJson(sender)).str());
}

// Switches between the saved frame and the visible screen, where the content is 875 - 28 = 847
// high. Going back restores the frame saved at zooming, so a move made in between is lost.
void zoom(id self, SEL, id sender) {
  RequireMainThread("-[NSWindow zoom:]");
  WindowPayload& w = state(self);
  if (w.zoomed) {
    w.frame = w.unzoomedFrame;
  } else {
    w.unzoomedFrame = w.frame;
    w.frame = kVisibleScreenFrame;
  }
  w.zoomed = !w.zoomed;
  layoutContent(self);
  Trace("window.zoom", JsonObject()
                           .Raw("sender", ObjectJson(sender))
                           .Bool("zoomed", w.zoomed)
                           .Raw("geometry", geometryJson(self))
                           .str());
}

void closeWindow(id self, SEL) {
  RequireMainThread("-[NSWindow close]");
  WindowPayload& w = state(self);
  bool wasVisible = w.visible;
  // Cleared before WindowClosed, so KeyWindow no longer offers this window.
  w.visible = false;
  Trace("window.close",
        JsonObject().Bool("wasVisible", wasVisible).Bool("releasedWhenClosed", w.releasedWhenClosed).str());
  // Runs before the release below, so the shared key pointer has already moved off this window
  // when it goes away.
  WindowClosed(self);
  if (w.releasedWhenClosed) {
    // The window frees itself; whoever still holds it must not message it again.
    Trace("window.released");
    Zombify(self);
    // w and self may not be used from here on.
    Release(self);
  }
}

void performClose(id self, SEL, id sender) {
  RequireMainThread("-[NSWindow performClose:]");
  Trace("window.performClose", JsonObject().Raw("sender", ObjectJson(sender)).str());
  // The test is on a single bit: style 3 contains it and closes, style 1 does not and beeps.
  if ((state(self).style & kWindowStyleClosable) == 0) {
    // Without a close button AppKit only beeps.
    Trace("window.beep");
    return;
  }
  // Sent as a message, so a subclass that overrides close is respected. The window may be gone
  // when it returns, which is why the trace below does not mention it.
  Send<void>(self, "close");
  Trace("window.performClose.done");
}

BOOL isVisible(id self, SEL) { return state(self).visible ? YES : NO; }

BOOL makeFirstResponder(id self, SEL, id responder) {
  RequireMainThread("-[NSWindow makeFirstResponder:]");
  WindowPayload& w = state(self);
  bool made = false;
  // Nil and the window itself both mean that no view has the status, which is stored as null.
  if (responder == nullptr || responder == self) {
    w.firstResponder = nullptr;
    made = true;
  } else if (auto* view = As<ViewPayload>(responder);
             view != nullptr && view->window == self && Send<BOOL>(responder, "acceptsFirstResponder") != 0) {
    w.firstResponder = responder;
    made = true;
  }
  Trace("window.makeFirstResponder", JsonObject().Raw("responder", ObjectJson(responder)).Bool("result", made).str());
  return made ? YES : NO;
}

id getFirstResponder(id self, SEL) { return FirstResponder(self); }

}  // namespace

// Gives nil for an object that is not a window, and the window itself when no view has the status,
// so SendAction can compare the two.
id FirstResponder(id window) {
  auto* w = As<WindowPayload>(window);
  if (w == nullptr) return nullptr;
  return w->firstResponder != nullptr ? w->firstResponder : window;
}

void DefineWindow() {
  // Needs NSResponder, which DefineApplication has to define beforehand.
  Class window = DefineClass("NSWindow", "NSResponder", MakePayload<WindowPayload>);
  InstanceMethod(window, "initWithContentRect:styleMask:backing:defer:", initWithContentRect,
                 "@@:{CGRect={CGPoint=dd}{CGSize=dd}}QQB");
  InstanceMethod(window, "setTitle:", setTitle, "v@:@");
  InstanceMethod(window, "title", getTitle, "@@:");
  InstanceMethod(window, "setReleasedWhenClosed:", setReleasedWhenClosed, "v@:B");
  InstanceMethod(window, "setContentView:", setContentView, "v@:@");
  InstanceMethod(window, "contentView", getContentView, "@@:");
  InstanceMethod(window, "center", center, "v@:");
  InstanceMethod(window, "makeKeyAndOrderFront:", makeKeyAndOrderFront, "v@:@");
  InstanceMethod(window, "zoom:", zoom, "v@:@");
  InstanceMethod(window, "close", closeWindow, "v@:");
  InstanceMethod(window, "performClose:", performClose, "v@:@");
  InstanceMethod(window, "isVisible", isVisible, "B@:");
  InstanceMethod(window, "makeFirstResponder:", makeFirstResponder, "B@:@");
  InstanceMethod(window, "firstResponder", getFirstResponder, "@@:");
}

}  // namespace simmac
