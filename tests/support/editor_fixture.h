#pragma once
// An editor window started in a temporary program folder (with spaces and Chinese in its path),
// with scripted boxes and a recording media player.

#include "composer/UnitGlobalEdit.h"
#include "composer/window/UnitFrmMain.h"
#include "tests/support/fake_media.h"
#include "tests/support/scripted_modal.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <memory>

// Gives the session a document a test put into `form` behind its back, as one step: the SMIL tab
// and "smil.smil" then hold it.
inline void CommitDocument(TFrmMain& form) {
    // A step of its own, so that the session takes the document as the test left it.
    form.Session.Edit(QStringLiteral("测试"), [] {});
    form.ShowDocument();
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the window; the script must already hold what start-up shows (normally nothing). A
    // window already started closes first, as when the editor is started again.
    void StartEditor();
    // Starts the window anew as the program starts with these command-line arguments.
    void StartEditorWith(const QStringList& arguments);

    // Answers events until every tile in view shows its frame: tiles are drawn on worker threads.
    void settleTiles();

    // The program folder, ending with "/", and the working folder.
    QString appPath() const { return appPath_; }
    QString workPath() const { return appPath_ + QStringLiteral("Editor/"); }
    // The editor's settings file for this test.
    QString settingsFile() const { return root_.path() + QStringLiteral("/settings/composer.ini"); }
    // Bytes of a file in the working folder (empty when missing).
    QByteArray workFile(const QString& name) const;
    // Writes a file in the working folder.
    void putWorkFile(const QString& name, const QByteArray& bytes) const;
    // Names of the files directly inside the working folder, hidden ones included, sorted.
    QStringList workFiles() const;

    std::unique_ptr<ScriptedModal> modal = std::make_unique<ScriptedModal>();
    std::unique_ptr<TFrmMain> form;
    FakeMedia* media = nullptr;

private:
    QTemporaryDir root_;
    QString appPath_;
    std::unique_ptr<TGlobal> global_;
};
