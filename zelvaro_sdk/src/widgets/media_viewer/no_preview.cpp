/*
 * Builds two placeholder pages, each a centred column. NoPreview makes its heading and hint labels
 * empty; retranslate() words them and applyTheme() sets fonts and colours, so either can run again
 * later. PreviewLoading only holds a spinner.
 */
#include "widgets/media_viewer/no_preview.h"

#include "app_localizations.h"
#include "smart_list_spinner.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

NoPreview::NoPreview(QString title, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("NoPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 64, 32, 32);
    column->setSpacing(12);
    // This stretch and the one at the end share the spare height equally; with margins of 64 above
    // and 32 below, the content sits 16 pixels under the middle.
    column->addStretch(1);
    column->addWidget(new ZelIcon(zelIconPath("files__file.svg"), 56.0, std::nullopt, {}, this), 0,
                      Qt::AlignHCenter);
    // Without a title m_title stays null, so users of titleLabel() must check it.
    if (!title.isEmpty()) {
        m_title = zelMakeLabel(title, this);
        m_title->setObjectName(QStringLiteral("noPreviewTitle"));
        m_title->setAlignment(Qt::AlignHCenter);
        m_title->setWordWrap(true);
        column->addWidget(m_title);
    }
    m_heading = zelMakeLabel({}, this);
    m_heading->setObjectName(QStringLiteral("noPreviewHeading"));
    m_heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_heading, 0, Qt::AlignHCenter);
    m_hint = zelMakeLabel({}, this);
    m_hint->setObjectName(QStringLiteral("noPreviewHint"));
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    column->addStretch(1);
    // Has to come last: m_heading and m_hint hold no valid pointer until they are made above.
    retranslate();
}

void NoPreview::applyTheme()
{
    // The viewer's pages are always on black.
    const ZelColor white(0xFFFFFFFFu);
    const ZelColor muted(0xB3FFFFFFu);
    if (m_title) {
        // The height cap cuts a longer wrapped title: a line height of 23.5 gives 47 + 2 = 49
        // pixels.
        zelStyleLabel(m_title, zelText().titleMedium, white);
        // At most two lines.
        m_title->setMaximumHeight(int(2 * zelText().titleMedium.lineHeight()) + 2);
    }
    zelStyleLabel(m_heading, zelText().titleSmall, white);
    zelStyleLabel(m_hint, zelText().bodyMedium, muted);
}

void NoPreview::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_heading->setText(t.mediaNoPreview());
    m_hint->setText(t.mediaNoPreviewHint());
}

PreviewLoading::PreviewLoading(QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("PreviewLoading"));
    auto *column = new QVBoxLayout(this);
    // Equal stretches on both sides keep the spinner at mid-height.
    column->addStretch(1);
    column->addWidget(new SmartListSpinner(this), 0, Qt::AlignCenter);
    column->addStretch(1);
}

} // namespace zel
