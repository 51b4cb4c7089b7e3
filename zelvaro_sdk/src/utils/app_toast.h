#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zel {

// A short message at the bottom centre of a view, 20 logical pixels above
// its bottom insets. Plain text; secrets are reduced before showing.
class AppToast
{
public:
    static void toast(QWidget *context, const QString &message);
    // The same, bound to the context.
    static std::function<void(const QString &)> toaster(QWidget *context);

    // The view that shows toasts (the design kit's toast); the message it gets
    // is already reduced. Without one, a plain label stands in.
    using Presenter = std::function<void(QWidget *context, const QString &message)>;
    static void setPresenter(Presenter presenter);
};

} // namespace zel
