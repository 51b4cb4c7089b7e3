#pragma once

#include "screens/meeting/stage/call_stage.h"
#include "widgets/zel_widget.h"

#include <functional>
#include <optional>

namespace zel {

// Passes a compact flag down to every call control below it.
class CallControlDensity : public QWidget
{
    Q_OBJECT
public:
    explicit CallControlDensity(QWidget *child, bool compact, QWidget *parent = nullptr);

    bool compact() const { return m_compact; }
    // Rebuilds every control below that asked for the flag.
    void setCompact(bool compact);
    // The flag of the nearest density above the widget; false without one.
    static bool compactOf(const QWidget *widget);

private:
    bool m_compact;
};

// A round icon button of the call controls, in one of four tones, drawn on
// the dark stage or on a themed page.
class CallControlButton : public ZelWidget
{
    Q_OBJECT
public:
    struct Colors
    {
        ZelColor background, foreground, highlight;
        bool operator==(const Colors &) const = default;
    };
    struct Metrics
    {
        int size;
        int iconSize;
        bool operator==(const Metrics &) const = default;
    };

    CallControlButton(QString icon, QString tooltip, CallButtonTone tone,
                      std::function<void()> action, int size = 56, int iconSize = 24,
                      bool stage = true, std::optional<bool> toggled = std::nullopt,
                      QWidget *parent = nullptr);

    // A compact density turns 50 into 44 and every icon into 20.
    static Metrics metrics(int size, int iconSize, bool compact);
    // Background, foreground and the hover and pressed highlight; `themed` is
    // the current theme's table, used off the stage.
    static Colors colorsFor(CallButtonTone tone, bool stage, const ZelColors &themed);

    void setTone(CallButtonTone tone);
    void setIcon(const QString &icon);
    void setToggled(std::optional<bool> toggled);
    CallButtonTone tone() const { return m_tone; }
    QString icon() const { return m_icon; }
    std::optional<bool> toggled() const { return m_toggled; }
    Metrics currentMetrics() const { return m_metrics; }
    Colors currentColors() const;
    // Reads the density again (the density calls it when its flag changes).
    void updateDensity();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    CallButtonTone m_tone;
    int m_size;
    int m_iconSize;
    bool m_stage;
    bool m_hovered = false;
    std::optional<bool> m_toggled;
    Metrics m_metrics;
};

} // namespace zel
