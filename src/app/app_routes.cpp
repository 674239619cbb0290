#include "app/app_routes.h"

#include "shell/home_screen.h"
#include "ui/route_args.h"

namespace tavimo::app {

ui::Navigator::Routes appRoutes()
{
    ui::Navigator::Routes routes;
    routes.insert(QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return new shell::HomeScreen; });
    return routes;
}

} // namespace tavimo::app
