/*
 * Builds a temporary program folder and runs an editor window in it, one window at a time. SetUp
 * only prepares the folder and registers the global object; a window exists once StartEditor has
 * run, and settleTiles needs one.
 */
#include "tests/support/editor_fixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

void EditorTest::SetUp() {
    ASSERT_TRUE(root_.isValid());
    appPath_ = root_.path() + QStringLiteral("/程序 目录/");
    ASSERT_TRUE(QDir().mkpath(appPath_));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(RESOURCES_DIR "/smil.tpl"), appPath_ + QStringLiteral("smil.tpl")));
    global_ = std::make_unique<TGlobal>(appPath_ + QStringLiteral("composer"), QStringList());
    // The user's own settings are never the tests' to change.
    global_->SettingsFile = settingsFile();
    SetGlobal(global_.get());
}

void EditorTest::StartEditor() {
    // The running editor is closed as a person closes it, letting its changes go: nothing is
    // left to recover.
    if (form) form->Session.MarkSaved(form->Session.PackagePath);
    form.reset();
    form = std::make_unique<TFrmMain>();
    auto fake = std::make_unique<FakeMedia>();
    // Taken before the move empties `fake`; `media` does not own the player's backend, so it must
    // not outlive this window.
    media = fake.get();
    form->MediaPlayer1->SetBackend(std::move(fake));
}

void EditorTest::StartEditorWith(const QStringList& arguments) {
    if (form) form->Session.MarkSaved(form->Session.PackagePath);
    // The old window goes before its TGlobal is destroyed; StartEditor then finds none to close.
    form.reset();
    global_ = std::make_unique<TGlobal>(appPath_ + QStringLiteral("composer"), arguments);
    global_->SettingsFile = settingsFile();
    SetGlobal(global_.get());
    StartEditor();
}

void EditorTest::TearDown() {
    // The window goes while its TGlobal is still registered.
    form.reset();
    modal.reset();
    SetGlobal(nullptr);
}

void EditorTest::settleTiles() {
    QDeadlineTimer patience(30000);
    // Events run at least once; after 30 seconds the check below fails.
    do QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (!form->TilesDrawn() && !patience.hasExpired());
    EXPECT_TRUE(form->TilesDrawn());
}

QByteArray EditorTest::workFile(const QString& name) const { return ReadAll(workPath() + name); }

void EditorTest::putWorkFile(const QString& name, const QByteArray& bytes) const {
    QFile f(workPath() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList EditorTest::workFiles() const {
    QStringList names = QDir(workPath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Case-sensitive: "B.jpg" precedes "a.jpg", unlike QDir's default order.
    names.sort();
    return names;
}
