/*
 * Builds the table that ties each route name to a function making its screen. The two session
 * routes first pass their argument through sessionArgs, which accepts a ready struct or a map;
 * when it answers none, they return nullptr instead of a screen.
 */
#include "app/app_routes.h"

#include "community/notifications_screen.h"
#include "practice/practice_setup_screen.h"
#include "results/answer_review_screen.h"
#include "results/results_history_screen.h"
#include "results/session_result_screen.h"
#include "shell/contact_support_screen.h"
#include "shell/faq_screen.h"
#include "shell/home_screen.h"
#include "shell/how_it_works_screen.h"
#include "ui/route_args.h"

#include <optional>

namespace tavimo::app {

namespace {

// The session routes take a SessionRouteArgs, or the same as a map; without
// an integer session id there is no screen to build.
std::optional<ui::SessionRouteArgs> sessionArgs(const QVariant &args)
{
    if (args.metaType() == QMetaType::fromType<ui::SessionRouteArgs>())
        return args.value<ui::SessionRouteArgs>();
    if (args.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = args.toMap();
    const QVariant id = map.value(QStringLiteral("sessionId"));
    const int type = id.typeId();
    // Tests the stored type, not whether it converts: the text "12" or the double 12.0 is refused.
    // A missing id is refused here too, where toInt() alone would turn it into session 0.
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    ui::SessionRouteArgs out;
    out.sessionId = id.toInt();
    const QVariant filter = map.value(QStringLiteral("filter"));
    // A missing or null filter leaves the struct's default. For example, a map with sessionId 7
    // and filter "x" gives 7 and "x"; with sessionId 7 alone, only the id is set.
    if (!filter.isNull())
        out.filter = filter.toString();
    return out;
}

} // namespace

// No screen is made here: each function creates a new one when it is called.
ui::Navigator::Routes appRoutes()
{
    ui::Navigator::Routes routes;
    routes.insert(QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return new shell::HomeScreen; });
    routes.insert(QStringLiteral("/results"), [](const QVariant &) { return new results::ResultsHistoryScreen; });
    routes.insert(QStringLiteral("/practice-results"), [](const QVariant &args) -> QWidget * {
        const auto session = sessionArgs(args);
        return session ? new results::SessionResultScreen(session->sessionId) : nullptr;
    });
    // Unlike the results route, this one also hands the filter on to its screen.
    routes.insert(QStringLiteral("/practice-review"), [](const QVariant &args) -> QWidget * {
        const auto session = sessionArgs(args);
        return session ? new results::AnswerReviewScreen(session->sessionId, session->filter) : nullptr;
    });
    // This route and those below ignore any argument passed to them.
    routes.insert(QStringLiteral("/practice-setup"),
                  [](const QVariant &) -> QWidget * { return new practice::PracticeSetupScreen; });
    routes.insert(QStringLiteral("/faq"), [](const QVariant &) -> QWidget * { return new shell::FaqScreen; });
    routes.insert(QStringLiteral("/contact-support"),
                  [](const QVariant &) -> QWidget * { return new shell::ContactSupportScreen; });
    routes.insert(QStringLiteral("/how-it-works"), [](const QVariant &) -> QWidget * { return new shell::HowItWorksScreen; });
    routes.insert(QStringLiteral("/notifications"),
                  [](const QVariant &) -> QWidget * { return new community::NotificationsScreen; });
    return routes;
}

} // namespace tavimo::app
