#pragma once

#include <QString>

namespace zel {

// The one platform word of this build: the push platform, the "X-App-Platform"
// header, the realtime socket's "platform" query and the analytics surface.
inline QString platformWord()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace zel
