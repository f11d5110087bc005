#include "loader/mapping_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/trace.h"

namespace simmac {

namespace {

constexpr std::string_view kFrameworks = "/System/Library/Frameworks/";

// "AppKit" for "/System/Library/Frameworks/AppKit.framework/AppKit", "" for anything else.
std::string frameworkName(const std::string& path) {
  // A path shorter than the prefix also compares unequal here, so the substr below starts within
  // the string.
  if (path.compare(0, kFrameworks.size(), kFrameworks) != 0) return "";
  std::string_view rest = std::string_view(path).substr(kFrameworks.size());
  size_t dot = rest.find(".framework/");
  if (dot == std::string_view::npos) return "";
  std::string_view name = rest.substr(0, dot);
  // 11 is the length of ".framework/". What follows must be the bare name again, so
  // "AppKit.framework/Versions/C/AppKit" gives "".
  if (rest.substr(dot + 11) != name) return "";
  return std::string(name);
}

// Whether the comma-separated list in the environment variable names one of the two texts.
bool listed(const char* variable, const std::string& first, const std::string& second) {
  const char* list = std::getenv(variable);
  if (list == nullptr) return false;
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view entry = rest.substr(0, comma);
    // Entries are compared whole and untrimmed: in "WebKit, AppKit" the second entry is " AppKit"
    // and does not match. Empty entries are skipped, so a stray comma cannot match an empty text.
    if (!entry.empty() && (entry == first || entry == second)) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

// The mode bits of macOS: 1 lazy, 2 now, 4 local, 8 global; the Linux values are accepted too.
int linuxMode(int mode) {
  // Mode 10 (2 + 8) becomes RTLD_NOW | RTLD_GLOBAL. Bit 4 is dropped rather than passed on,
  // because local is the default on Linux and glibc uses 4 for RTLD_NOLOAD.
  int flags = (mode & 2) != 0 ? RTLD_NOW : RTLD_LAZY;
  if ((mode & 8) != 0 || (mode & RTLD_GLOBAL) != 0) flags |= RTLD_GLOBAL;
  return flags;
}

// Mode 2 gives "dlopen(<path>, 0x0002): <why>".
std::string dlopenFailure(const std::string& path, int mode, const std::string& why) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, ", 0x%04X): ", mode);
  return "dlopen(" + path + prefix + why;
}

}  // namespace

std::string MappingLoader::StandInFor(const std::string& path) {
  const std::string name = frameworkName(path);
  if (name == "AppKit") return SIMMAC_APPKIT_LIBRARY;
  if (name == "WebKit") return SIMMAC_WEBKIT_LIBRARY;
  if (name == "Foundation") return SIMMAC_FOUNDATION_LIBRARY;
  if (name == "CoreFoundation") return SIMMAC_COREFOUNDATION_LIBRARY;
  if (name == "ApplicationServices") return SIMMAC_APPLICATIONSERVICES_LIBRARY;
  if (name == "Security") return SIMMAC_SECURITY_LIBRARY;
  if (name == "CoreGraphics") {
    const char* old = std::getenv("SIMMAC_CG_NO_SCREEN_CAPTURE");
    return old != nullptr && std::string_view(old) == "1" ? SIMMAC_COREGRAPHICS_OLD_LIBRARY
                                                          : SIMMAC_COREGRAPHICS_LIBRARY;
  }
  return "";
}

tv::Result<void*> MappingLoader::Load(const std::string& path, int mode) {
  const std::string library = StandInFor(path);
  const std::string name = frameworkName(path);
  auto traced = [&](bool ok, const std::string& error) {
    JsonObject json;
    json.String("path", path).Int("mode", mode).Bool("ok", ok);
    if (!ok) json.String("error", error);
    Trace("loader.load", json.str());
  };
  // Either the full path or the short name in the variable makes the load fail, with the same
  // error as an unmapped path.
  if (library.empty() || listed("SIMMAC_FAIL_LOAD", path, name)) {
    std::string error = dlopenFailure(path, mode, "tried: '" + path + "' (no such file)");
    traced(false, error);
    return tv::Fail(error);
  }
  void* handle = ::dlopen(library.c_str(), linuxMode(mode));
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = ::dlerror();
    std::string error = dlopenFailure(path, mode, why != nullptr ? std::string(why) : std::string("cannot be loaded"));
    traced(false, error);
    return tv::Fail(error);
  }
  traced(true, "");
  return handle;
}

void* MappingLoader::Symbol(void* handle, const std::string& name) {
  // A function that a later system dropped.
  const bool omitted = listed("SIMMAC_OMIT_SYMBOLS", name, name);
  // The null check matters: on Linux a null handle means RTLD_DEFAULT, and dlsym would search the
  // whole process.
  void* address = handle != nullptr && !omitted ? ::dlsym(handle, name.c_str()) : nullptr;
  Trace("loader.symbol", JsonObject().String("name", name).Bool("found", address != nullptr).str());
  return address;
}

}  // namespace simmac
