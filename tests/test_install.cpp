// The programs as `cmake --install` lays them out in a fresh prefix: side by side in
// lib/mms-composer/ under their own names, with commands in bin/ that answer --help and --version
// without a display and have manual pages; the desktop entries, type and icons; the installed
// editor reads its template beside it and keeps its working folder in the user's data folder.
#include "tests/support/message_fixture.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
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

    }
    // Nothing else on the PATH: the programs' own names are other Debian packages' commands.
    EXPECT_EQ(QDir(path(QStringLiteral("bin")))
                  .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"lumaret", "mms-composer", "mms-packer", "tmstool"}));
    const Finished help = RunProgram(path(QStringLiteral("bin/mms-composer")), {QStringLiteral("-h")}, env);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("用法: composer [message.tms]\n").toUtf8()))
        << help.out.constData();
}

// A mistyped option, a file too many or a missing display is one line that says so, status 2: never
// "file does not exist", an opened window, or Qt's lines about platform plugins and an abort.
TEST_F(Installed, UnknownOptionsAndAMissingDisplayAreSaidInOneLine) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const struct {
        const char* command;
        QStringList arguments;
        QString line;  // the first line of standard error
        bool usage;    // the usage follows
    } cases[] = {
        {"mms-composer", {"--bogus"}, "composer: 未知选项“--bogus”", true},
        {"mms-composer", {"a.tms", "-x"}, "composer: 未知选项“-x”", true},
        {"mms-composer", {"a.tms", "b.tms"}, "composer: 多余的参数“b.tms”", true},
        {"mms-packer", {"--bogus"}, "packer: 未知选项“--bogus”", true},
        {"mms-packer", {"a.txt"}, "packer: 多余的参数“a.txt”", true},
        {"mms-composer", {}, "composer: 无法打开窗口, 没有可用的图形显示: ", false},
        {"mms-packer", {}, "packer: 无法打开窗口, 没有可用的图形显示: ", false},
        {"lumaret", {}, "Lumaret: 无法打开窗口, 没有可用的图形显示: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (" " + c.arguments.join(' ')).toStdString());
        const Finished run =
            RunProgram(path(QStringLiteral("bin/") + QLatin1String(c.command)), c.arguments, env);
        EXPECT_EQ(run.status, 2) << run.err.constData();
        EXPECT_EQ(run.out, QByteArray());
        const QList<QByteArray> lines = run.err.trimmed().split('\n');
        // Qt's own start-up words about the runtime folder are no part of the answer.
        QList<QByteArray> said;
        for (const QByteArray& line : lines)
            if (!line.startsWith("QStandardPaths:")) said << line;
        ASSERT_FALSE(said.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(said.first()).startsWith(c.line)) << run.err.constData();
        if (c.usage)
            EXPECT_TRUE(said.value(1).startsWith(QStringLiteral("用法: ").toUtf8())) << run.err.constData();
        else
            EXPECT_EQ(said.size(), 1) << run.err.constData();
    }
}

// Each command's page in English and in Chinese, read as man reads it with its warnings on: the
// usage apart from the description, and tmstool's naming every command and option its help has.
TEST_F(Installed, ManualPagesReadCleanInEnglishAndChinese) {
    const struct {
        const char* folder;
        const char* locale;
        QStringList headings;
    } languages[] = {
        {"share/man/man1/", "C", {"NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "SEE ALSO"}},
        {"share/man/zh_CN/man1/", "zh_CN.UTF-8", {"名称", "用法", "描述", "退出码", "参见"}},
    };
    for (const auto& language : languages) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANG", "LC_ALL"})
            env.insert(QLatin1String(name), QLatin1String(language.locale));
        env.insert(QStringLiteral("LANGUAGE"), QString());
        env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("100"));
        env.insert(QStringLiteral("MAN_KEEP_FORMATTING"), QString());
        for (const auto& [name, command] : kPrograms) {
            SCOPED_TRACE(std::string(language.locale) + ' ' + command);
            const QString file = path(QLatin1String(language.folder) + QLatin1String(command) + ".1.gz");
            ASSERT_TRUE(QFileInfo::exists(file));
            const Finished man = RunProgram(QStringLiteral("man"), {"--warnings", "-l", file}, env);
            EXPECT_EQ(man.status, 0);
            EXPECT_EQ(man.err, QByteArray()) << man.err.constData();
            const QStringList lines = QString::fromUtf8(man.out).split(u'\n');
            for (const QString& heading : language.headings)
                EXPECT_TRUE(lines.contains(heading)) << heading.toStdString();
            // The synopsis holds the usage, the description none of it.
            const int synopsis = lines.indexOf(language.headings[1]);
            const int description = lines.indexOf(language.headings[2]);
            ASSERT_LT(synopsis, description);
            EXPECT_TRUE(lines[synopsis + 1].trimmed().startsWith(QLatin1String(command)))
                << lines[synopsis + 1].toStdString();
            EXPECT_FALSE(lines[description + 1].contains(u':') &&
                         lines[description + 1].contains(QLatin1String(command)))
                << lines[description + 1].toStdString();
            if (QLatin1String(command) != QLatin1String("tmstool")) {
                EXPECT_TRUE(man.out.contains("--version"));
                continue;
            }
            const QString page = QString::fromUtf8(man.out);
            const QString tool = path(QStringLiteral("bin/tmstool"));
            const QString overview = QString::fromUtf8(RunProgram(tool, {"--help"}, env).out);
            QStringList commands;
            for (const QString& line : overview.split(u'\n'))
                if (line.startsWith(QLatin1String("  ")) && line.size() > 2 && line[2].isLower())
                    commands << line.mid(2).section(u' ', 0, 0);
            ASSERT_GE(commands.size(), 7) << overview.toStdString();
            for (const QString& c : commands) {
                EXPECT_TRUE(page.contains("tmstool " + c + ' ')) << c.toStdString();
                const QString help = QString::fromUtf8(RunProgram(tool, {c, "--help"}, env).out);
                static const QRegularExpression option(QStringLiteral("--[a-z][a-z0-9-]*"));
                for (auto m = option.globalMatch(help); m.hasNext();) {
                    const QString name = m.next().captured();
                    EXPECT_TRUE(page.contains(name)) << c.toStdString() << ' ' << name.toStdString();
                }
            }
        }
    }
}

TEST_F(Installed, DesktopEntriesTypeIconsAndTemplateAreInPlace) {
    EXPECT_EQ(ReadAll(path(kProgramFolder + QStringLiteral("smil.tpl"))),
              ReadAll(QStringLiteral(RESOURCES_DIR "/smil.tpl")));
    // The programs' modules, in modules/ beside them.
    for (const auto& [name, symbol] :
         {std::pair{"composer_media", "MakeMediaBackend"}, std::pair{"picture_heif", "OpenHeifDecoder"},
          std::pair{"message_mime", "ReadMimeMessage"}, std::pair{"tmstool_fit", "FitMessageToBudget"},
          std::pair{"tmstool_http", "PostFile"}, std::pair{"media_convert", "ConvertClip"},
          std::pair{"viewer_media", "MakeFramePlayer"},
          std::pair{"viewer_video", "ExportVideoWithProgress"}}) {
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
        for (const char* type : {"application/x-tms", "application/vnd.wap.mms-message"})
            EXPECT_EQ(types.contains(QLatin1String(type)), e.opensPackages) << e.entry << ' ' << type;
        // Every e-mail is no message of ours: the desktop must not make the editor its default.
        EXPECT_FALSE(types.contains(QStringLiteral("message/rfc822"))) << e.entry;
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
        ReadAll(mime.path() + QStringLiteral("/magic")).contains("[80:application/vnd.wap.mms-message]"));
    EXPECT_FALSE(QFileInfo::exists(mime.path() + QStringLiteral("/message/rfc822.xml")));
    ExpectIcon(QStringLiteral("mimetypes/application-x-tms"));
}

// The desktop's own database (GLib, as file managers ask it) over the installed files and the
// system's types: a PDU is an MMS message by its first bytes, whatever its name and although its
// SMIL part begins within them; the programs open packages and PDUs, and e-mail stays another's.
TEST_F(Installed, TheDesktopTellsAPduByContentAndLeavesEmailToItsOwnProgram) {
    for (const char* tool : {UPDATE_MIME_DATABASE, UPDATE_DESKTOP_DATABASE, GIO})
        ASSERT_TRUE(QFileInfo(QString::fromLocal8Bit(tool)).isExecutable())
            << "missing: scripts/deps installs shared-mime-info, desktop-file-utils and libglib2.0-bin";
    QTemporaryDir desk;
    const QString data = desk.path() + QStringLiteral("/share");
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/mime/packages")));
    for (const QString& types : {QStringLiteral("/usr/share/mime/packages/freedesktop.org.xml"),
                                 path(QStringLiteral("share/mime/packages/mms-composer.xml"))})
        ASSERT_TRUE(
            QFile::copy(types, data + QStringLiteral("/mime/packages/") + QFileInfo(types).fileName()));
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    ASSERT_EQ(
        RunProgram(QStringLiteral(UPDATE_MIME_DATABASE), {data + QStringLiteral("/mime")}, system).status, 0);
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
    for (const QString& entry :
         QDir(path(QStringLiteral("share/applications"))).entryList({QStringLiteral("*.desktop")}))
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("share/applications/")) + entry,
                                data + QStringLiteral("/applications/") + entry));
    ASSERT_EQ(
        RunProgram(QStringLiteral(UPDATE_DESKTOP_DATABASE), {data + QStringLiteral("/applications")}, system)
            .status,
        0);
    // Only this database, and no one's own choices; the commands on the PATH as installed.
    QProcessEnvironment env = system;
    env.insert(QStringLiteral("XDG_DATA_DIRS"), data);
    for (const char* own : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        env.insert(QString::fromLatin1(own), desk.path() + QStringLiteral("/nobody"));
    env.insert(QStringLiteral("PATH"),
               path(QStringLiteral("bin")) + u':' + system.value(QStringLiteral("PATH")));

    // A PDU as gateways take it, whose SMIL part lies in its first hundred bytes, under no suffix.
    const QString folder = desk.path() + QStringLiteral("/files/");
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFile(folder + QStringLiteral("smil.smil"),
              "<smil><head><layout><root-layout width=\"240\" height=\"320\"/><region id=\"t\" left=\"0\" "
              "top=\"0\" width=\"240\" height=\"160\"/></layout></head><body><par dur=\"5s\"><text "
              "src=\"a.txt\" region=\"t\"/></par></body></smil>");
    WriteFile(folder + QStringLiteral("a.txt"), "hi");
    const QString tmstool = path(QStringLiteral("bin/tmstool"));
    ASSERT_EQ(RunProgram(tmstool,
                         {QStringLiteral("pack"), folder + QStringLiteral("m.tms"),
                          folder + QStringLiteral("smil.smil"), folder + QStringLiteral("a.txt")},
                         system)
                  .status,
              0);
    ASSERT_EQ(RunProgram(tmstool,
                         {QStringLiteral("export"), folder + QStringLiteral("m.tms"), QStringLiteral("--mms"),
                          folder + QStringLiteral("received")},
                         system)
                  .status,
              0);
    ASSERT_TRUE(ReadAll(folder + QStringLiteral("received")).left(256).contains("<smil"));
    const auto typeOf = [&](const QString& file) {
        const QByteArray info = RunProgram(QStringLiteral(GIO),
                                           {QStringLiteral("info"), QStringLiteral("-a"),
                                            QStringLiteral("standard::content-type"), file},
                                           env)
                                    .out;
        return info.mid(info.indexOf("content-type: ") + 14).trimmed();
    };
    EXPECT_EQ(typeOf(folder + QStringLiteral("received")), "application/vnd.wap.mms-message");
    EXPECT_EQ(typeOf(folder + QStringLiteral("smil.smil")), "application/smil+xml");
    EXPECT_EQ(typeOf(folder + QStringLiteral("m.tms")), "application/x-tms");

    const auto opens = [&](const char* type) {
        return RunProgram(QStringLiteral(GIO), {QStringLiteral("mime"), QLatin1String(type)}, env).out;
    };
    EXPECT_TRUE(opens("application/vnd.wap.mms-message").contains("mms-composer.desktop"));
    EXPECT_TRUE(opens("application/x-tms").contains("mms-lumaret.desktop"));
    EXPECT_FALSE(opens("message/rfc822").contains("mms-")) << opens("message/rfc822").constData();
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
    // A clip that is not there: the finding names its frame and its item.
    const QString smil = work.filePath(QStringLiteral("smil.smil"));
    WriteFile(smil, "<smil><body><par dur=\"5s\"><audio src=\"gone.amr\"/></par></body></smil>");
    const QString silent = work.filePath(QStringLiteral("silent.tms"));
    ASSERT_EQ(
        RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("pack"), silent, smil}, QProcessEnvironment::systemEnvironment())
            .status,
        0);
    // A received message cut inside its headers: the import's own error.
    const QString cut = work.filePath(QStringLiteral("cut.eml"));
    WriteFile(cut, "Subject: hi\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n");
    // ... and one without a Content-Type: the MIME module's error, said from its own library.
    const QString untyped = work.filePath(QStringLiteral("untyped.eml"));
    WriteFile(untyped, "Subject: hi\r\nMIME-Version: 1.0\r\nFrom: a@b\r\n\r\nhello\r\n");

    const struct {
        const char* lang;
        const char* viewerError;  // after the package's path
        const char* toolHelp;     // how the help starts
        const char* systemError;  // strerror(EISDIR)
        const char* finding;      // the message core's: the package has no SMIL document
        const char* itemFinding;  // ... and where a missing clip is
        const char* importHelp;
        const char* importError;
        const char* moduleError;
    } languages[] = {
        {"C.UTF-8", "”: the file does not exist", "usage: tmstool COMMAND", "Is a directory",
         "warning: message: no SMIL document; a presentation is made of the files", "error: frame 1, audio gone.amr: ",
         "usage: tmstool import ", "cut.eml: the file ends inside the message's headers: it has no body",
         "untyped.eml: not a MIME message: it has no Content-Type header"},
        {"zh_CN.UTF-8", "”: 文件不存在", "用法: tmstool 命令", "是一个目录", "警告: 彩信: 没有 SMIL 文档; 由文件生成演示",
         "错误: 第1帧, 音频 gone.amr: ", "用法: tmstool import ", "cut.eml: 文件在消息头中结束: 没有正文",
         "untyped.eml: 不是 MIME 消息: 没有 Content-Type 头"},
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
        // Every command's description starts in one column, a Chinese character counted two wide.
        QSet<int> columns;
        for (const QString& line : QString::fromUtf8(help.out).split(u'\n')) {
            static const QRegularExpression gap(QStringLiteral("^ {2}\\S.*?\\S( {2,})\\S|^( {20,})\\S"));
            const QRegularExpressionMatch m = gap.match(line);
            if (!m.hasMatch()) continue;
            int width = 0;
            for (const QChar c : line.left(m.capturedEnd(1) >= 0 ? m.capturedEnd(1) : m.capturedEnd(2)))
                width += c.unicode() >= 0x2e80 ? 2 : 1;
            columns.insert(width);
        }
        EXPECT_EQ(columns.size(), 1) << l.lang << ' ' << help.out.constData();
        const Finished importHelp =
            RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("import"), QStringLiteral("--help")}, env);
        EXPECT_TRUE(importHelp.out.startsWith(l.importHelp)) << l.lang << ' ' << importHelp.out.constData();
        const Finished cutImport = RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("list"), cut}, env);
        EXPECT_NE(cutImport.status, 0) << l.lang;
        EXPECT_TRUE(cutImport.err.contains(l.importError)) << l.lang << ' ' << cutImport.err.constData();
        const Finished untypedImport =
            RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("list"), untyped}, env);
        EXPECT_NE(untypedImport.status, 0) << l.lang;
        EXPECT_TRUE(untypedImport.err.contains(l.moduleError)) << l.lang << ' ' << untypedImport.err.constData();

        const Finished check = RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("check"), package}, env);
        EXPECT_TRUE(check.out.contains(l.finding)) << l.lang << ' ' << check.out.constData();
        const Finished checkItem = RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("check"), silent}, env);
        EXPECT_TRUE(checkItem.out.contains(l.itemFinding)) << l.lang << ' ' << checkItem.out.constData();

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
    // A merge loads the picture coders only for a table that replaces pictures.
    const QString table = work.filePath(QStringLiteral("t.csv")), pictureTable = work.filePath(QStringLiteral("p.csv"));
    const QString picture = work.filePath(QStringLiteral("b.jpg")), withPicture = work.filePath(QStringLiteral("pb.tms"));
    WriteFile(table, "x\n1\n");
    WriteFile(pictureTable, "b.jpg\nb.jpg\n");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    ASSERT_EQ(RunProgram(path(QStringLiteral("bin/tmstool")), {QStringLiteral("pack"), withPicture, text, picture}, env)
                  .status,
              0);
    // The dynamic loader names every library it loads.
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const char *gui = "libQt6Gui.so", *gmime = "libgmime-3.0.so", *curl = "libcurl.so";
    const struct {
        QStringList arguments;
        int status;
        std::vector<const char*> loaded, notLoaded;
    } commands[] = {
        {{"list", package}, 0, {}, {gui, gmime, curl}},
        {{"check", package}, 1, {}, {gui, gmime, curl}},  // warns: the package has no SMIL document
        {{"list", mime}, 0, {gmime}, {gui, curl}},
        {{"fit", "--budget", "300K", package, work.filePath(QStringLiteral("out.tms"))},
         0,
         {gui},
         {gmime, curl}},
        {{"export", package, "--mms", work.filePath(QStringLiteral("out.mms"))}, 0, {}, {gui, gmime, curl}},
        // Nothing listens on port 1: never reached.
        {{"send", package, "--mmsc", "http://127.0.0.1:1/", "--to", "13900139000"}, 2, {curl}, {gui, gmime}},
        {{"merge", package, table, work.filePath(QStringLiteral("texts"))}, 0, {}, {gui, gmime, curl}},
        {{"merge", withPicture, pictureTable, work.filePath(QStringLiteral("pictures"))}, 0, {gui}, {gmime, curl}},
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

// The viewer loads Qt Multimedia only to play a frame's clips and GStreamer only for a video, each
// from its module beside the installed program: renders and --info of pictures and texts start
// without them.
TEST_F(Installed, ViewerLoadsPlayingAndVideoOnlyForTheFramesThatHaveThem) {
    QTemporaryDir work;
    const auto file = [&](const char* name) { return work.filePath(QString::fromLatin1(name)); };
    WriteFile(file("a.txt"), "hi");
    QImage(8, 8, QImage::Format_RGB32).save(file("b.jpg"));
    WriteFile(file("s.wav"), SilentWav(2000));
    // Not a video a decoder reads: the frame shows its placeholder, after GStreamer has tried.
    WriteFile(file("v.3gp"), QByteArray(2000, 'v'));
    WriteFile(file("smil.smil"), "<smil><body><par><video src=\"v.3gp\"/></par></body></smil>");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString tool = path(QStringLiteral("bin/tmstool")), viewer = path(QStringLiteral("bin/lumaret"));
    for (const QStringList& pack : {QStringList{file("still.tms"), file("b.jpg"), file("a.txt")},
                                    QStringList{file("video.tms"), file("smil.smil"), file("v.3gp")},
                                    QStringList{file("sound.tms"), file("s.wav"), file("a.txt")}})
        ASSERT_EQ(RunProgram(tool, QStringList{QStringLiteral("pack")} + pack, env).status, 0)
            << pack[0].toStdString();
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    const char *multimedia = "libQt6Multimedia.so", *gstreamer = "libgstreamer-1.0.so";
    const struct {
        QStringList arguments;
        std::vector<const char*> loaded, notLoaded;
    } commands[] = {
        {{"--render", "0", file("still.png"), file("still.tms")}, {}, {multimedia, gstreamer}},
        {{"--info", file("sound.tms")}, {}, {multimedia, gstreamer}},
        {{"--render", "0", file("sound.png"), file("sound.tms")}, {}, {multimedia, gstreamer}},
        {{"--render", "0", file("video.png"), file("video.tms")}, {gstreamer}, {multimedia}},
    };
    for (const auto& c : commands) {
        const Finished run = RunProgram(viewer, c.arguments, env);
        const std::string shown = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.status, 0) << shown << ' ' << run.err.right(2000).constData();
        for (const char* library : c.loaded)
            EXPECT_TRUE(run.err.contains(library)) << shown << ' ' << library;
        for (const char* library : c.notLoaded)
            EXPECT_FALSE(run.err.contains(library)) << shown << ' ' << library;
    }

    // The window plays the first frame's sound as it opens.
    QProcess window;
    window.setProcessEnvironment(env);
    window.setReadChannel(QProcess::StandardError);
    window.start(viewer, {file("sound.tms")});
    QByteArray err;
    for (QDeadlineTimer limit(60000); !err.contains(multimedia) && !limit.hasExpired();)
        if (window.waitForReadyRead(1000)) err += window.readAllStandardError();
    EXPECT_TRUE(err.contains(multimedia)) << err.right(2000).constData();
    window.kill();
    window.waitForFinished();
}

}  // namespace
