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
    // The families every text style asks for, in order: "Inter", then the
    // system's colour emoji family (Debian's fonts-noto-color-emoji), which
    // draws the emoji "Inter" has no glyph for. Registers the bundled faces first.
    static QStringList families();
};

} // namespace zel
