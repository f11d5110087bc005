/*
 * Builds the menu tree from the bar downwards: each top-level menu hangs on an item of the bar,
 * and the commands are items of that menu. The titles and keys become temporary strings, so
 * buildMenu is called inside an autorelease pool.
 */
#include "viewer/mac/main_menu.h"

#include <string>
#include <string_view>

#include "platform/mac/appkit.h"
#include "platform/mac/objc.h"
#include "viewer/mac/application_name.h"
#include "viewer/mac/ns_string.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

id newItem(std::string_view title, SEL action, const char* keyEquivalent) {
  id item = NSMenuItem::alloc();
  return NSMenuItem::initWithTitle(item, nsString(title), action, nsString(keyEquivalent));
}

id addSubmenu(id parent, std::string_view title) {
  // This item only carries the submenu: the null selector gives it no action, the empty key no
  // shortcut.
  id item = newItem(title, nullptr, "");
  id menu = NSMenu::initWithTitle(NSMenu::alloc(), nsString(title));
  NSMenuItem::setSubmenu(item, menu);
  NSMenu::addItem(parent, item);
  return menu;
}

void addItem(id menu, std::string_view title, const char* action, const char* keyEquivalent) {
  NSMenu::addItem(menu, newItem(title, sel(action), keyEquivalent));
}

}  // namespace

void buildMenu(id application) {
  // The menu objects are never released: they live as long as the application.
  id bar = NSObject::init(NSMenu::alloc());

  id appMenu = addSubmenu(bar, kApplicationName);
  // A lower-case key means Cmd+Q; an upper-case letter would add Shift.
  addItem(appMenu, std::string(kApplicationName) + " beenden", "terminate:", "q");

  id editMenu = addSubmenu(bar, "Bearbeiten");
  addItem(editMenu, "Ausschneiden", "cut:", "x");
  addItem(editMenu, "Kopieren", "copy:", "c");
  // The escapes are the UTF-8 bytes of one letter. A hex escape takes in every hex digit after it,
  // so this one ends only because "g" is none.
  addItem(editMenu, "Einf\xC3\xBCgen", "paste:", "v");
  addItem(editMenu, "Alles ausw\xC3\xA4hlen", "selectAll:", "a");

  NSApplication::setMainMenu(application, bar);
}

}  // namespace tv::viewer::mac
