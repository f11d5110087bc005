/*
 * Rewrites and compares slash-separated paths as plain text. Clean copies the elements one by one
 * into a new string and takes the last one off again when a ".." follows it. Join passes its text
 * through Clean, and Rel cleans both arguments first, so its walk meets no doubled separators and
 * no ".." after a name. Base and Ext work on the text as given.
 */
#include "base/path.h"

#include <algorithm>

namespace tv::path {

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const size_t n = path.size();
  std::string out;
  out.reserve(n);
  // dotdot is the length of out that a later ".." must not cut into: the root slash, or the ".."
  // elements already kept. For "../a/.." it is 2, so only "/a" is removed.
  size_t r = 0, dotdot = 0;
  if (rooted) {
    out.push_back('/');
    r = dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      if (out.size() > dotdot) {
        out.pop_back();
        while (out.size() > dotdot && out.back() != '/') out.pop_back();
        // Drop the separator that preceded the removed element as well.
        if (out.size() > dotdot && out.back() == '/') out.pop_back();
      } else if (!rooted) {
        // Only a relative path keeps a ".." it cannot resolve; at the root it is dropped, so
        // "/../a" gives "/a".
        if (!out.empty()) out.push_back('/');
        out.append("..");
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out.push_back('/');
      for (; r < n && path[r] != '/'; ++r) out.push_back(path[r]);
    }
  }
  if (out.empty()) out = ".";
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  bool any = false;
  for (auto e : elements) {
    if (e.empty()) continue;
    if (any) joined.push_back('/');
    joined.append(e);
    any = true;
  }
  // Clean would turn an empty string into ".", so the case without elements is answered here.
  return any ? Clean(joined) : std::string();
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

std::string Ext(std::string_view path) {
  // Stopping at a slash keeps a dot in a directory name out: "a.b/c" gives "".
  for (size_t i = path.size(); i > 0 && path[i - 1] != '/'; --i) {
    if (path[i - 1] == '.') return std::string(path.substr(i - 1));
  }
  return {};
}

Result<std::string> Rel(std::string_view basepath, std::string_view targpath) {
  std::string base = Clean(basepath);
  std::string targ = Clean(targpath);
  // The loop below relies on this: with equal paths it would find no differing element and never
  // end.
  if (targ == base) return std::string(".");
  if (base == ".") base.clear();
  const bool baseSlashed = !base.empty() && base[0] == '/';
  const bool targSlashed = !targ.empty() && targ[0] == '/';
  auto cannot = [&] {
    return Fail("Rel: can't make " + std::string(targpath) + " relative to " + std::string(basepath));
  };
  if (baseSlashed != targSlashed) return cannot();
  const size_t bl = base.size(), tl = targ.size();
  size_t b0 = 0, bi = 0, t0 = 0, ti = 0;
  for (;;) {
    while (bi < bl && base[bi] != '/') ++bi;
    while (ti < tl && targ[ti] != '/') ++ti;
    if (std::string_view(targ).substr(t0, ti - t0) != std::string_view(base).substr(b0, bi - b0)) break;
    if (bi < bl) ++bi;
    if (ti < tl) ++ti;
    b0 = bi;
    t0 = ti;
  }
  // The name of the directory that this ".." left is unknown, so there is no way back down into
  // it.
  if (std::string_view(base).substr(b0, bi - b0) == "..") return cannot();
  if (b0 != bl) {
    // One ".." for each base element left. From "a/b/c" to "a/d", "b/c" remains with one
    // separator, giving "../../d".
    const auto seps = std::count(base.begin() + static_cast<long>(b0), base.end(), '/');
    std::string up = "..";
    for (long i = 0; i < seps; ++i) up.append("/..");
    if (t0 != tl) up.append("/").append(targ.substr(t0));
    return up;
  }
  return targ.substr(t0);
}

}  // namespace tv::path
