#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

class QWidget;

namespace zel {

// Platform facts and small conversions shared by many screens.
class ZelUtils
{
public:
    static constexpr bool isDesktop = true;
#if defined(Q_OS_WIN)
    static constexpr bool isWindows = true;
    static constexpr bool isLinux = false;
#else
    static constexpr bool isWindows = false;
    static constexpr bool isLinux = true;
#endif
    static constexpr bool isMob = false;
    static constexpr bool isIOS = false;
    static constexpr bool isAndroid = false;
    static constexpr bool isWeb = false;
    static constexpr bool isMacOS = false;

    // The platform word for server requests ("windows", "linux" on this build).
    static QCoro::Task<QString> getPushPlatform(bool fixIOS = true);
    // "#rrggbb", "rrggbb" or "aarrggbb"; the transparent colour when it does not parse.
    static QColor fromHexColor(const QString &text);
    static qint64 parseInt(const QVariant &value, qint64 defaultValue);
    static bool isTablet(const QWidget *view);
    static bool isLightColor(const QColor &color);
    static QCoro::Task<bool> isRunningOnEmulator();
    // Scrolls the first invalid form field below the form into view.
    static void scrollToFirstError(QWidget *form);
};

// A form field that knows whether its value is invalid.
class FormFieldState
{
public:
    virtual ~FormFieldState() = default;
    virtual bool hasError() const = 0;
};

// The colour with its HSL lightness raised by 0.1.
QColor lighten(const QColor &color);
// True when the view's colour scheme is dark.
bool isDark(const QWidget *view);

} // namespace zel
