#pragma once

#include <QWidget>

namespace tavimo::app {

// The first screen until the start-up gate exists: the application's name.
class StartPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit StartPlaceholder(QWidget *parent = nullptr);
};

} // namespace tavimo::app
