#pragma once
// What the smart pages' end-to-end tests share: the seeded survey and event,
// and small finders over the widgets a page builds.

#include "api/rpc/rpc_pages.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace pages_e2e {

using namespace zel;

inline constexpr int kFlowMs = 30000;
inline const QString kAcme = QStringLiteral("ws-acme");
inline const QString kSurvey = QStringLiteral("acme-script-survey");
inline const QString kEvent = QStringLiteral("acme-event-form-anyone");

inline SmartFormScript survey()
{
    SmartFormScript s;
    s.id = kSurvey;
    s.accId = kAcme;
    s.ref = QStringLiteral("survey");
    s.title = QStringLiteral("Weekly survey");
    s.sharedWithAnyone = true;
    return s;
}

inline SmartFormContext eventContext()
{
    return SmartFormContext{kSurvey, kEvent, kEvent};
}

inline QPushButton *buttonTitled(QWidget *root, const QString &title,
                                 const QString &kind = QStringLiteral("pxu_button"))
{
    if (!root)
        return nullptr;
    for (QPushButton *b : root->findChildren<QPushButton *>(kind))
        if (b->text() == title && b->isVisible() && b->isEnabled())
            return b;
    return nullptr;
}

inline QStringList labelTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            texts << l->text();
    return texts;
}

// Writes the widget to $ZEL_TEST_SHOTS/<name>.png when the folder is given.
inline void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZEL_TEST_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace pages_e2e
