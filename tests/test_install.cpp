// The programs as `cmake --install` lays them out in a fresh prefix: side by side in
// lib/mms-composer/ under their own names, with commands in bin/ that answer --help and --version
// without a display and have manual pages; the desktop entries, type and icons; the installed
// editor reads its template beside it and keeps its working folder in the user's data folder.
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <filesystem>
#include <vector>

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

// The text of a gzip file, through gzip itself.
QByteArray GunzipFile(const QString& file) {
    return RunProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), file},
                      QProcessEnvironment::systemEnvironment())
        .out;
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

public:
    static QString path(const QString& relative) { return prefix + u'/' + relative; }

protected:
    static inline QTemporaryDir* prefixDir = nullptr;
    static inline QString prefix;
    static inline Finished install;
};

// The icon `name` ("apps/mms-composer") as SVG and as a PNG of each usual size, drawn at that size.
void ExpectIcon(const QString& name) {
    const QString hicolor = Installed::path(QStringLiteral("share/icons/hicolor/"));
    EXPECT_TRUE(QFileInfo::exists(hicolor + QStringLiteral("scalable/") + name + QStringLiteral(".svg")))
        << name.toStdString();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString png = hicolor + QStringLiteral("%1x%1/").arg(size) + name + QStringLiteral(".png");
        const QImage image(png);
        EXPECT_EQ(image.size(), QSize(size, size)) << png.toStdString();
        // Drawn, not blank: some pixels opaque, some (the corners) clear.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << png.toStdString();
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << png.toStdString();
    }
}

// The value of `key` in a desktop entry's text; empty when it has none.
QString EntryValue(const QString& entry, const QString& key) {
    for (const QString& line : entry.split(u'\n'))
        if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
    return QString();
}

// Each program, installed under its own name, and the command on the PATH that starts it.
const struct {
    const char* program;
    const char* command;
} kPrograms[] = {
    {"composer", "mms-composer"}, {"packer", "mms-packer"}, {"tmstool", "tmstool"}, {"Lumaret", "lumaret"}};

const QString kProgramFolder = QStringLiteral("lib/mms-composer/");

TEST_F(Installed, EveryCommandStartsItsProgramAndAnswersHelpAndVersionWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    for (const auto& [name, command] : kPrograms) {
        const QFileInfo link(path(QStringLiteral("bin/") + QString::fromLatin1(command)));
        // A relative link, so that the prefix can move (and Debian's rule for links within /usr).
        EXPECT_TRUE(link.isSymLink()) << command;
        EXPECT_EQ(QFile::symLinkTarget(link.filePath()),
                  QFileInfo(path(kProgramFolder + QLatin1String(name))).filePath())
            << command;
        EXPECT_TRUE(
            std::filesystem::read_symlink(QFile::encodeName(link.filePath()).toStdString()).is_relative())
            << command;

        const Finished version = RunProgram(link.filePath(), {QStringLiteral("--version")}, env);
        EXPECT_EQ(version.status, 0) << command << ' ' << version.err.constData();
        EXPECT_EQ(version.out, QByteArray(name) + ' ' + PROJECT_VERSION + '\n') << command;

        const Finished help = RunProgram(link.filePath(), {QStringLiteral("--help")}, env);
        EXPECT_EQ(help.status, 0) << command << ' ' << help.err.constData();
        EXPECT_TRUE(help.out.contains(name)) << command << ' ' << help.out.constData();
        EXPECT_TRUE(help.out.contains("--version")) << command << ' ' << help.out.constData();

        // The manual page is that help, under the command's name.
        const QByteArray page = GunzipFile(
            path(QStringLiteral("share/man/man1/") + QLatin1String(command) + QStringLiteral(".1.gz")));
        EXPECT_TRUE(page.startsWith(".\\\" DO NOT MODIFY THIS FILE!"))
            << command << ' ' << page.left(200).constData();
        EXPECT_TRUE(page.contains(QByteArray(".TH ") + QByteArray(command).toUpper())) << command;
        EXPECT_TRUE(page.contains("\\-\\-version")) << command;
        EXPECT_TRUE(page.contains(QByteArray(".SH SYNOPSIS\n.B ") + command + '\n')) << command;
        // What a program says on stderr (Qt's warnings) is no part of its page.
        EXPECT_FALSE(page.contains("QStandardPaths")) << command;
    }
    // Nothing else on the PATH: the programs' own names are other Debian packages' commands.
    EXPECT_EQ(QDir(path(QStringLiteral("bin")))
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"lumaret", "mms-composer", "mms-packer", "tmstool"}));
    const Finished help = RunProgram(path(QStringLiteral("bin/mms-composer")), {QStringLiteral("-h")}, env);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法: composer [message.tms]\n").toUtf8()))
        << help.out.constData();
}

TEST_F(Installed, DesktopEntriesTypeIconsAndTemplateAreInPlace) {
    EXPECT_EQ(ReadAll(path(kProgramFolder + QStringLiteral("smil.tpl"))),
              ReadAll(QStringLiteral(RESOURCES_DIR "/smil.tpl")));
    // The programs' modules, in modules/ beside them.
    for (const auto& [name, symbol] :
         {std::pair{"composer_media", "MakeMediaBackend"}, std::pair{"composer_heif", "OpenHeifDecoder"},
          std::pair{"message_mime", "ReadMimeMessage"}, std::pair{"tmstool_fit", "FitMessageToBudget"},
          std::pair{"media_convert", "ConvertClip"}}) {
        QLibrary module(
            path(kProgramFolder + QStringLiteral("modules/") + QLatin1String(name) + QStringLiteral(".so")));
        EXPECT_NE(module.resolve(symbol), nullptr) << module.errorString().toStdString();
    }

    const struct {
        const char* entry;
        const char* program;
        bool opensPackages;
    } entries[] = {{"mms-composer.desktop", "mms-composer", true},
                   {"mms-lumaret.desktop", "lumaret", true},
                   {"mms-packer.desktop", "mms-packer", false}};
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
        ExpectIcon(QStringLiteral("apps/") + icon);
        // Packages and received messages, a PDU or a MIME message, open in the editor and the viewer.
        const QStringList types =
            EntryValue(entry, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
        for (const char* type : {"application/x-tms", "application/vnd.wap.mms-message", "message/rfc822"})
            EXPECT_EQ(types.contains(QLatin1String(type)), e.opensPackages) << e.entry << ' ' << type;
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
    // The PDU's type is the package's to give, by name and by its first bytes; e-mail's is the
    // desktop's own, not given again.
    EXPECT_TRUE(
        ReadAll(mime.path() + QStringLiteral("/globs2")).contains(":application/vnd.wap.mms-message:*.mms"));
    EXPECT_TRUE(
        ReadAll(mime.path() + QStringLiteral("/magic")).contains("[50:application/vnd.wap.mms-message]"));
    EXPECT_FALSE(QFileInfo::exists(mime.path() + QStringLiteral("/message/rfc822.xml")));
    ExpectIcon(QStringLiteral("mimetypes/application-x-tms"));
}

TEST_F(Installed, EditorFindsItsTemplateAndWorksInTheUserDataFolderNotUnderThePrefix) {
    QTemporaryDir user;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), user.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), user.path() + QStringLiteral("/data"));
    const QString smil = user.path() + QStringLiteral("/data/mms-composer/Editor/smil.smil");

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.start(path(QStringLiteral("bin/mms-composer")), QStringList());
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

    // The template was found: the message has its root layout at the form's size. The template is
    // written first and sized right after, so a loaded machine may show the first write.
    QByteArray written;
    for (QDeadlineTimer settle(10000); !settle.hasExpired(); QThread::msleep(50))
        if ((written = ReadAll(smil)).contains("width=\"240\"")) break;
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

// The viewer and tmstool speak the language of the user's locale, all of it: their own texts,
// Qt's and the C library's (here a file written over a folder of the same name: EISDIR).
TEST_F(Installed, ViewerAndToolSpeakTheLanguageOfTheLocaleThroughout) {
    const QByteArray locales =
        RunProgram(QStringLiteral("locale"), {QStringLiteral("-a")}, QProcessEnvironment::systemEnvironment())
            .out.toLower();
    const bool chinese = locales.contains("zh_cn.utf8") || locales.contains("zh_cn.utf-8");
    QTemporaryDir work;
    const QString missing = work.filePath(QStringLiteral("无 此.tms"));
    const QString text = work.filePath(QStringLiteral("a.txt"));
    WriteFile(text, "hi");
    const QString package = work.filePath(QStringLiteral("p.tms"));
    ASSERT_EQ(RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("pack"), package, text},
                         QProcessEnvironment::systemEnvironment())
                  .status,
              0);
    const QString into = work.filePath(QStringLiteral("into"));
    ASSERT_TRUE(QDir().mkpath(into + QStringLiteral("/a.txt")));

    const struct {
        const char* lang;
        const char* viewerError;  // after the package's path
        const char* toolHelp;     // how the help starts
        const char* systemError;  // strerror(EISDIR)
        const char* finding;      // the message core's: the package has no SMIL document
    } languages[] = {
        {"C.UTF-8", "”: the file does not exist", "usage: tmstool COMMAND", "Is a directory",
         "warning: message: no SMIL document; a presentation is made of the files"},
        {"zh_CN.UTF-8", "”: 文件不存在", "用法: tmstool 命令", "是一个目录", "警告: 彩信: 没有 SMIL 文档; 由文件生成演示"},
    };
    for (const auto& l : languages) {
        if (!chinese && QByteArray(l.lang).startsWith("zh")) {
            ADD_FAILURE() << "no zh_CN.UTF-8 locale (scripts/deps makes it): the Chinese row is not checked";
            continue;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(l.lang));

        const Finished viewer =
            RunProgram(path(QStringLiteral("bin/lumaret")), {QStringLiteral("--info"), missing}, env);
        EXPECT_EQ(viewer.status, 2) << l.lang;
        EXPECT_TRUE(QString::fromUtf8(viewer.err).trimmed().endsWith(QString::fromUtf8(l.viewerError)))
            << l.lang << ' ' << viewer.err.constData();
        EXPECT_TRUE(viewer.err.contains(QByteArray(l.lang).startsWith("zh") ? QByteArray("无法播放“")
                                                                            : QByteArray("Cannot play “")))
            << l.lang << ' ' << viewer.err.constData();

        const Finished help =
            RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("--help")}, env);
        EXPECT_TRUE(help.out.startsWith(l.toolHelp)) << l.lang << ' ' << help.out.constData();

        const Finished check = RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("check"), package}, env);
        EXPECT_TRUE(check.out.contains(l.finding)) << l.lang << ' ' << check.out.constData();

        const Finished unpack =
            RunProgram(path(QStringLiteral("bin/tmstool")),
                       {QStringLiteral("unpack"), package, into, QStringLiteral("--force")}, env);
        EXPECT_EQ(unpack.status, 2) << l.lang;
        EXPECT_TRUE(unpack.err.contains(l.systemError)) << l.lang << ' ' << unpack.err.constData();
        EXPECT_TRUE(unpack.err.contains(QByteArray(l.lang).startsWith("zh") ? "无法写入" : "cannot write"))
            << l.lang << ' ' << unpack.err.constData();
    }
}

// tmstool starts on Qt Core alone: the fit's picture coders and the MIME reader's GMime are modules
// loaded by the commands that need them, found beside the installed program through its link.
TEST_F(Installed, ToolLoadsItsModulesOnlyForTheCommandsThatNeedThem) {
    QTemporaryDir work;
    const QString text = work.filePath(QStringLiteral("a.txt"));
    WriteFile(text, "hi");
    const QString package = work.filePath(QStringLiteral("p.tms"));
    const QString mime = work.filePath(QStringLiteral("m.eml"));
    WriteFile(mime,
              "Subject: hi\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nhello\r\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ASSERT_EQ(
        RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("pack"), package, text}, env).status,
        0);
    // The dynamic loader names every library it loads.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const char *gui = "libQt6Gui.so", *gmime = "libgmime-3.0.so";
    const struct {
        QStringList arguments;
        int status;
        std::vector<const char*> loaded, notLoaded;
    } commands[] = {
        {{"list", package}, 0, {}, {gui, gmime}},
        {{"check", package}, 1, {}, {gui, gmime}},  // warns: the package has no SMIL document
        {{"list", mime}, 0, {gmime}, {gui}},
        {{"fit", "--budget", "300K", package, work.filePath(QStringLiteral("out.tms"))}, 0, {gui}, {gmime}},
        {{"export", package, "--mms", work.filePath(QStringLiteral("out.mms"))}, 0, {}, {gui, gmime}},
    };
    for (const auto& c : commands) {
        const Finished run = RunProgram(path(QStringLiteral("bin/tmstool")), c.arguments, env);
        const std::string shown = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.status, c.status) << shown << ' ' << run.err.right(2000).constData();
        for (const char* library : c.loaded)
            EXPECT_TRUE(run.err.contains(library)) << shown << ' ' << library;
        for (const char* library : c.notLoaded)
            EXPECT_FALSE(run.err.contains(library)) << shown << ' ' << library;
    }
}

}  // namespace
