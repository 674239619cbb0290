#pragma once

#include <QCoroTask>
#include <QColor>
#include <QWidget>

#include <functional>

namespace tavimo::shell {

// Three ways to reach support (WhatsApp, e-mail, telephone), each opening the
// matching application.
class ContactSupportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ContactSupportScreen(QWidget *parent = nullptr);
};

QWidget *buildContactOption(const QColor &color, const QString &icon, std::function<void()> onTap,
                            const QString &subtitle, const QString &title, const QString &value);

// Each opens its link in another application; `host` hears about a link that
// cannot be opened.
QCoro::Task<void> callSupportPhone(QWidget *host);
QCoro::Task<void> emailSupport(QWidget *host);
QCoro::Task<void> openSupportWhatsApp(QWidget *host);

} // namespace tavimo::shell
