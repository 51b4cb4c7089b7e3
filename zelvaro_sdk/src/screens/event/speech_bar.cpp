/*
 * Shows the state of a DescriptionSpeaker and turns taps into calls on it. Control runs one way
 * round: a button calls the speaker, the speaker emits changed, and refresh() copies position,
 * length, progress, speed and play state into the widgets. The bar keeps no playback state of its
 * own. The speaker is held through a QPointer, so it may be destroyed first; the code checks for
 * that before each use.
 */
#include "screens/event/speech_bar.h"

#include "app_localizations.h"
#include "core/speech/description_speaker.h"
#include "utils/detached.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {
class TapIcon : public ZelWidget
{
public:
    // Centres the icon in a 44 px square that takes the tap, so the target is larger than the 24
    // px icon that iconButton() passes in.
    TapIcon(ZelIcon *icon, std::function<void()> action)
    {
        setFixedSize(44, 44);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setTapAction(std::move(action));
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(icon, 0, Qt::AlignCenter);
    }
};

// A 4 px bar with fully rounded ends.
class ProgressLine : public ZelWidget
{
public:
    // Finished share of the track, from 0 to 1. It is a plain field, so whoever sets it must also
    // call update() to get a repaint.
    double value = 0;
    QSize sizeHint() const override { return {120, 4}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, (height() - 4) / 2.0, width(), 4);
        QPainterPath back;
        back.addRoundedRect(track, 2, 2);
        p.fillPath(back, zel().surfaceMuted.q());
        QPainterPath done;
        // The finished part starts at the track's left edge and is drawn over it: a 120 px track
        // at 0.25 gets 30 px.
        done.addRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * value, 4)), 2, 2);
        p.fillPath(done, zel().primary.accent.q());
    }
};
} // namespace

// Integer division drops the started second, and minutes are not carried into hours: 59999 ms
// gives "0:59" and 3600000 ms gives "60:00".
QString SpeechBar::fmt(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    return QString::number(seconds / 60) + QLatin1Char(':') +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The 'g' format leaves out trailing zeros, so 1.0 first becomes "1" and needs ".0" added to give
// "1.0x", while 0.75 gives "0.75x" directly.
QString SpeechBar::speedText(double speed)
{
    QString text = QString::number(speed, 'g', 15);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text + QLatin1Char('x');
}

SpeechBar::SpeechBar(DescriptionSpeaker *speaker, QWidget *parent)
    : ZelWidget(parent)
    , m_speaker(speaker)
{
    setObjectName(QStringLiteral("speech-bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 4);
    column->setSpacing(4);

    auto *times = new QHBoxLayout;
    times->setSpacing(8);
    m_position = zelMakeLabel(QString());
    m_position->setObjectName(QStringLiteral("speech-position"));
    m_total = zelMakeLabel(QString());
    m_total->setObjectName(QStringLiteral("speech-total"));
    m_progress = new ProgressLine;
    m_progress->setFixedHeight(4);
    times->addWidget(m_position);
    times->addWidget(m_progress, 1, Qt::AlignVCenter);
    times->addWidget(m_total);
    column->addLayout(times);

    auto *controls = new QHBoxLayout;
    m_speed = new QToolButton;
    m_speed->setObjectName(QStringLiteral("speech-speed"));
    m_speed->setAutoRaise(true);
    // The menu is made when first opened: a popup window made early would be
    // a window of its own before the bar is shown.
    connect(m_speed, &QToolButton::clicked, this, [this] {
        QMenu *menu = speedMenu();
        menu->popup(m_speed->mapToGlobal(QPoint(0, m_speed->height())));
    });
    controls->addWidget(m_speed);
    controls->addStretch(1);
    // The button callbacks hold this guarded pointer instead of a bare this, and test both the bar
    // and its speaker before each call.
    const QPointer<SpeechBar> self(this);
    controls->addWidget(
        iconButton(QStringLiteral("speech-prev"), "media__player_previous.svg", [self] {
            if (self && self->m_speaker)
                self->m_speaker->skip(-1);
        }));
    m_toggle = iconButton(QStringLiteral("speech-toggle"), "media__player_play.svg", [self] {
        if (self && self->m_speaker)
            self->m_speaker->toggle();
    });
    // iconButton() returns only the outer widget, so the icon is looked up inside it; refresh()
    // needs it to switch between play and pause.
    m_toggleIcon = m_toggle->findChild<ZelIcon *>();
    controls->addWidget(m_toggle);
    controls->addWidget(iconButton(QStringLiteral("speech-next"), "media__player_next.svg", [self] {
        if (self && self->m_speaker)
            self->m_speaker->skip(1);
    }));
    controls->addStretch(1);
    controls->addWidget(iconButton(QStringLiteral("speech-stop"), "interface__close.svg", [self] {
        if (self && self->m_speaker)
            self->m_speaker->stop();
    }));
    column->addLayout(controls);

    if (m_speaker)
        connect(m_speaker, &DescriptionSpeaker::changed, this, &SpeechBar::refresh);
    // Sets the first texts and visibility. It must come after the controls row has joined the
    // column: only then are the buttons children of the bar, and retranslate() finds them by
    // object name.
    refresh();
}

// The key becomes the object name, by which button() finds the widget again.
QWidget *SpeechBar::iconButton(const QString &key, const char *icon, std::function<void()> action)
{
    auto *button = new TapIcon(new ZelIcon(zelIconPath(icon), 24), std::move(action));
    button->setObjectName(key);
    return button;
}

// Builds the menu once and returns the same one afterwards; the bar owns it as parent. Each action
// carries its speed as data, which refresh() compares with the speaker's speed to set the check
// marks.
QMenu *SpeechBar::speedMenu()
{
    if (m_menu)
        return m_menu;
    m_menu = new QMenu(this);
    for (double s : kSpeeds) {
        QAction *action = m_menu->addAction(speedText(s));
        action->setCheckable(true);
        action->setData(s);
        action->setChecked(m_speaker && qFuzzyCompare(s, m_speaker->speed()));
        // setSpeed() is started without waiting for it; the label and check marks follow when the
        // speaker emits changed.
        connect(action, &QAction::triggered, this, [this, s] {
            if (m_speaker)
                detached(m_speaker->setSpeed(s), QStringLiteral("read aloud speed"));
        });
    }
    return m_menu;
}

QWidget *SpeechBar::button(const QString &key) const
{
    return findChild<QWidget *>(key);
}

// Visibility is settled before the null check, so a bar without a speaker is hidden and the
// remaining steps are skipped.
void SpeechBar::refresh()
{
    const bool active = m_speaker && m_speaker->isActive();
    setVisible(active);
    if (!m_speaker)
        return;
    m_position->setText(fmt(m_speaker->positionMs()));
    m_total->setText(fmt(m_speaker->totalMs()));
    // The member is a plain QWidget because ProgressLine is known only in this source file; the
    // cast holds since the constructor always creates that type.
    static_cast<ProgressLine *>(m_progress)->value = m_speaker->progress();
    m_progress->update();
    m_speed->setText(speedText(m_speaker->speed()));
    if (m_menu) {
        for (QAction *action : m_menu->actions())
            action->setChecked(qFuzzyCompare(action->data().toDouble(), m_speaker->speed()));
    }
    m_toggleIcon->setAssetPath(
        zelIconPath(m_speaker->isPlaying() ? "media__player_pause.svg" : "media__player_play.svg"));
    // The toggle's tooltip depends on the play state, so the texts are renewed on each refresh and
    // not only when the language changes.
    retranslate();
}

// The results of button() are used without a check, so the keys here must stay equal to those
// given in the constructor.
void SpeechBar::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_speed->setToolTip(t.eventSpeechSpeed());
    button(QStringLiteral("speech-prev"))->setToolTip(t.eventSpeechPrevious());
    button(QStringLiteral("speech-next"))->setToolTip(t.eventSpeechNext());
    button(QStringLiteral("speech-stop"))->setToolTip(t.eventSpeechStop());
    const bool playing = m_speaker && m_speaker->isPlaying();
    m_toggle->setToolTip(playing ? t.eventSpeechPause() : t.eventSpeechPlay());
}

void SpeechBar::applyTheme()
{
    for (QLabel *label : {m_position, m_total})
        zelStyleLabel(label, zelText().labelSmall, zel().textSecondary);
    // Changing a copy of the current palette, and below of the font, keeps their other settings.
    QPalette pal = m_speed->palette();
    pal.setColor(QPalette::ButtonText, zel().primary.accent);
    m_speed->setPalette(pal);
    QFont f = m_speed->font();
    f.setPixelSize(int(zelText().labelLarge.size));
    m_speed->setFont(f);
    m_toggleIcon->setColor(zel().primary.accent);
}

void SpeechBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), zel().surface.q());
    // The 1 px top border goes on after the background, which would otherwise cover it.
    p.fillRect(QRect(0, 0, width(), 1), zel().border.q());
}

} // namespace zel
