#pragma once

#include "zel_theme.h"

#include <QEvent>
#include <QObject>

#include <memory>

class QWidget;

namespace zel {

// The theme of a widget subtree. A window's root carries one; an area that must
// stay dark (the call screens) attaches its own with the dark theme. Setting a
// theme gives the subtree Qt's palette and style sheet for the tokens and tells
// every widget under it (ZelThemeScope::changeEventType()) to restyle.
class ZelThemeScope : public QObject
{
    Q_OBJECT
public:
    ZelThemeScope(QWidget *root, ZelThemeData theme);
    ~ZelThemeScope() override;

    static ZelThemeScope *of(const QWidget *widget);
    static QEvent::Type changeEventType();
    // Gives `root` (a window or an overlay of its own, outside every scope) the
    // theme `context` sees, and keeps it in step with the context's scope, so
    // that its buttons and fields take the kit's style sheet rather than the
    // platform's look. Returns the new scope, or the one `root` already lies in.
    static ZelThemeScope *adopt(QWidget *root, const QWidget *context);

    const ZelThemeData &theme() const { return *m_theme; }
    void setTheme(ZelThemeData theme);

    // The theme used where no scope is found (the application's current one).
    static const ZelThemeData &appTheme();
    static void setAppTheme(const ZelThemeData &theme);

Q_SIGNALS:
    void themeChanged();

private:
    void apply();

    QWidget *m_root;
    std::shared_ptr<const ZelThemeData> m_theme;
};

// How every view reaches the design tokens. A theme without the token
// extensions still yields complete tables, chosen by its brightness.
namespace ZelThemeContext {
const ZelThemeData &theme(const QWidget *widget);
const ZelColors &zel(const QWidget *widget);
const ZelTextTheme &zelText(const QWidget *widget);
const ZelShadows &zelShadows(const QWidget *widget);
const ZelBackgrounds &zelBackgrounds(const QWidget *widget);
bool isDark(const QWidget *widget);
} // namespace ZelThemeContext

} // namespace zel
