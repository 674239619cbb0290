#include "app/app_routes.h"

#include "practice/practice_setup_screen.h"
#include "ui/route_args.h"

namespace tavimo::app {

ui::Navigator::Routes appRoutes()
{
    ui::Navigator::Routes routes;
    routes.insert(QStringLiteral("/practice-setup"),
                  [](const QVariant &) -> QWidget * { return new practice::PracticeSetupScreen; });
    return routes;
}

} // namespace tavimo::app
