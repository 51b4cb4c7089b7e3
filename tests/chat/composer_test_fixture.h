#pragma once

// The composer in a themed window with room above it, a few members to
// mention, and the helpers the composer's tests share.

#include "../widgets/view_fixture.h"

#include "mention_suggestion_card.h"
#include "send_field.h"
#include "send_field_parent.h"
#include "tag_field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace zeltest::composer {

using namespace zel;

inline AccessUser member(qint64 id, const QString &name)
{
    AccessUser u;
    u.userId = id;
    u.saId = 500 + id;
    u.name = name;
    u.userType = QStringLiteral("user");
    u.privs = AccessUserPrivs::VMR();
    return u;
}

inline const QList<AccessUser> kAccess{member(7, QStringLiteral("Ann")),
                                       member(9, QStringLiteral("Bruno")),
                                       member(11, QStringLiteral("DANA"))};

inline QStringList namesOf(const QList<AccessUser> &users)
{
    QStringList out;
    for (const AccessUser &u : users)
        out << u.name;
    return out;
}

// A themed window with room above and the composer at its bottom.
struct Composer
{
    explicit Composer(ZelBrightness brightness = ZelBrightness::light)
        : window(brightness, QSize(600, 500))
    {
        window.layout->setContentsMargins(0, 0, 0, 0);
        window.layout->addStretch();
        field = window.add(new SendField);
        field->setAccess(kAccess);
    }
    bool show()
    {
        window.show();
        window.root->activateWindow();
        if (!QTest::qWaitForWindowActive(window.root.get()))
            return false;
        field->focusField();
        return QTest::qWaitFor([&] { return text()->hasFocus(); });
    }
    TagField *text() const { return field->textField(); }
    // Types each character as a key press; characters without a key of their
    // own come as the text of an unnamed key, as an input method sends them.
    void type(const QString &keys)
    {
        for (const QChar ch : keys) {
            if (ch.unicode() < 0x80) {
                QTest::keyClick(text(), char(ch.unicode()));
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(text(), &press);
        }
    }
    // Chooses the suggestion of that name with a click on its row.
    bool choose(const QString &name)
    {
        auto *card = text()->suggestionCard();
        if (!card)
            return false;
        const int i = int(namesOf(card->users()).indexOf(name));
        if (i < 0)
            return false;
        QTest::mouseClick(card->rows().at(i), Qt::LeftButton);
        return true;
    }

    zeltest::ThemedWindow window;
    SendField *field;
};

inline SendFieldParentModel filesModel(int count)
{
    QList<FilePickerResult> files;
    for (int i = 0; i < count; ++i)
        files << FilePickerResult::of(QStringLiteral("/tmp/file-%1.txt").arg(i), 10 + i);
    return SendFieldParentModel{nullptr, std::nullopt, files, SendFieldParentType::file};
}

} // namespace zeltest::composer
