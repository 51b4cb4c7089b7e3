#pragma once

#include "zel_theme_context.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace zel {

// Base of the SDK's views: token access, and one place where a view restyles
// itself (first polish, a new parent, a theme change) and reads its texts again
// (a language change).
class ZelWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ZelWidget(QWidget *parent = nullptr);

protected:
    const ZelColors &zel() const { return ZelThemeContext::zel(this); }
    const ZelTextTheme &zelText() const { return ZelThemeContext::zelText(this); }
    const ZelShadows &zelShadows() const { return ZelThemeContext::zelShadows(this); }
    const ZelBackgrounds &zelBackgrounds() const { return ZelThemeContext::zelBackgrounds(this); }
    bool isDark() const { return ZelThemeContext::isDark(this); }

    // Sets fonts and colours of child widgets from the tokens.
    virtual void applyTheme() {}
    // Sets texts that come from the catalogue.
    virtual void retranslate() {}

    // A tap (press and release inside) runs the action; a widget with one is a button.
    void setTapAction(std::function<void()> action);
    bool hasTapAction() const { return bool(m_tap); }
    bool isPressed() const { return m_pressed; }

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // A focused view with a tap action runs it on Space, Return and Enter.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void()> m_tap;
    bool m_pressed = false;
};

// Gives a label a text style and colour; labels of the SDK show plain text.
void zelStyleLabel(QLabel *label, const ZelTextStyle &style, ZelColor color);
// A label for plain text in the given style.
QLabel *zelMakeLabel(const QString &text, QWidget *parent = nullptr);

} // namespace zel
