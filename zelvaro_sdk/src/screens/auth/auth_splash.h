#pragma once

#include "widgets/zel_widget.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zel {

// The full-width filled sign-in button, at least 48 high; "Login" unless
// another label is given.
class AuthSignInButton : public ZelWidget
{
    Q_OBJECT
public:
    AuthSignInButton(std::function<void()> onPressed, std::optional<QString> label = std::nullopt,
                     QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    std::optional<QString> m_label;
    QPushButton *m_button;
};

// The sign-in splash: logo, brand name, a message (the tagline unless given)
// and either the given button or a small progress indicator.
class AuthSplash : public ZelWidget
{
    Q_OBJECT
public:
    AuthSplash(AuthSignInButton *button = nullptr, std::optional<QString> message = std::nullopt,
               QWidget *parent = nullptr);

    QString messageText() const;
    AuthSignInButton *button() const { return m_button; }
    // Puts a widget at the bottom of the column, under the button or the
    // progress indicator (a way out of a wait).
    void addFooter(QWidget *widget);
    QWidget *progress() const { return m_progress; }

protected:
    void applyTheme() override;
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_message;
    AuthSignInButton *m_button;
    QWidget *m_progress = nullptr;
    QVBoxLayout *m_column;
    QLabel *m_brand;
    QLabel *m_text;
};

} // namespace zel
