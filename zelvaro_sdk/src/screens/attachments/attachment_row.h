#pragma once

#include "models/attachment.h"
#include "zel_widget.h"

#include <functional>

class QLabel;
class QTimer;

namespace zel {

class ZelIcon;

// One file of an actor's list: its kind glyph, the title above the size, and
// the time it was added ("HH:mm"). A click opens it; a long press, a right
// click or the menu key opens its menu.
class AttachmentRow : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 56;
    static constexpr int kLongPressMs = 500;

    AttachmentRow(Attachment attachment, std::function<void()> onOpen, std::function<void()> onMenu,
                  QWidget *parent = nullptr);

    // The glyph of the attachment's media kind.
    static QString glyphFor(const Attachment &attachment);

    const Attachment &attachment() const { return m_attachment; }
    ZelIcon *icon() const { return m_icon; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *sizeLabel() const { return m_size; }
    QLabel *timeLabel() const { return m_time; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void elideTitle();

    Attachment m_attachment;
    std::function<void()> m_onOpen;
    std::function<void()> m_onMenu;
    ZelIcon *m_icon;
    QLabel *m_title;
    QLabel *m_size;
    QLabel *m_time;
    QTimer *m_longPress;
    bool m_down = false;
    bool m_longPressed = false;
};

} // namespace zel
