#include "app/app_routes.h"

#include "app/home_placeholder.h"
#include "ui/route_args.h"

namespace tavimo::app {

ui::Navigator::Routes appRoutes()
{
    ui::Navigator::Routes routes;
    routes.insert(QStringLiteral("/home"), [](const QVariant &) -> QWidget * { return new HomePlaceholder; });
    return routes;
}

} // namespace tavimo::app
