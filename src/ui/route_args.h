#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace tavimo::ui {

// Arguments of the session result and review routes.
struct SessionRouteArgs {
    int sessionId = 0;
    // "correct", "wrong", or none for every answer; read by the review only.
    std::optional<QString> filter;
};

} // namespace tavimo::ui

Q_DECLARE_METATYPE(tavimo::ui::SessionRouteArgs)
