#pragma once

#include "core/routing/zel_router.h"

#include <QList>

namespace zel {

// The route table of the client: the 25 routes in registration order with
// their redirects and pages. Screens of later areas show a placeholder page.
QList<RouteDef> appRoutes();
// Installs the table and the not-found page on the process's router.
void installAppRoutes();

// The "signed in" redirect: "/" while no user is signed in.
std::optional<QString> signedInRedirect();

} // namespace zel
