#pragma once

#include <QPointer>
#include <QWidget>

#include "screens/settings/update_gate.h"

class QStackedWidget;

namespace zel {

class ConnectionNotice;
class ZelAnimatedTheme;
class ZelLocalizationScope;
class ZelThemeScope;

// The root router view: applies the user's theme and language, hosts the
// router's pages (each wrapped in the update gate) and reports every visible
// screen once.
class ZelRootView : public QWidget
{
    Q_OBJECT
public:
    explicit ZelRootView(QWidget *parent = nullptr);
    ~ZelRootView() override;

    QStackedWidget *pages() const { return m_pages; }
    QString lastLoggedScreen() const { return m_lastLogged; }
    ZelAnimatedTheme *themeBlend() const { return m_themeBlend; }
    ConnectionNotice *connectionNotice() const { return m_connection; }

    // The screen log: reports the visible screen when it changed.
    void logScreen();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applySettings();

    QStackedWidget *m_pages;
    ZelThemeScope *m_theme;
    ZelAnimatedTheme *m_themeBlend;
    ZelLocalizationScope *m_l10n;
    ConnectionNotice *m_connection = nullptr;
    QString m_lastLogged;
    bool m_firstFrame = false;
};

} // namespace zel
