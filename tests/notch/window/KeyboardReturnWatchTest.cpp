/*
 * Tests KeyboardReturnWatch by sending synthetic key events straight to a QWindow or a QWidget and
 * counting how often its callback runs. A key pressed and released here counts nothing, even with
 * autorepeat between. A release, or autorepeat presses, of a key whose first press was never seen
 * counts once. The watch is never handed the receiving object.
 */
#include "notch/window/KeyboardReturnWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

using namespace zelmor;

namespace {

constexpr quint32 escape = 9;  // X's keycode
constexpr quint32 letterA = 38;

struct Key {
    QEvent::Type type;
    quint32 code;
    bool autoRepeat = false;
};

void deliver(QObject& receiver, const Key& key)
{
    // The key is Qt::Key_unknown with no text, so only the native scan code and the autorepeat
    // flag tell the keys apart.
    QKeyEvent event(key.type, Qt::Key_unknown, Qt::NoModifier, key.code, 0, 0, QString(), key.autoRepeat);
    // sendEvent delivers synchronously, so the count can be checked as soon as the loop ends.
    QCoreApplication::sendEvent(&receiver, &event);
}

TEST(KeyboardReturnWatch, AKeyThatWentDownElsewhereTellsTheKeyboardCameBack)
{
    constexpr auto press = QEvent::KeyPress;
    constexpr auto release = QEvent::KeyRelease;
    const struct {
        const char* name;
        std::vector<Key> keys;
        int returns;
    } cases[] = {
        {"typed here", {{press, letterA}, {release, letterA}}, 0},
        {"held here, repeating", {{press, letterA}, {press, letterA, true}, {release, letterA}}, 0},
        {"Escape let go after it closed a pop-up", {{release, escape}}, 1},
        {"held down elsewhere, repeating here, then let go", {{press, escape, true}, {press, escape, true}, {release, escape}},
         1},
        {"one key of two", {{press, letterA}, {release, escape}, {release, letterA}}, 1},
    };
    QWindow window;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int returns = 0;
        // A fresh watch per case keeps keys held in an earlier case from carrying over.
        KeyboardReturnWatch watch([&] { ++returns; });
        for (const Key& key : c.keys)
            deliver(window, key);
        EXPECT_EQ(returns, c.returns);
    }
}

TEST(KeyboardReturnWatch, OnlyTheWindowsCopyOfAnEventCounts)
{
    int returns = 0;
    KeyboardReturnWatch watch([&] { ++returns; });
    // The same release that counts when sent to the QWindow must count nothing here.
    QWidget widget;  // where a widget window forwards its key events
    deliver(widget, {QEvent::KeyRelease, escape});
    EXPECT_EQ(returns, 0);
}

}  // namespace
