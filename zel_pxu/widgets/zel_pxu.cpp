/*
 * Turns a page schema into a widget tree and swaps that tree when the inputs change. The
 * constructor and update both merge the change list into the host's schema, then call rebuild,
 * which gets new content from buildContent and puts it in place of the old. A failed merge, depth
 * check, validation or build ends in an error panel. The overlay lies over the content, outside
 * the layout; the state's loading callback shows it, and an update with changed inputs takes it
 * away.
 */
#include "widgets/zel_pxu.h"

#include "core/pxu_validator.h"
#include "core/view_updater.h"
#include "widgets/ds_error_widget.h"
#include "widgets/pxu_builder.h"
#include "widgets/zel_pxu_circular_loader.h"

#include <QEvent>
#include <QGridLayout>
#include <QUuid>
#include <QVBoxLayout>

#include <atomic>

namespace pxu {

namespace {
// Transparent, on top of the content, and takes every pointer event.
class PxuOverlay : public QWidget
{
public:
    explicit PxuOverlay(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("pxu_overlay"));
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            // Reporting the event as handled ends it here; other types, such as paint and resize,
            // go to the base class.
            e->accept();
            return true;
        default:
            return QWidget::event(e);
        }
    }
};

// A raised text, as the schema check raises its message.
struct RaisedText
{
    QString text;
};
} // namespace

quint64 ZelPxu::newKey()
{
    // Counting starts at 1, so the first key already differs from the default refreshKey of 0.
    static std::atomic<quint64> next{1};
    return next++;
}

ZelPxu::ZelPxu(ZelPxuConfig config, QWidget *parent)
    : QWidget(parent)
    , m_config(std::move(config))
    , m_state(std::make_shared<ZelPxuState>())
{
    setObjectName(QStringLiteral("pxu_view"));
    m_state->uniqueKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_state->onAction = m_config.onAction;
    m_state->pageName = m_config.pageName;
    if (!m_config.schema)
        m_config.schema = std::make_shared<Json>(Json::object());
    m_state->schema = m_config.schema;
    // The callback is stored in the shared state, so it holds the view weakly: a call after the
    // view is gone does nothing.
    QPointer<ZelPxu> self(this);
    m_state->loading = [self](bool spinner) {
        if (self)
            self->setLoading(spinner);
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch takes the spare height below the content, which rebuild inserts at index 0,
    // above it.
    m_layout->addStretch(1);
    m_overlay = new PxuOverlay(this);
    auto *grid = new QGridLayout(m_overlay);
    m_loader = new ZelPxuCircularLoader(15, m_overlay);
    grid->addWidget(m_loader, 0, 0, Qt::AlignCenter);
    m_overlay->hide();
    // These two calls come last because rebuild ends in refreshOverlay, which uses the overlay and
    // the loader made above.
    mergeChanges();
    rebuild();
}

ZelPxu::~ZelPxu() = default;

void ZelPxu::mergeChanges()
{
    m_mergeError.clear();
    if (m_config.changes.is_array() && !m_config.changes.empty()) {
        // The error is only stored here; buildContent raises it again, so a failed merge shows as
        // the error panel and does not leave the constructor or update as an exception.
        try {
            ViewUpdater::applyChanges(*m_config.schema, m_config.changes);
        } catch (const std::exception &e) {
            m_mergeError = QString::fromUtf8(e.what());
        }
    }
}

void ZelPxu::update(ZelPxuConfig config)
{
    if (!config.schema)
        config.schema = std::make_shared<Json>(Json::object());
    // The schema is compared by pointer, not by content: an edit inside the same object goes
    // unnoticed unless the change list or the refresh key differs too.
    const bool same = config.schema == m_config.schema && config.changes == m_config.changes &&
                      config.refreshKey == m_config.refreshKey;
    // The style sheet and the page name are not compared: a new style sheet
    // shows at the next build, a new page name only with another change.
    m_config.styleSheet = config.styleSheet;
    m_config.onAction = config.onAction;
    // The state holds its own copy of the callback, so both copies are replaced even when nothing
    // is rebuilt.
    m_state->onAction = config.onAction;
    if (same)
        return;
    m_config = std::move(config);
    // A changed input may bring another schema or alter this one through the merge, so the earlier
    // validation no longer counts.
    m_schemaValidated = false;
    m_state->pageName = m_config.pageName;
    m_state->schema = m_config.schema;
    mergeChanges();
    // Cleared before rebuild, whose refreshOverlay then hides the overlay and leaves the new
    // content enabled.
    m_overlayShown = false;
    m_spinnerShown = false;
    rebuild();
}

void ZelPxu::rebuild()
{
    // The new content is built while the old one still exists, so views kept in the state are
    // still alive to be handed over.
    QWidget *next = buildContent();
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        // Deletion waits for the event loop, because a rebuild may be reached from a handler of a
        // widget inside the old content.
        m_content->deleteLater();
    }
    m_content = next;
    m_layout->insertWidget(0, m_content);
    refreshOverlay();
}

QWidget *ZelPxu::buildContent()
{
    QString error;
    try {
        if (!m_mergeError.isEmpty())
            throw RaisedText{m_mergeError};
        // Reading a schema copies parts of it, which recurses: a schema nested
        // deeper than the merge walks is refused before anything is read.
        if (jsonDepth(*m_config.schema, ViewUpdater::kMaxDepth) > ViewUpdater::kMaxDepth)
            throw RaisedText{QStringLiteral("schema nests too deep")};
        if (!m_schemaValidated) {
            const QStringList errors = ZelPxuSchemaValidator(*m_config.schema).validate();
            if (!errors.isEmpty())
                throw RaisedText{ZelPxuSchemaValidator::message(errors)};
            // Set only after a pass, so a schema that failed is validated again at the next build.
            m_schemaValidated = true;
        }
        m_state->css = CssHelper::fromText(m_config.styleSheet);
        ++m_state->build;
        ZelPxuParent parent{nullptr, std::make_shared<ZelPxuDirection>(), QString()};
        return PxuBuilder::build(QStringLiteral("page"), *m_state, parent, *m_config.schema);
    } catch (const RaisedText &t) {
        // RaisedText does not derive from std::exception, so it needs its own handler.
        error = t.text;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    pxuLog(QStringLiteral("Something really unknown: ") + error + QLatin1Char('\n'));
    return new DSErrorWidget(QStringLiteral("Exception:\n") + error);
}

void ZelPxu::setLoading(bool spinner)
{
    // With spinner false the overlay still blocks input, only without the loader showing.
    m_overlayShown = true;
    m_spinnerShown = spinner;
    refreshOverlay();
}

void ZelPxu::refreshOverlay()
{
    m_loader->setVisible(m_spinnerShown);
    m_overlay->setGeometry(rect());
    m_overlay->setVisible(m_overlayShown);
    // Content inserted after the overlay was made is stacked above it, so the overlay has to be
    // brought to the top again.
    if (m_overlayShown)
        m_overlay->raise();
    // The overlay takes the pointer; a disabled content takes no keys and no
    // focus either, so no keyboard press submits again while one is in flight.
    if (m_content)
        m_content->setEnabled(!m_overlayShown);
}

void ZelPxu::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

} // namespace pxu
