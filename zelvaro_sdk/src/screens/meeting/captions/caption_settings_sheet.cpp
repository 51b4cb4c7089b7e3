/*
 * Shows the caption settings with a live preview and writes changes back to a CaptionSettings
 * object. Controls send their change to the settings, whose changed signal runs sync, and sync
 * sets the controls from the stored values and makes the preview again. The views are made once in
 * build, without texts; retranslate fills those in and applyTheme styles the labels.
 * showCaptionSettings loads the settings before it opens the sheet, then waits for the sheet to
 * end.
 */
#include "screens/meeting/captions/caption_settings_sheet.h"

#include "app_localizations.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/stage/call_stage.h"
#include "theme/zel_theme_context.h"
#include "widgets/kit_choice_segments.h"
#include "utils/shared_result.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>

#include <cmath>

namespace zel {

namespace {

// A rounded box of the sheet: a group of rows, or the preview.
class SheetBox : public ZelWidget
{
public:
    // The fill is a function asked on each paint, so a changed theme or setting needs a repaint
    // and no new colour has to be handed over.
    explicit SheetBox(std::function<ZelColor(const ZelColors &)> fill, QWidget *parent = nullptr)
        : ZelWidget(parent)
        , m_fill(std::move(fill))
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(path, m_fill(zel()).q());
    }

private:
    std::function<ZelColor(const ZelColors &)> m_fill;
};

} // namespace

// A tap reports the opposite of the current state but does not flip the switch. It moves when
// setOn is called, which sync does once the settings have changed, so the switch shows the stored
// value and not the wish.
CaptionSettingSwitch::CaptionSettingSwitch(bool on, std::function<void(bool)> onChanged,
                                           QWidget *parent)
    : ZelWidget(parent)
    , m_on(on)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTapAction([this, onChanged = std::move(onChanged)] {
        if (onChanged)
            onChanged(!m_on);
    });
}

void CaptionSettingSwitch::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    update();
}

void CaptionSettingSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? CallStage::accent().solid.q() : zel().controlBorder.q());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob leaves 2 px to the track above and below: a track 24 px high gets a 20 px knob. The
    // same gap is kept at the end where the knob rests.
    const double d = track.height() - 4;
    const double x = m_on ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(CallStage::white().q());
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

TranscriptEntry CaptionSettingsSheet::sampleEntry(const QString &text, const QString &speaker)
{
    // The ids and the date are constants, so the sample depends on neither the clock nor a real
    // call.
    return TranscriptEntry::make(QStringLiteral("preview"), -2, -1, speaker, text,
                                 QDateTime(QDate(2026, 1, 1), QTime(0, 0)), false, std::nullopt,
                                 std::nullopt, int(text.size()), false);
}

CaptionSettingsSheet::CaptionSettingsSheet(CaptionSettings *settings, QWidget *parent)
    : ZelWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("CaptionSettingsSheet"));
    // The sheet is drawn in the call stage's dark theme wherever it opens.
    new ZelThemeScope(this, ZelTheme::dark());
    // Has to come before retranslate, which swaps out controls made here, and before sync, which
    // writes to them.
    build();
    if (settings)
        connect(settings, &CaptionSettings::changed, this, &CaptionSettingsSheet::sync);
    retranslate();
    applyTheme();
    sync();
}

// Makes the views in the order they appear from top to bottom. Labels stay empty and switches
// start off; the values come from sync.
void CaptionSettingsSheet::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The body takes the width of the viewport, so with the horizontal bar off the content scrolls
    // just vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // The sheet paints its own surface behind the scrolling column.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                         "{ background: transparent; }"));
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(20, 12, 20, 20);
    m_column->setSpacing(12);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The callbacks hold a guarded pointer because the settings may be destroyed before the sheet;
    // a change then does nothing.
    QPointer<CaptionSettings> settings = m_settings;
    auto change = [settings](CaptionSettings::Update u) {
        if (settings)
            settings->update(u);
    };
    // Makes an empty label and notes which function gives its text, so that retranslate can fill
    // it in again later. The parameter is a plain function pointer, so the lambdas passed here
    // must not capture anything.
    auto label = [this](QString (*text)(const AppLocalizations &)) {
        auto *l = zelMakeLabel(QString());
        m_labels.append({l, text});
        return l;
    };
    auto row = [](QWidget *start, QWidget *end) {
        auto *w = new QWidget;
        auto *r = new QHBoxLayout(w);
        r->setContentsMargins(0, 0, 0, 0);
        r->addWidget(start, 1);
        r->addWidget(end, 0, Qt::AlignRight | Qt::AlignVCenter);
        return w;
    };
    // The box joins the column as soon as this is called, so the order of the calls is the order
    // on screen.
    auto group = [this]() {
        auto *box = new SheetBox([](const ZelColors &c) { return c.surfaceSubtle; });
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(16, 12, 16, 12);
        v->setSpacing(12);
        m_column->addWidget(box);
        return v;
    };

    m_title = label([](const AppLocalizations &t) { return t.captionSettingsTitle(); });
    m_title->setObjectName(QStringLiteral("captionSettingsTitle"));
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    m_column->addWidget(m_title);

    // Reads the settings at paint time, so rebuildPreview needs just an update() to show a new
    // background. Without settings it falls back to the solid panel, as previewSolid does.
    m_previewBox = new SheetBox([settings](const ZelColors &) {
        return settings && !settings->solidBackground() ? CallStage::white().withOpacity(0.12)
                                                        : CallStage::captionPanel();
    });
    m_previewBox->setObjectName(QStringLiteral("captionSettingsPreview"));
    auto *previewColumn = new QVBoxLayout(m_previewBox);
    previewColumn->setContentsMargins(16, 12, 16, 12);
    m_column->addWidget(m_previewBox);

    QVBoxLayout *first = group();
    auto *sizeHead = new QWidget;
    auto *sizeRow = new QHBoxLayout(sizeHead);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->addWidget(label([](const AppLocalizations &t) { return t.captionSettingsTextSize(); }),
                       1);
    m_sizeValue = zelMakeLabel(QString());
    m_sizeValue->setObjectName(QStringLiteral("captionSizeValue"));
    sizeRow->addWidget(m_sizeValue);
    first->addWidget(sizeHead);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("captionSizeSlider"));
    // The slider counts positions in kScales and not the scales themselves, so the last valid
    // value is the size less one and any stop can be used as an index.
    m_slider->setRange(0, int(std::size(CaptionSettings::kScales)) - 1);
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    connect(m_slider, &QSlider::valueChanged, this, [change](int stop) {
        change(CaptionSettings::Update{.scale = CaptionSettings::kScales[stop]});
    });
    first->addWidget(m_slider);

    m_background = new KitChoiceSegments(QVariant(), {}, {});
    first->addWidget(
        row(label([](const AppLocalizations &t) { return t.captionSettingsBackground(); }),
            m_background));
    m_position = new KitChoiceSegments(QVariant(), {}, {});
    first->addWidget(row(
        label([](const AppLocalizations &t) { return t.captionSettingsPosition(); }), m_position));

    QVBoxLayout *second = group();
    m_onJoin = new CaptionSettingSwitch(
        false, [change](bool on) { change(CaptionSettings::Update{.onJoin = on}); });
    m_onJoin->setObjectName(QStringLiteral("captionOnJoin"));
    second->addWidget(
        row(label([](const AppLocalizations &t) { return t.captionSettingsOnJoin(); }), m_onJoin));
    m_showMine = new CaptionSettingSwitch(
        false, [change](bool on) { change(CaptionSettings::Update{.showMine = on}); });
    m_showMine->setObjectName(QStringLiteral("captionShowMine"));
    second->addWidget(row(
        label([](const AppLocalizations &t) { return t.captionSettingsShowMine(); }), m_showMine));
    // Numerals need no translation, so this control is complete here and survives a change of
    // language.
    m_lines = new KitChoiceSegments(
        QVariant(),
        {{QVariant(1), QString(), QStringLiteral("1")},
         {QVariant(2), QString(), QStringLiteral("2")},
         {QVariant(3), QString(), QStringLiteral("3")}},
        [change](const QVariant &v) { change(CaptionSettings::Update{.lines = v.toInt()}); });
    m_lines->setObjectName(QStringLiteral("captionLines"));
    second->addWidget(
        row(label([](const AppLocalizations &t) { return t.captionSettingsLines(); }), m_lines));

    QVBoxLayout *third = group();
    m_chatPopups = new CaptionSettingSwitch(
        false, [change](bool on) { change(CaptionSettings::Update{.chatPopups = on}); });
    m_chatPopups->setObjectName(QStringLiteral("captionChatPopups"));
    third->addWidget(
        row(label([](const AppLocalizations &t) { return t.captionSettingsChatPopups(); }),
            m_chatPopups));
    // Takes up spare height at the bottom, so the groups keep together at the top of a tall sheet.
    m_column->addStretch(1);
}

void CaptionSettingsSheet::retranslate()
{
    // May be called before build has made the views; the constructor calls it again afterwards.
    if (!m_title)
        return;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    for (const auto &[label, text] : std::as_const(m_labels))
        label->setText(text(t));
    // The two-way choices carry their texts; they are made again in this language.
    QPointer<CaptionSettings> settings = m_settings;
    // Puts a fresh control in the old one's place in the row. replaceWidget hands back the old
    // layout item, which the caller must delete, and that item does not own its widget, so the
    // widget is deleted separately. The slot is a reference, so the member ends up pointing at the
    // new control. The deletion is immediate, so this must not run inside a callback of the
    // control being replaced.
    auto replace = [this](KitChoiceSegments *&slot, KitChoiceSegments *fresh) {
        fresh->setObjectName(slot->objectName());
        delete slot->parentWidget()->layout()->replaceWidget(slot, fresh);
        delete slot;
        slot = fresh;
    };
    auto *background = new KitChoiceSegments(
        QVariant(),
        {{QVariant(false), QString(), t.captionSettingsBackgroundLight()},
         {QVariant(true), QString(), t.captionSettingsBackgroundSolid()}},
        [settings](const QVariant &v) {
            if (settings)
                settings->update(CaptionSettings::Update{.solidBackground = v.toBool()});
        });
    // The name goes on the old control because replace copies it to the new one.
    m_background->setObjectName(QStringLiteral("captionBackground"));
    replace(m_background, background);
    // The position travels through the QVariant as an int and is cast back to the enum when
    // chosen; sync has to pass the same int for the choice to match.
    auto *position = new KitChoiceSegments(
        QVariant(),
        {{QVariant(int(CaptionPosition::bottom)), QString(), t.captionSettingsPositionBottom()},
         {QVariant(int(CaptionPosition::top)), QString(), t.captionSettingsPositionTop()}},
        [settings](const QVariant &v) {
            if (settings)
                settings->update(CaptionSettings::Update{.position = CaptionPosition(v.toInt())});
        });
    m_position->setObjectName(QStringLiteral("captionPosition"));
    replace(m_position, position);
    // The new controls start with an invalid QVariant as their choice, so the stored values have
    // to be set again.
    sync();
}

void CaptionSettingsSheet::applyTheme()
{
    if (!m_title)
        return; // the theme scope restyles before the views exist
    // The title is in m_labels too and first gets the body style; its own style must come after
    // the loop to win.
    for (const auto &[label, text] : std::as_const(m_labels))
        zelStyleLabel(label, zelText().bodyLarge, zel().textPrimary);
    zelStyleLabel(m_title, zelText().titleLarge, zel().textPrimary);
    zelStyleLabel(m_sizeValue, zelText().labelLarge, zel().textSecondary);
}

void CaptionSettingsSheet::sync()
{
    // Without settings there is nothing to show: the controls keep their first state and no
    // preview line is made.
    if (!m_settings)
        return;
    const CaptionSettings &s = *m_settings;
    // When the stored scale has no index, the slider rests on stop 1, while the label beside it
    // still shows the stored scale.
    const int stop = CaptionSettings::scaleIndex(s.scale()).value_or(1);
    {
        // Without the blocker setValue would emit valueChanged, which writes the stop's scale back
        // to the settings. That would replace a stored scale that is not one of the stops just
        // because the sheet was opened.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(stop);
    }
    m_sizeValue->setText(sizeLabel());
    m_background->setCurrent(QVariant(s.solidBackground()));
    m_position->setCurrent(QVariant(int(s.position())));
    m_lines->setCurrent(QVariant(s.lines()));
    m_onJoin->setOn(s.onJoin());
    m_showMine->setOn(s.showMine());
    m_chatPopups->setOn(s.chatPopups());
    rebuildPreview();
}

QString CaptionSettingsSheet::sizeLabel() const
{
    const double scale = m_settings ? m_settings->scale() : 1.0;
    // Rounding matters because the product may fall just short: 1.15 * 100 is slightly below 115
    // in a double, and a plain cast would show 114 %.
    return QString::number(qRound(scale * 100)) + QStringLiteral(" %");
}

void CaptionSettingsSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box(rect());
    // Stretched 20 px past the bottom edge, so just the upper corners look round.
    path.addRoundedRect(box.adjusted(0, 0, 0, 20), 20, 20);
    p.fillPath(path, zel().surfaceRaised.q());
}

bool CaptionSettingsSheet::previewSolid() const
{
    return !m_settings || m_settings->solidBackground();
}

void CaptionSettingsSheet::rebuildPreview()
{
    // The preview is a real CaptionLine, which takes its text and scale when constructed, so a
    // change means a new one. Deleting the old line also takes it out of the box's layout.
    delete m_previewLine;
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_previewLine = new CaptionLine(sampleEntry(t.captionSettingsPreview(), QStringLiteral("Alex")),
                                    m_settings ? m_settings->scale() : 1.0, false, false);
    m_previewBox->layout()->addWidget(m_previewLine);
    // The box's fill depends on the background setting, which may have changed without any change
    // in the line.
    m_previewBox->update();
}

QCoro::Task<> showCaptionSettings(QWidget *context, CaptionSettings *settings)
{
    // The context may be destroyed while the load is awaited, so it is checked again before a
    // sheet is opened on it.
    QPointer<QWidget> guard(context);
    // Null stands for the shared instance. An object passed in is held by plain reference across
    // the load, so it has to live at least until the sheet is made.
    CaptionSettings &target = settings ? *settings : CaptionSettings::instance();
    {
        // The inner block ends the finished task's life before the sheet opens, instead of keeping
        // it in the coroutine until the sheet closes.
        auto loading = target.load();
        co_await std::move(loading);
    }
    if (!guard)
        co_return;
    ZelModalSheet::Options options;
    options.maxWidth = 560;
    options.surface = false; // the sheet paints its own dark surface
    auto *sheet = ZelModalSheet::open(guard, new CaptionSettingsSheet(&target), options);
    QPointer<ZelModalSheet> open(sheet);
    // A sheet that is already gone or closed would not signal again, and waiting for it would
    // never end.
    if (open && !open->isClosed()) {
        // Closed, or gone with its window without closing.
        SharedResult<bool> ended;
        QObject::connect(open, &ZelModalSheet::closed, open,
                         [ended]() mutable { ended.setValue(true); });
        QObject::connect(open, &QObject::destroyed, [ended]() mutable { ended.setValue(true); });
        co_await ended;
    }
}

} // namespace zel
