// The programs as `cmake --install` lays them out in a fresh prefix: they answer --help and
// --version without a display, carry their desktop entries, type and icons, and the installed
// editor reads its template from share/ and keeps its working folder in the user's data folder.
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct Finished {
    int status = -1;
    QByteArray out, err;
};

Finished RunProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                    int timeoutMs = 120000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Finished r;
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = p.errorString().toUtf8() + '\n' + p.readAllStandardError();
        return r;
    }
    r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefixDir = new QTemporaryDir();
        prefix = prefixDir->path() + QStringLiteral("/安装 目录");
        install = RunProgram(
            QStringLiteral(CMAKE_COMMAND),
            {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), prefix},
            QProcessEnvironment::systemEnvironment());
    }
    static void TearDownTestSuite() {
        delete prefixDir;
        prefixDir = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(install.status, 0) << install.out.constData() << install.err.constData();
    }
    static QString path(const QString& relative) { return prefix + u'/' + relative; }

    static inline QTemporaryDir* prefixDir = nullptr;
    static inline QString prefix;
    static inline Finished install;
};

// The value of `key` in a desktop entry's text; empty when it has none.
QString EntryValue(const QString& entry, const QString& key) {
    for (const QString& line : entry.split(u'\n'))
        if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
    return QString();
}

const char* const kPrograms[] = {"composer", "packer", "tmstool", "Lumaret"};

TEST_F(Installed, EveryProgramAnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const char* name : kPrograms) {
        const QString program = path(QStringLiteral("bin/") + QString::fromLatin1(name));
        const Finished version = RunProgram(program, {QStringLiteral("--version")}, env);
        EXPECT_EQ(version.status, 0) << name << ' ' << version.err.constData();
        EXPECT_EQ(version.out, QByteArray(name) + ' ' + PROJECT_VERSION + '\n') << name;

        const Finished help = RunProgram(program, {QStringLiteral("--help")}, env);
        EXPECT_EQ(help.status, 0) << name << ' ' << help.err.constData();
        EXPECT_TRUE(help.out.contains(name)) << name << ' ' << help.out.constData();
        EXPECT_TRUE(help.out.contains("--version")) << name << ' ' << help.out.constData();
    }
    const Finished help = RunProgram(path(QStringLiteral("bin/composer")), {QStringLiteral("-h")}, env);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法: composer [message.tms]\n").toUtf8()))
        << help.out.constData();
}

TEST_F(Installed, DesktopEntriesTypeIconsAndTemplateAreInPlace) {
    EXPECT_EQ(ReadAll(path(QStringLiteral("share/composer/smil.tpl"))),
              ReadAll(QStringLiteral(RESOURCES_DIR "/smil.tpl")));
    // The editor's modules, where the installed editor looks for them.
    for (const auto& [name, symbol] :
         {std::pair{"composer_media", "MakeMediaBackend"}, std::pair{"composer_heif", "OpenHeifDecoder"}}) {
        QLibrary module(path(QStringLiteral(MODULE_DIR "/") + QLatin1String(name) + QStringLiteral(".so")));
        EXPECT_NE(module.resolve(symbol), nullptr) << module.errorString().toStdString();
    }

    const struct {
        const char* entry;
        const char* program;
        bool opensPackages;
    } entries[] = {{"mms-composer.desktop", "composer", true},
                   {"mms-lumaret.desktop", "Lumaret", true},
                   {"mms-packer.desktop", "packer", false}};
    ASSERT_TRUE(QFileInfo(QStringLiteral(DESKTOP_FILE_VALIDATE)).isExecutable())
        << "desktop-file-validate is missing: scripts/deps installs desktop-file-utils";
    ASSERT_TRUE(QFileInfo(QStringLiteral(UPDATE_MIME_DATABASE)).isExecutable())
        << "update-mime-database is missing: scripts/deps installs shared-mime-info";
    for (const auto& e : entries) {
        const QString file = path(QStringLiteral("share/applications/") + QString::fromLatin1(e.entry));
        const QString entry = QString::fromUtf8(ReadAll(file));
        const Finished validate = RunProgram(QStringLiteral(DESKTOP_FILE_VALIDATE), {file},
                                             QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(validate.status, 0) << e.entry << ' ' << validate.err.constData();
        EXPECT_EQ(validate.out + validate.err, QByteArray()) << e.entry;

        const QString exec = EntryValue(entry, QStringLiteral("Exec")).section(u' ', 0, 0);
        EXPECT_EQ(exec, QString::fromLatin1(e.program)) << e.entry;
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("bin/") + exec)).isExecutable()) << e.entry;
        const QString icon = EntryValue(entry, QStringLiteral("Icon"));
        EXPECT_TRUE(QFileInfo::exists(
            path(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg"))))
            << e.entry << ' ' << icon.toStdString();
        EXPECT_EQ(EntryValue(entry, QStringLiteral("MimeType"))
                      .split(u';')
                      .contains(QStringLiteral("application/x-tms")),
                  e.opensPackages)
            << e.entry;
    }
    const QString editor =
        QString::fromUtf8(ReadAll(path(QStringLiteral("share/applications/mms-composer.desktop"))));
    EXPECT_EQ(EntryValue(editor, QStringLiteral("Name[zh_CN]")), QStringLiteral("彩信编辑器"));

    // The type as the desktop's own tool compiles it: "*.tms" is a package.
    QTemporaryDir mime;
    ASSERT_TRUE(QDir().mkpath(mime.path() + QStringLiteral("/packages")));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("share/mime/packages/mms-composer.xml")),
                            mime.path() + QStringLiteral("/packages/mms-composer.xml")));
    const Finished update = RunProgram(QStringLiteral(UPDATE_MIME_DATABASE), {mime.path()},
                                       QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(update.status, 0) << update.err.constData();
    EXPECT_TRUE(ReadAll(mime.path() + QStringLiteral("/globs2")).contains(":application/x-tms:*.tms"))
        << ReadAll(mime.path() + QStringLiteral("/globs2")).constData();
    EXPECT_TRUE(ReadAll(mime.path() + QStringLiteral("/application/x-tms.xml")).contains("彩信包"));
    EXPECT_TRUE(QFileInfo::exists(
        path(QStringLiteral("share/icons/hicolor/scalable/mimetypes/application-x-tms.svg"))));
}

TEST_F(Installed, EditorFindsItsTemplateAndWorksInTheUserDataFolderNotUnderThePrefix) {
    QTemporaryDir user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), user.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), user.path() + QStringLiteral("/data"));
    const QString smil = user.path() + QStringLiteral("/data/composer/Editor/smil.smil");

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.start(path(QStringLiteral("bin/composer")), QStringList());
    ASSERT_TRUE(editor.waitForStarted()) << editor.errorString().toStdString();
    // The editor writes "smil.smil" while it starts; give a slow machine plenty of time.
    QDeadlineTimer deadline(120000);
    while (!QFileInfo::exists(smil) && editor.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    const bool running = editor.state() == QProcess::Running;
    editor.kill();
    editor.waitForFinished();
    ASSERT_TRUE(running) << "the editor ended: " << editor.readAllStandardError().constData();
    ASSERT_TRUE(QFileInfo::exists(smil)) << editor.readAllStandardError().constData();

    // The template was found: the message has its root layout at the form's size.
    QByteArray written;
    for (QDeadlineTimer settle(10000); !settle.hasExpired(); QThread::msleep(50))
        if ((written = ReadAll(smil)).contains("</smil>")) break;
    EXPECT_TRUE(written.contains("root-layout")) << written.constData();
    EXPECT_TRUE(written.contains("width=\"240\"")) << written.constData();

    QStringList underPrefix;
    for (QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString name = QFileInfo(it.next()).fileName();
        if (name.startsWith(QStringLiteral("Editor"))) underPrefix << it.filePath();
    }
    EXPECT_EQ(underPrefix, QStringList());
}

}  // namespace
