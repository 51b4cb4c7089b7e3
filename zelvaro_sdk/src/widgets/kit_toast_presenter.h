#pragma once

#include <QPointer>

#include <chrono>

class QWidget;

namespace zel {

class KitToast;

// Shows a KitToast over a window: centred at the bottom, 20 logical px above
// the bottom inset, for a while. This is the entry the application's toast
// helper calls; a toast already shown in the window is replaced.
class KitToastPresenter
{
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{3000};

    // Nothing happens for a null or closing context.
    static QPointer<KitToast> show(QWidget *context, const QString &message,
                                   std::chrono::milliseconds duration = kDefaultDuration,
                                   int bottomInset = 0);
    // Places an existing toast in its parent (used by show and on resize).
    static void place(KitToast *toast, int bottomInset);
    static QPointer<KitToast> current(QWidget *context);
};

} // namespace zel
