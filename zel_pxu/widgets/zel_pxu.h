#pragma once

#include "core/pxu_json.h"
#include "widgets/zel_pxu_state.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace pxu {

class ZelPxuCircularLoader;

enum class ZelPxuMode { embed };

// What the host gives the form view; it passes the same schema object again
// (the view merges changes into it in place) and a new refresh key when it
// wants the view to take in its inputs again.
struct ZelPxuConfig
{
    QString pageName;
    std::shared_ptr<Json> schema;
    Json changes = Json::array();
    QString styleSheet;
    ZelPxuActionCallback onAction;
    ZelPxuMode mode = ZelPxuMode::embed;
    quint64 refreshKey = 0;
};

// The schema form view: renders a page schema into controls, lays a busy
// overlay over itself while its host handles a submit, and shows the error
// panel when the schema cannot be rendered. A host that wants a fresh state
// (new value stores) replaces the view object.
class ZelPxu : public QWidget
{
    Q_OBJECT
public:
    explicit ZelPxu(ZelPxuConfig config, QWidget *parent = nullptr);
    ~ZelPxu() override;

    // The host rebuilt the view. Same schema object, equal change list and
    // same refresh key: nothing happens (the overlay stays). Otherwise the
    // schema is checked again, the change list merged, the overlay removed.
    void update(ZelPxuConfig config);

    bool overlayShown() const { return m_overlayShown; }
    bool spinnerShown() const { return m_spinnerShown; }
    bool schemaValidated() const { return m_schemaValidated; }
    ZelPxuState &renderState() { return *m_state; }
    QWidget *content() const { return m_content; }
    QWidget *overlay() const { return m_overlay; }
    const ZelPxuConfig &config() const { return m_config; }

    // Unique text for a new refresh key or view state.
    static quint64 newKey();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void mergeChanges();
    void rebuild();
    QWidget *buildContent();
    void setLoading(bool spinner);
    void refreshOverlay();

    ZelPxuConfig m_config;
    std::shared_ptr<ZelPxuState> m_state;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QWidget *m_overlay;
    ZelPxuCircularLoader *m_loader;
    bool m_overlayShown = false;
    bool m_spinnerShown = false;
    bool m_schemaValidated = false;
    QString m_mergeError;
};

} // namespace pxu
