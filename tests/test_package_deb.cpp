// The Debian package as cpack builds it from this build: named and laid out so that it installs
// beside Debian's own "composer" and "packer", and clean to lintian at error and warning level.
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A status of -1 stands for a run that gave no exit code: a program that did not start, crashed or
// ran out of time. Comparing with 0 therefore covers those cases too.
struct Finished {
    int status = -1;
    QByteArray out, err;
};

// Blocks until the program ends, for at most 900000 ms, which is 15 minutes. A failed run puts the
// process error and what was on standard error into err, so the assertions can print it.
Finished RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    Finished r;
    // lintian on a build with sanitizers takes a while on a busy machine.
    if (!p.waitForFinished(900000) || p.exitStatus() != QProcess::NormalExit) {
        // The second wait lets the killed process end before its remaining output is read and p is
        // destroyed.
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

class DebianPackage : public ::testing::Test {
protected:
    // Runs once for the suite, so both tests look at one package. It only records results in the
    // static members; SetUp turns them into a skip or a failure.
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing = QStringLiteral("%1 is missing (scripts/deps installs it)").arg(QLatin1String(tool));
        if (!missing.isEmpty()) return;
        folder = new QTemporaryDir();
        made =
            RunTool(QStringLiteral(CPACK_COMMAND),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                     QStringLiteral(BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), folder->path()});
        const QStringList debs = QDir(folder->path()).entryList({QStringLiteral("*.deb")});
        // With no package or several, deb stays empty and SetUp fails the test.
        if (debs.size() == 1) deb = folder->filePath(debs.first());
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir also removes the folder and the package in it. When a tool
        // was missing the pointer is still null, which delete accepts.
        delete folder;
        folder = nullptr;
    }
    void SetUp() override {
        // This check must come first: with a tool missing nothing was built, made.status is still
        // -1, and the next line would fail instead of skipping.
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        ASSERT_EQ(made.status, 0) << made.out.constData() << made.err.constData();
        ASSERT_FALSE(deb.isEmpty()) << made.out.constData();
    }
    static QByteArray field(const char* name) {
        return RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QLatin1String(name)})
            .out.trimmed();
    }

    static inline QString missing;
    static inline QTemporaryDir* folder = nullptr;
    static inline Finished made;
    static inline QString deb;
};

TEST_F(DebianPackage, IsNamedAndLaidOutToInstallBesideDebiansComposerAndPacker) {
    EXPECT_EQ(field("Package"), "mms-composer");
    EXPECT_EQ(field("Version"), PROJECT_VERSION "-1");
    EXPECT_TRUE(QString::fromUtf8(field("Maintainer"))
                    .contains(QRegularExpression(QStringLiteral("<[^@<>]+@[^@<>]+>"))))
        << field("Maintainer").constData();

    const QByteArray contents = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb}).out;
    QStringList commands, programs;
    for (const QByteArray& line : contents.split('\n')) {
        // "lrwxrwxrwx root/root 0 2026-12-14 23:00 ./usr/bin/lumaret -> ../lib/mms-composer/Lumaret"
        const QString path = QString::fromUtf8(line).section(QStringLiteral(" ./"), 1).section(u' ', 0, 0);
        if (path.endsWith(u'/')) continue;  // a folder
        // Debian's "composer" and "packer" own /usr/bin/composer and /usr/bin/packer.
        if (path.startsWith(QStringLiteral("usr/bin/"))) commands << path.mid(8);
        if (path.startsWith(QStringLiteral("usr/lib/mms-composer/"))) programs << path.mid(21);
    }
    commands.sort();
    programs.sort();
    EXPECT_EQ(commands, (QStringList{"lumaret", "mms-composer", "mms-packer", "tmstool"}));
    EXPECT_EQ(programs,
              (QStringList{"Lumaret", "composer", "modules/composer_media.so", "modules/media_convert.so",
                           "modules/message_mime.so", "modules/picture_heif.so", "modules/tmstool_fit.so",
                           "modules/tmstool_http.so", "modules/tmstool_merge.so", "modules/viewer_media.so",
                           "modules/viewer_video.so", "packer", "smil.tpl", "tmstool"}));
    for (const char* paper :
         {"usr/share/doc/mms-composer/copyright", "usr/share/doc/mms-composer/changelog.Debian.gz",
          "usr/share/man/man1/mms-composer.1.gz", "usr/share/icons/hicolor/256x256/apps/mms-composer.png"})
        EXPECT_TRUE(contents.contains(QByteArray(" ./") + paper)) << paper;
}

TEST_F(DebianPackage, LintianFindsNoErrorAndNoWarning) {
    // With --fail-on, lintian's exit status reports warnings as well as errors.
    const Finished lintian = RunTool(QStringLiteral("lintian"),
                                     {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb});
    EXPECT_EQ(lintian.status, 0) << lintian.out.constData() << lintian.err.constData();
    // Output on standard output fails the test even when the status is 0.
    EXPECT_EQ(lintian.out, QByteArray()) << lintian.out.constData();
}

}  // namespace
