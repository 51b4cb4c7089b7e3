#pragma once

#include "core/callkit/transcript/transcript_entry.h"
#include "widgets/zel_widget.h"

class QLabel;

class QVariantAnimation;

namespace zel {

// The speaker avatar of caption and transcript lines: the name's initials,
// covered by the user's picture when the avatar id is above 0.
class TranscriptAvatar : public ZelWidget
{
    Q_OBJECT
public:
    TranscriptAvatar(qint64 saId, QString name, double size, QWidget *parent = nullptr);
    bool hasPicture() const { return m_picture; }
    QSize sizeHint() const override;

private:
    double m_size;
    bool m_picture = false;
};

// The text of a caption: the settled part bright, the rest faded; laid out
// once per width.
class CaptionText : public ZelWidget
{
    Q_OBJECT
public:
    CaptionText(QString text, int stable, double scale, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    int stable() const { return m_stable; }
    double fontSize() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    int m_stable;
    double m_scale;
};

// One caption line: avatar beside the speaker's name and the text; read by
// assistive technology as one unit.
class CaptionLine : public ZelWidget
{
    Q_OBJECT
public:
    CaptionLine(TranscriptEntry entry, double scale, bool faded, bool mine,
                QWidget *parent = nullptr);
    const TranscriptEntry &entry() const { return m_entry; }
    bool faded() const { return m_faded; }
    static constexpr int kFadeMs = 300;
    static constexpr double kFadedOpacity = 0.6;
    // The opacity it is drawn at now: 0.6 when faded, else 1.0, or on the
    // way there.
    double opacity() const { return m_opacity; }
    // The opacity it had as the row it takes over: it moves from there to its
    // own over kFadeMs.
    void fadeFrom(double from);
    QVariantAnimation *fade() const { return m_fade; }
    // The shown name, empty when none.
    QString shownName() const;
    CaptionText *textView() const { return m_text; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    TranscriptEntry m_entry;
    void setOpacity(double opacity);

    bool m_faded;
    bool m_mine;
    double m_opacity = 1.0;
    QVariantAnimation *m_fade = nullptr;
    QLabel *m_name;
    CaptionText *m_text;
};

} // namespace zel
