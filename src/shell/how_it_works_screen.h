#pragma once

#include <QColor>
#include <QWidget>

namespace tavimo::shell {

// Three numbered steps from installing the application to practising.
class HowItWorksScreen : public QWidget {
    Q_OBJECT
public:
    explicit HowItWorksScreen(QWidget *parent = nullptr);
};

QWidget *buildStepCard(const QColor &accent, const QString &description, const QString &icon, const QString &number,
                       const QString &title);

} // namespace tavimo::shell
