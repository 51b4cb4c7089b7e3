#pragma once

#include "zel_widget.h"

#include <QList>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace qam {
class QuickActionMenu;
}

namespace zel {

class ZelFloatingButton;

// The frame of the SDK's full pages: the page background, an optional
// transparent app bar (centred title, back or leading button, trailing
// actions), the body under an optional maximum width, a floating button and a
// blocking loading layer. A tap on the page outside a field drops the keyboard
// focus. It keeps no state of its own.
class ZelPage : public ZelWidget
{
    Q_OBJECT
public:
    // One app-bar action.
    struct Trailing
    {
        QString icon;
        QString tooltip;
        std::function<void()> onTap;
    };

    struct Options
    {
        std::optional<QString> title;
        // Replaces the back arrow; shown even when there is nothing to go back to.
        QString leadingIcon;
        QList<Trailing> trailing;
        // Owned by the page once given.
        ZelFloatingButton *floatingButton = nullptr;
        // What the leading button does; default: back to the previous page.
        std::function<void()> leadingAction;
        bool loading = false;
        bool withAppBar = true;
        std::optional<double> maxWidth;
        // In a bare page, keep the body above an on-screen keyboard (none on
        // the desktop: the body keeps its whole height).
        bool keyboardPadding = false;
    };

    ZelPage(QWidget *body, Options options, QWidget *parent = nullptr);
    explicit ZelPage(QWidget *body, QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const;

    const Options &options() const { return m_options; }
    QWidget *body() const { return m_body; }
    // None for a bare page.
    QWidget *appBar() const { return m_appBar; }
    QLabel *titleLabel() const { return m_title; }
    // A new title (a language change): the bar sizes the label for it again.
    void setTitle(const QString &title);
    // The back or leading button; none when it is not shown.
    QToolButton *leadingButton() const;
    QList<QToolButton *> trailingButtons() const { return m_trailing; }
    QWidget *loadingLayer() const { return m_loading; }
    // The area whose taps drop the focus (the body's surroundings).
    QWidget *tapArea() const { return m_tapArea; }
    // The host of the quick-action overlay menus of the page's content.
    qam::QuickActionMenu *quickActionMenu() const { return m_quickActions; }

protected:
    void showEvent(QShowEvent *event) override;
    void retranslate() override;
    void applyTheme() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *buildBody(QWidget *body);
    void refreshLeading();
    void placeOverlays();

    Options m_options;
    QWidget *m_body;
    QWidget *m_stack;
    QWidget *m_appBar = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_leading = nullptr;
    QList<QToolButton *> m_trailing;
    QWidget *m_tapArea = nullptr;
    QWidget *m_loading;
    qam::QuickActionMenu *m_quickActions = nullptr;
};

} // namespace zel
