#include "viewer/mac/main_menu.h"

#include "platform/mac/objc.h"
#include "viewer/mac/ns_string.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

id newItem(const char* title, SEL action, const char* keyEquivalent) {
  id item = send<id>(classNamed("NSMenuItem"), coreSelectors().alloc);
  return send<id>(item, sel("initWithTitle:action:keyEquivalent:"), nsString(title), action, nsString(keyEquivalent));
}

id addSubmenu(id parent, const char* title) {
  id item = newItem(title, nullptr, "");
  id menu = send<id>(send<id>(classNamed("NSMenu"), coreSelectors().alloc), sel("initWithTitle:"), nsString(title));
  send<void>(item, sel("setSubmenu:"), menu);
  send<void>(parent, sel("addItem:"), item);
  return menu;
}

void addItem(id menu, const char* title, const char* action, const char* keyEquivalent) {
  send<void>(menu, sel("addItem:"), newItem(title, sel(action), keyEquivalent));
}

}  // namespace

void buildMenu(id application) {
  // The menu objects are never released: they live as long as the application.
  id bar = send<id>(send<id>(classNamed("NSMenu"), coreSelectors().alloc), coreSelectors().init);

  id appMenu = addSubmenu(bar, "Tarvelinde Viewer");
  addItem(appMenu, "Tarvelinde Viewer beenden", "terminate:", "q");

  id editMenu = addSubmenu(bar, "Bearbeiten");
  addItem(editMenu, "Ausschneiden", "cut:", "x");
  addItem(editMenu, "Kopieren", "copy:", "c");
  addItem(editMenu, "Einf\xC3\xBCgen", "paste:", "v");
  addItem(editMenu, "Alles ausw\xC3\xA4hlen", "selectAll:", "a");

  send<void>(application, sel("setMainMenu:"), bar);
}

}  // namespace tv::viewer::mac
