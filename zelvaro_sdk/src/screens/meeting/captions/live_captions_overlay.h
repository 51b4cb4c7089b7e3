#pragma once

#include "core/callkit/transcript/call_transcript_store.h"
#include "core/callkit/transcript/caption_settings.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointer>

#include <functional>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace zel {

class CaptionLine;

// The last few things said, over the call stage, while captions are visible:
// the recent caption lines of the store as the settings want them, the newest
// final line for its hold, a waiting hint for 4 s after captions come on.
// A tap opens the transcript, a long press the caption settings.
class LiveCaptionsOverlay : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kHintMs = 4000;
    static constexpr qint64 kLongPressMs = 500;
    static constexpr int kMaxWidth = 640;
    static constexpr int kMargin = 16;
    // A change between nothing, the waiting hint and lines fades the panel
    // and moves its height over this time, from the edge it sits at.
    static constexpr int kSwitchMs = 300;

    LiveCaptionsOverlay(CallTranscriptStore *store, CaptionSettings *settings, qint64 myUserId,
                        std::function<void()> onTap, std::function<void()> onLongPress,
                        qint64 holdMs = 6000, Clock &clock = Clock::system(),
                        QWidget *parent = nullptr);
    ~LiveCaptionsOverlay() override;

    void setStore(CallTranscriptStore *store);
    void setSettings(CaptionSettings *settings);
    // Hidden whatever it holds (the side panel shows the transcript itself).
    void setSuppressed(bool suppressed);

    // What the overlay shows now.
    QList<CaptionLine *> lines() const;
    bool showsHint() const;
    bool showsNothing() const;
    bool solidPanel() const;
    // The switch between contents under way (stopped when none is).
    QVariantAnimation *switchAnimation() const { return m_switch; }
    // The panel's opacity now (1 when no switch is under way).
    double panelOpacity() const;
    bool expiryPending() const { return m_expiryTimer != 0; }
    // Where the overlay sits in a stage of that size (top or bottom, centred).
    static QRect placement(const QSize &stage, CaptionPosition position, int height);
    // Hands the placing to the stage: its box for a height in a stage of that
    // size (empty: the overlay's own rule above).
    using Placer = std::function<QRect(const QSize &stage, int height)>;
    void setPlacer(Placer placer);

protected:
    void applyTheme() override;
    void retranslate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void settingsChanged();
    void rebuild();
    void scheduleExpiry(const QList<TranscriptEntry> &lines);
    void place();
    void cancel(Clock::TimerId &timer);

    QPointer<CallTranscriptStore> m_store;
    QPointer<CaptionSettings> m_settings;
    qint64 m_myUserId;
    std::function<void()> m_onTap;
    std::function<void()> m_onLongPress;
    Placer m_placer;
    qint64 m_holdMs;
    Clock &m_clock;
    Clock::TimerId m_expiryTimer = 0;
    bool m_showHint = false;
    Clock::TimerId m_hintTimer = 0;
    Clock::TimerId m_pressTimer = 0;
    bool m_longPressed = false;
    bool m_wasVisible = false;
    QMetaObject::Connection m_storeLink;
    QMetaObject::Connection m_settingsLink;
    enum class Content { nothing, hint, lines };
    void switchTo(Content next, int fromHeight);
    void switchStep();
    int naturalHeight(int width) const;

    QVariantAnimation *m_switch;
    Content m_content = Content::nothing;
    int m_fromHeight = 0;
    QPointer<ZelWidget> m_leaving; // the panel that fades out to nothing
    ZelWidget *m_panel = nullptr;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_hint = nullptr;
    QList<CaptionLine *> m_lines;
    bool m_solid = true;
    bool m_suppressed = false;
};

// The closed-captions switch of the call stage: on an accent circle while
// captions are visible, on a glass circle otherwise.
class CaptionsToggleButton : public ZelWidget
{
    Q_OBJECT
public:
    explicit CaptionsToggleButton(CaptionSettings *settings, QWidget *parent = nullptr);
    bool isOn() const;
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void retranslate() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<CaptionSettings> m_settings;
};

} // namespace zel
