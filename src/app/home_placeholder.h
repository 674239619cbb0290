#pragma once

#include <QWidget>

namespace tavimo::app {

// The screen of "/home" until the home dashboard exists: the application's name.
class HomePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit HomePlaceholder(QWidget *parent = nullptr);
};

} // namespace tavimo::app
