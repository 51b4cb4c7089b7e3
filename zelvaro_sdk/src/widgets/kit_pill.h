/*
 * Declares a small status pill whose colour choice is a static function, so it can be asked for
 * without a widget. The tone and the two flags are fixed at construction and kept, because styling
 * and painting both need them again later.
 */
#pragma once

#include "kit_tone.h"
#include "zel_widget.h"

#include <optional>

class QLabel;

namespace zel {

class ZelIcon;

// A fully rounded pill with an icon and an optional text, coloured by tone.
class KitPill : public ZelWidget
{
    Q_OBJECT
public:
    KitPill(QString iconPath, QString text, KitTone tone, bool solid = false, bool compact = false,
            QWidget *parent = nullptr);

    struct Colors
    {
        ZelColor background;
        ZelColor content;
        // No value means the box is painted without an outline.
        std::optional<ZelColor> border;
    };
    static Colors colorsFor(const ZelColors &c, KitTone tone, bool solid);

    bool showsText() const { return !m_text.isEmpty(); }
    // Null when the pill was built with an empty text; see showsText().
    QLabel *label() const { return m_label; }
    ZelIcon *icon() const { return m_icon; }

protected:
    void applyTheme() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Kept besides the label, since applyTheme measures it to size the label.
    QString m_text;
    KitTone m_tone;
    bool m_solid;
    bool m_compact;
    ZelIcon *m_icon;
    QLabel *m_label = nullptr;
};

} // namespace zel
