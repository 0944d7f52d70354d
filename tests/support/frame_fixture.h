#pragma once
// An editor window on a clock the test moves by hand, with the gestures that make frames: palette
// clicks and double clicks, and the strip's buttons.

#include "composer/system_clock.h"
#include "tests/support/editor_fixture.h"

#include <QPushButton>
#include <QTest>

class FrameTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        SetTickSource([this] { return now; });
        StartEditor();
        dct = static_cast<quint32>(GetDoubleClickTime());
    }
    void TearDown() override {
        EditorTest::TearDown();
        SetTickSource({});
    }

    // Runs after every gesture below; a fixture that tracks the window hooks in here.
    virtual void afterGesture() {}

    void click(QWidget* w, QPoint at = QPoint()) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    }
    // A palette click `gap` milliseconds after the previous one.
    void paletteClick(TImage* image, quint32 gap) {
        now += gap;
        click(image);
        afterGesture();
    }
    quint32 pause() const { return 10 * dct + 1000; }
    // A double click on a palette image after a pause: one frame of that layout.
    void makeFrame(TImage* image) {
        paletteClick(image, pause());
        paletteClick(image, dct / 2);
    }
    void press(QPushButton* button) {
        now += pause();
        button->click();
        afterGesture();
    }

    quint32 now = 100000;
    quint32 dct = 0;
};
