#pragma once

#include <QSslConfiguration>

namespace zel {

// The TLS settings of the client's own connections: the system store plus the
// PEM file named by ZELVARO_EXTRA_CA (a local server's certificate), read now.
QSslConfiguration tlsWithExtraTrust();

} // namespace zel
