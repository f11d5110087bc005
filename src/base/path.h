#pragma once
// Lexical path operations on "/"-separated paths. Nothing here touches the file system.

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::path {

// Shortest equivalent path: no doubled separators, no "." elements, ".." resolved where it can be;
// "" becomes ".".
std::string Clean(std::string_view path);

// Joins the non-empty elements with "/" and cleans the result; "" when all are empty.
std::string Join(std::initializer_list<std::string_view> elements);

// Last element, trailing separators ignored; "." for "", "/" for a path of separators only.
std::string Base(std::string_view path);

// From the last "." of the last element to the end, or "" when that element has no dot.
std::string Ext(std::string_view path);

// A path that, joined to base, names target, computed lexically from the cleaned forms; fails
// when none exists (one absolute and one relative, or base leaving through "..").
[[nodiscard]] Result<std::string> Rel(std::string_view base, std::string_view target);

}  // namespace tv::path
