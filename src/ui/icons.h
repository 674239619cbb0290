#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace tavimo::ui {

// Small line icons drawn in code, so that screens need no image files.
enum class Icon {
    School, Phone, Globe, OpenInNew, ArrowForward, ChatBubble, TrendingUp, Star,
    House, Article, Computer, Book, AssignmentCheck, Group, People, GroupOff, Person, HelpCircle, InfoCircle,
    Headset, SupportAgent, Download, Bell, WavingHand, Refresh, Lightbulb, Newspaper, Check, Calendar, WifiOff
};

QPixmap iconPixmap(Icon icon, const QColor &color, int size = 16);
QIcon makeIcon(Icon icon, const QColor &color, int size = 16);

} // namespace tavimo::ui
