#pragma once

#include "zel_widget.h"

#include <optional>

class QLabel;

namespace zel {

class ZelIcon;

enum class KitEsignState { action, busy, signed_, waiting, rejected, done };

// An e-signature status chip; in state `busy` a small ring replaces the icon.
class KitEsignChip : public ZelWidget
{
    Q_OBJECT
public:
    KitEsignChip(KitEsignState state, QString iconPath, QString label,
                 std::function<void()> onTap = {}, QWidget *parent = nullptr);

    struct Colors
    {
        ZelColor background, foreground;
        std::optional<ZelColor> border;
    };
    static Colors colorsFor(const ZelColors &c, KitEsignState state);
    bool showsRing() const { return m_state == KitEsignState::busy; }
    QString label() const;
    // Another text in the same state (a new language's words and digits).
    void setLabel(const QString &label);

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect chipRect() const;
    KitEsignState m_state;
    ZelIcon *m_icon;
    QWidget *m_ring;
    QLabel *m_label;
};

} // namespace zel
