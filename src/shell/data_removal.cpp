/*
 * Composes the text of a removal request and the chat link that carries it, purely from its
 * arguments and without opening anything.
 */
#include "shell/data_removal.h"

#include <QStringList>
#include <QUrl>

namespace tavimo::shell {

// "N/A" replaces only an absent value; an empty string stays empty, and `deviceId` has no
// fallback.
QString dataRemovalMessage(const std::optional<QString> &email, const QString &deviceId,
                           const std::optional<QString> &username)
{
    const QString na = QStringLiteral("N/A");
    const QStringList lines{
        QStringLiteral("Hello Quillora, I would like to request removal of my account and all associated data."),
        QString(),
        QStringLiteral("Email: ") + email.value_or(na),
        QStringLiteral("Device ID: ") + deviceId,
        QStringLiteral("Username: ") + username.value_or(na),
        QString(),
        QStringLiteral("Please confirm once my data has been removed."),
    };
    return lines.join(QLatin1Char('\n'));
}

QString encodeUriComponent(const QString &text)
{
    // Qt leaves the unreserved set (letters, digits, - . _ ~) alone; the rest
    // of the marks browsers keep are added here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

QString whatsAppChatLink(const QString &chatBaseUrl, const QString &phone, const QString &message)
{
    QString base = chatBaseUrl;
    // Drops all trailing slashes, so exactly one separates base and number.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString digits;
    // Keeps ASCII digits only: "+12 (3) 4" becomes "1234".
    for (const QChar c : phone) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // Encoding keeps the message in one parameter: "&" becomes "%26" and a line break "%0A".
    return base + QLatin1Char('/') + digits + QStringLiteral("?text=") + encodeUriComponent(message);
}

} // namespace tavimo::shell
