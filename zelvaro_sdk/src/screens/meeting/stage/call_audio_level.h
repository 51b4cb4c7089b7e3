#pragma once

#include "widgets/zel_widget.h"

namespace zel {

// Five rising bars with as many lit as the level (0 to 1) reaches.
class CallAudioLevel : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kBars = 5;

    CallAudioLevel(double level, int height = 14, int barWidth = 3, bool dark = true,
                   QWidget *parent = nullptr);

    // Lit bars for a level: 0 when not finite, else round(clamp(level, 0, 1) * 5).
    static int lit(double level);

    void setLevel(double level);
    double level() const { return m_level; }
    ZelColor litColor() const;
    ZelColor unlitColor() const;
    QSize sizeHint() const override;

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_level;
    int m_height;
    int m_barWidth;
    bool m_dark;
};

} // namespace zel
