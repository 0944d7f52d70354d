/*
 * Tests queue steps with the expect methods, which return the object so that calls chain; each
 * override then records its call in `shown`, takes the front step through `next` and draws its
 * reply, if it has one, from that step. Steps match in queue order and by kind alone, so a test
 * checks the texts afterwards in `shown`. A call that finds no matching step gets the reply of a
 * cancelled dialog, and the code under test runs on with the failure already noted.
 */
#include "tests/support/scripted_modal.h"

#include <gtest/gtest.h>

namespace {
// Indexed by the enum's value, so the names must keep the order of `Kind`; a kind added without a
// name reads past the end.
const char* kindName(ScriptedModal::Kind k) {
    static const char* names[] = {"information", "question", "error", "open file",
                                  "save file",   "font",     "colour"};
    return names[k];
}
}  // namespace

ScriptedModal::ScriptedModal() { ui::setModal(this); }

ScriptedModal::~ScriptedModal() {
    ui::setModal(nullptr);
    // ADD_FAILURE does not stop the loop, so every step left over is reported.
    for (const Step& s : steps_) ADD_FAILURE() << "expected " << kindName(s.kind) << " call was not made";
}

ScriptedModal& ScriptedModal::expectInformation() {
    steps_.push_back(Step(Information));
    return *this;
}
ScriptedModal& ScriptedModal::expectError() {
    steps_.push_back(Step(Error));
    return *this;
}

ScriptedModal& ScriptedModal::expectQuestion(int answer) {
    Step s(Question);
    s.answer = answer;
    steps_.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectOpenFile(std::optional<QString> path) {
    Step s(OpenFile);
    s.path = std::move(path);
    steps_.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectSaveFile(std::optional<QString> path) {
    Step s(SaveFile);
    s.path = std::move(path);
    steps_.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectFont(std::optional<QFont> f, QColor color) {
    Step s(Font);
    s.font = std::move(f);
    s.fontColor = color;
    steps_.push_back(s);
    return *this;
}

ScriptedModal& ScriptedModal::expectColor(std::optional<QColor> c) {
    Step s(Color);
    s.color = std::move(c);
    steps_.push_back(s);
    return *this;
}

QStringList ScriptedModal::messages() const {
    QStringList out;
    for (const Shown& s : shown)
        if (s.kind == Information || s.kind == Error) out << s.text;
    return out;
}

std::optional<ScriptedModal::Step> ScriptedModal::next(Kind kind, const QString& text) {
    // Only the front step is compared: with question then error queued, an error call fails and
    // the question stays at the front for the next call.
    if (steps_.empty() || steps_.front().kind != kind) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << " call: " << text.toStdString();
        return std::nullopt;
    }
    // Copied first, because pop_front destroys the element.
    Step s = steps_.front();
    steps_.pop_front();
    return s;
}

void ScriptedModal::information(QWidget*, const QString& caption, const QString& text) {
    // Recorded before matching, so `shown` holds unexpected calls too.
    shown.push_back({Information, caption, text});
    next(Information, text);
}

int ScriptedModal::question(QWidget*, const QString& caption, const QString& text) {
    shown.push_back({Question, caption, text});
    auto s = next(Question, text);
    return s ? s->answer : ui::Cancel;
}

void ScriptedModal::error(QWidget*, const QString& text) {
    shown.push_back({Error, QString(), text});
    next(Error, text);
}

std::optional<QString> ScriptedModal::openFile(QWidget*, const QString& filter, const QString& folder) {
    shown.push_back({OpenFile, QString(), filter});
    lastFolder = folder;
    auto s = next(OpenFile, filter);
    return s ? s->path : std::nullopt;
}

std::optional<QString> ScriptedModal::saveFile(QWidget*, const QString& filter, const QString& defaultExt,
                                               const QString& folder) {
    shown.push_back({SaveFile, QString(), filter});
    lastFolder = folder;
    lastDefaultExt = defaultExt;
    auto s = next(SaveFile, filter);
    return s ? s->path : std::nullopt;
}

std::optional<ui::FontChoice> ScriptedModal::font(QWidget*, const ui::FontChoice& initial) {
    shown.push_back({Font, QString(), initial.font.family()});
    lastInitialFont = initial.font;
    lastInitialFontColor = initial.color;
    auto s = next(Font, initial.font.family());
    // Empty either because no step matched or because the step scripts a cancel.
    if (!s || !s->font) return std::nullopt;
    return ui::FontChoice{*s->font, s->fontColor};
}

std::optional<QColor> ScriptedModal::color(QWidget*, const QColor& initial) {
    shown.push_back({Color, QString(), initial.name()});
    lastInitialColor = initial;
    auto s = next(Color, initial.name());
    return s ? s->color : std::nullopt;
}
