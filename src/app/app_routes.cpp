#include "app/app_routes.h"

#include "ui/route_args.h"

namespace tavimo::app {

ui::Navigator::Routes appRoutes()
{
    ui::Navigator::Routes routes;
    return routes;
}

} // namespace tavimo::app
