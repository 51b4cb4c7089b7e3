#pragma once

#include "zel_widget.h"

#include <QAbstractButton>

namespace zel {

// The composer's 44 x 44 icon buttons. `plain`: the icon in the secondary
// colour; `toggle`: a checkable button with the accent background and the
// on-accent icon while checked (the ask-AI switch); `send`: a round accent
// button. The tooltip is also the accessible name.
class ComposerButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Look { plain, toggle, send };
    static constexpr int kSize = 44;
    static constexpr int kIconSize = 22;

    ComposerButton(QString assetPath, QString tooltip, Look look, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    QString assetPath() const { return m_asset; }
    void setTooltipText(const QString &text);
    // The send button's state for assistive technology only: a tap still runs.
    void setSendEnabled(bool enabled);
    bool sendEnabled() const { return m_sendEnabled; }

    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_asset;
    Look m_look;
    bool m_sendEnabled = true;
};

} // namespace zel
