#pragma once
// The application's name, as the menu bar and the window title show it: the title of its dialogs.

#include <string_view>

#include "viewer/app.h"

namespace tv::viewer::mac {

inline constexpr std::string_view kApplicationName = kDialogTitle;

}  // namespace tv::viewer::mac
