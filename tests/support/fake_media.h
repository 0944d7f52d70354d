#pragma once
// A media backend that records what the window asks of the player and fails on request.

#include "composer/window/media_player.h"

#include <QStringList>

class FakeMedia : public MediaBackend {
public:
    QStringList calls;     // "open <path>", "play", "pause", "stop", "close", "display", "rect x,y,w,h"
    QString failOpenWith;  // when set, Open throws this text
    QWidget* display = nullptr;

    void Open(const QString& path) override {
        calls << QStringLiteral("open ") + path;
        if (!failOpenWith.isEmpty()) throw EMediaError(failOpenWith.toStdString());
    }
    void Play() override { calls << QStringLiteral("play"); }
    void Pause() override { calls << QStringLiteral("pause"); }
    void Stop() override { calls << QStringLiteral("stop"); }
    void Close() override { calls << QStringLiteral("close"); }
    void SetDisplay(QWidget* d) override {
        display = d;
        calls << QStringLiteral("display");
    }
    void SetDisplayRect(const QRect& r) override {
        calls << QStringLiteral("rect %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
};
