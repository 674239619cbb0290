#pragma once

#include <QString>

#include <optional>

namespace tavimo::shell {

// The WhatsApp message that asks support to remove the account's data; a
// missing e-mail or username reads "N/A".
QString dataRemovalMessage(const std::optional<QString> &email, const QString &deviceId,
                           const std::optional<QString> &username);

// Percent-encodes a URI component the way browsers' encodeURIComponent does:
// ASCII letters, digits and - _ . ! ~ * ' ( ) stay, everything else becomes
// the escapes of its UTF-8 bytes.
QString encodeUriComponent(const QString &text);

// A click-to-chat link to `phone` (any notation; only its digits are used)
// carrying `message`.
QString whatsAppChatLink(const QString &chatBaseUrl, const QString &phone, const QString &message);

} // namespace tavimo::shell
