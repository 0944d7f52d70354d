#pragma once
// The boxes and dialogs of a whole-process benchmark of the editor: every file dialog picks the
// file it was given, every question is answered Yes, and a message or an error shown is a failure
// of the run, said on standard error.

#include "common/ui/modal.h"

#include <cstdio>
#include <optional>

class BenchAnswers : public ui::Modal {
public:
    BenchAnswers(const char* program, QString file) : file(std::move(file)), program_(program) {}
    QString file;  // what the file dialogs pick
    bool failed = false;
    void information(QWidget*, const QString&, const QString& text) override { fail(text); }
    int question(QWidget*, const QString&, const QString&) override { return ui::Yes; }
    void error(QWidget*, const QString& text) override { fail(text); }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override { return file; }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<ui::FontChoice> font(QWidget*, const ui::FontChoice&) override { return std::nullopt; }
    std::optional<QColor> color(QWidget*, const QColor&) override { return std::nullopt; }

private:
    void fail(const QString& text) {
        std::fprintf(stderr, "%s: %s\n", program_, qPrintable(text));
        failed = true;
    }
    const char* program_;
};
