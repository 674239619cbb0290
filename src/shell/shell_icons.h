#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tavimo::shell {

// The dashboard's line icons, drawn in code like those of ui/icons.h.
enum class ShellIcon {
    House, Article, Computer, Book, AssignmentCheck, Group, Person, HelpCircle, Headset, InfoCircle,
    Download, Bell, ChatBubble, WavingHand, Refresh, Lightbulb, Newspaper, People, GroupOff, SupportAgent,
    Check, ArrowForward
};

QPixmap shellIconPixmap(ShellIcon icon, const QColor &color, int size = 20);
QIcon shellIcon(ShellIcon icon, const QColor &color, int size = 20);

} // namespace tavimo::shell
