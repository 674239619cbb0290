#pragma once

#include "ui/material_icons.h"

#include <QPushButton>

#include <functional>

namespace tavimo::shell {

// One row of the side menu: icon, label, and a light purple box when selected.
QPushButton *buildSidebarItem(const QString &icon, const QString &label, std::function<void()> onTap, bool selected = false);

// The dashboard's left column, 260 wide: the fixed title "MENU" over the
// entries of all screens, which scroll when the window is too low.
QWidget *buildSidebar();

} // namespace tavimo::shell
