#pragma once

#include <QStringList>

namespace zel {

// The "Inter" family ships inside the SDK as a font resource, so the client
// looks the same whatever fonts the machine has.
class ZelFonts
{
public:
    // Registers the bundled faces once; returns the families they added.
    static QStringList ensureLoaded();
};

} // namespace zel
