// Video and audio fitted to a size budget by tmstool: clips made by ffmpeg and sox in the test,
// what comes out read back by ffprobe, tmstool check and the viewer, as a receiver's tools would.
#include "common/media/clip_fit.h"
#include "common/message/check.h"
#include "tests/support/media_tools.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr qint64 K = 1024;

class MediaFit : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"ffmpeg", "ffprobe", "sox", "convert"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/deps installs it)";
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs ffmpeg making `name` from lavfi sources: a moving test picture, a tone.
    QString clip(const QString& name, const QStringList& arguments) {
        Ffmpeg(arguments + QStringList{path(name)});
        return path(name);
    }

    // A package of one frame: a text and `file` as a video in a region of `region` with `fit`
    // (or as the frame's audio), packed by tmstool.
    QString message(const QString& pkg, const QString& file, bool video, QSize region = {176, 144},
                    const QString& fit = "meet") {
        const QString name = QFileInfo(file).fileName();
        const QString item = video ? QString("<video src=\"%1\" region=\"V\"/>").arg(name)
                                   : QString("<audio src=\"%1\"/>").arg(name);
        const QString doc =
            QString(
                "<smil><head><layout><root-layout width=\"%1\" height=\"%2\"/>"
                "<region id=\"V\" left=\"0\" top=\"0\" width=\"%1\" height=\"%3\" fit=\"%4\"/>"
                "<region id=\"T\" left=\"0\" top=\"%3\" width=\"%1\" height=\"40\"/></layout></head>"
                "<body><par><text src=\"t.txt\" region=\"T\"/>%5</par></body></smil>")
                .arg(region.width())
                .arg(region.height() + 40)
                .arg(region.height())
                .arg(fit, item);
        WriteFile(path("smil.smil"), doc.toUtf8());
        WriteFile(path("t.txt"), "hello");
        const Ran r = tool({"pack", path(pkg), path("smil.smil"), path("t.txt"), file});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return path(pkg);
    }

    Ran tool(const QStringList& arguments,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(TMSTOOL, arguments);
        Ran r;
        if (!p.waitForFinished(300000)) return r;
        r.status = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The file `name` of the package `pkg`, unpacked into a folder of its own.
    QString unpacked(const QString& pkg, const QString& name) {
        const QString folder = pkg + ".d";
        QDir(folder).removeRecursively();
        const Ran r = tool({"unpack", pkg, folder});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        return folder + "/" + name;
    }

    QTemporaryDir dir_;
};

const QStringList kPicture = {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25"};
const QStringList kTone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"};

// Each source format into the format its budget's class carries: codecs, container, length, the
// package under the budget, the class tmstool check names, and the viewer's durations.
TEST_F(MediaFit, EachFormatBecomesWhatTheClassCarries) {
    const QStringList h264 = {"-t", "4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    // clang-format off
    const struct {
        const char* name;
        QStringList make;  // ffmpeg's arguments before the output file
        const char* file;
        bool video;
        const char* budget;
        QStringList codecs;  // as ffprobe names them
        const char* cls;
    } cases[] = {
        {"H.264 and AAC in MP4, 300K: MPEG-4", kPicture + kTone + h264, "v.mp4", true, "300K", {"mpeg4", "amr_nb"}, "Video Rich"},
        {"H.264 and AAC in MP4, 100K: H.263", kPicture + kTone + h264, "v.mp4", true, "100K", {"h263", "amr_nb"}, "Video Basic"},
        {"MPEG-4 and MP3 in AVI", kPicture + kTone + QStringList{"-t", "4", "-c:v", "mpeg4", "-c:a", "libmp3lame"},
         "v.avi", true, "100K", {"h263", "amr_nb"}, "Video Basic"},
        {"silent MPEG-4 in AVI", kPicture + QStringList{"-t", "3", "-c:v", "mpeg4"}, "silent.avi", true, "100K", {"h263"}, "Video Basic"},
        {"MP3", kTone + QStringList{"-t", "6", "-c:a", "libmp3lame"}, "a.mp3", false, "30K", {"amr_nb"}, "Image Rich"},
        {"WAV", kTone + QStringList{"-t", "3"}, "a.wav", false, "30K", {"amr_nb"}, "Image Rich"},
        {"Vorbis in Ogg", kTone + QStringList{"-t", "3", "-c:a", "libvorbis"}, "a.ogg", false, "30K", {"amr_nb"}, "Image Rich"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The name's extension follows the format; ffprobe names ISO media by all its brands.
        const QString renamed = QFileInfo(c.file).completeBaseName() + (c.video ? ".3gp" : ".amr");
        const QString format = c.video ? "mov,mp4,m4a,3gp,3g2,mj2" : "amr";
        const QString source = clip(c.file, c.make + QStringList{"-shortest"});
        const QString in = message("in.tms", source, c.video), out = path("out.tms");
        const Ran fit = tool({"fit", "--budget", c.budget, in, out});
        ASSERT_EQ(fit.status, 0) << fit.out.toStdString() << fit.err.toStdString();
        EXPECT_TRUE(fit.out.contains(QString("%1 -> %2").arg(c.file, renamed))) << fit.out.toStdString();
        EXPECT_LE(QFileInfo(out).size(), mms::ParseByteSize(c.budget));

        const ClipFacts before = ProbeClip(source), after = ProbeClip(unpacked(out, renamed));
        EXPECT_EQ(after.codecs, c.codecs);
        EXPECT_EQ(after.format, format);
        EXPECT_NEAR(after.duration, before.duration, 0.1);
        if (c.video) {
            EXPECT_EQ(after.size, QSize(176, 144));
        } else {
            EXPECT_EQ(after.sampleRate, 8000);
            EXPECT_EQ(after.channels, 1);
        }
        // Warnings only: the frame has no dur of its own.
        const Ran check = tool({"check", out});
        EXPECT_EQ(check.status, 1) << check.out.toStdString();
        EXPECT_FALSE(check.out.contains("error:")) << check.out.toStdString();
        EXPECT_TRUE(check.out.contains(QString("class: %1 ").arg(c.cls))) << check.out.toStdString();

        // The viewer times the frame by the converted clip and draws it.
        QProcess viewer;
        viewer.start(LUMARET, {"--info", out});
        ASSERT_TRUE(viewer.waitForFinished(60000));
        const QString info = QString::fromUtf8(viewer.readAllStandardOutput());
        const QRegularExpressionMatch m =
            QRegularExpression(R"(^1/1 ([0-9.]+)s \(clip\): .*)" + QRegularExpression::escape(renamed))
                .match(info);
        ASSERT_TRUE(m.hasMatch()) << info.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), before.duration, 0.1);
        EXPECT_EQ(QProcess::execute(LUMARET, {"--render", "0", path("frame.png"), out}), 0);
        EXPECT_EQ(QImage(path("frame.png")).size(), QSize(176, 184));
    }
}

// The converted sound is the tone it was: the viewer's own video of the message carries it.
TEST_F(MediaFit, ConvertedSoundPlaysInTheViewer) {
    const QString in =
        message("in.tms", clip("a.mp3", kTone + QStringList{"-t", "3", "-c:a", "libmp3lame"}), false);
    ASSERT_EQ(tool({"fit", "--budget", "30K", in, path("out.tms")}).status, 0);
    const Ran video = RunTool(LUMARET, {"--video", path("played.mp4"), path("out.tms")});
    ASSERT_EQ(video.status, 0) << video.err.toStdString();
    EXPECT_GT(MeanVolume(path("played.mp4"), 0.5, 2), -30);
}

qint64 Kbits(const QString& report, const QString& name) {
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(name) + R"(.* -> ([0-9.]+) kbit/s)").match(report);
    EXPECT_TRUE(m.hasMatch()) << report.toStdString();
    return qint64(m.captured(1).toDouble() * 1000);
}

// Clips already in a phone format stay in it, at lower bit rates, frame rates and sizes as the
// budget asks: AMR down its modes, H.263 from the bytes left.
TEST_F(MediaFit, PhoneFormatsComeDownToTheBudget) {
    Ffmpeg(kTone + QStringList{"-t", "30", "-ar", "8000", "-ac", "1", path("tone.wav")});
    ASSERT_EQ(RunTool("sox", {path("tone.wav"), "-C", "7", "-t", "amr-nb", path("tone.amr")}).status, 0);
    const QStringList h263 = {"-t", "10", "-s", "176x144", "-r", "15", "-c:v", "h263", "-b:v", "256k"};
    const struct {
        const char* name;
        QStringList make;  // ffmpeg's arguments, none for the AMR made by sox
        const char* file;
        bool video;
        const char* budget;
        qint64 bitsAtMost;  // the clip's bit rate after the fit
        QString format;     // the report's format after
    } cases[] = {
        {"AMR at 12.2 kbit/s into 40K: the 10.2 kbit/s mode", {}, "tone.amr", false, "40K", 10800, "AMR-NB"},
        {"H.263 at 256 kbit/s with AMR",
         kPicture + QStringList{"-i", path("tone.amr")} + h263 + QStringList{"-c:a", "copy", "-f", "3gp"},
         "v.3gp", true, "100K", 80000, "H.263/AMR-NB 3GP 176x144"},
        {"silent H.263 at 256 kbit/s into 24K", kPicture + h263 + QStringList{"-f", "3gp"}, "quiet.3gp", true,
         "24K", 19200, "H.263 3GP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = c.make.isEmpty() ? path(c.file) : clip(c.file, c.make);
        const QString in = message("in.tms", source, c.video), out = path("out.tms");
        ASSERT_FALSE(tool({"check", in}).out.contains("error:")) << "a phone format to start with";
        const Ran fit = tool({"fit", "--budget", c.budget, in, out});
        ASSERT_EQ(fit.status, 0) << fit.out.toStdString() << fit.err.toStdString();
        EXPECT_LE(QFileInfo(out).size(), mms::ParseByteSize(c.budget));
        EXPECT_TRUE(fit.out.contains(QString(" -> %1").arg(c.format))) << fit.out.toStdString();
        EXPECT_LE(Kbits(fit.out, c.file), c.bitsAtMost);
        EXPECT_LT(QFileInfo(unpacked(out, c.file)).size(), QFileInfo(source).size());
        EXPECT_NEAR(ProbeClip(unpacked(out, c.file)).duration, ProbeClip(source).duration, 0.1);
    }
}

// A clip too long for the budget at the lowest settings: the report gives the length that fits,
// and --trim cuts it to that length, under the budget.
TEST_F(MediaFit, TooLongIsSaidAndTrimCutsItToTheLengthThatFits) {
    const struct {
        const char* name;
        QStringList make;
        const char* file;
        bool video;
        const char* budget;
        const char* renamed;
        double fitsFrom, fitsTo;  // where the length that fits must lie
    } cases[] = {
        // AMR at 4.75 kbit/s is 650 bytes a second; 20K less the text and the document.
        {"a minute of WAV into 20K", kTone + QStringList{"-t", "60"}, "a.wav", false, "20K", "a.amr", 25, 32},
        // At 128x96 and 5 fps with sound at 4.75 kbit/s, somewhat over 2 KB a second.
        {"half a minute of H.264 into 40K",
         kPicture + kTone + QStringList{"-t", "30", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"},
         "v.mp4", true, "40K", "v.3gp", 5, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = clip(c.file, c.make + QStringList{"-shortest"});
        const QString in = message("in.tms", source, c.video), out = path("out.tms");
        const double length = ProbeClip(source).duration;
        const Ran over = tool({"fit", "--budget", c.budget, in, out});
        EXPECT_EQ(over.status, 1);
        const QRegularExpressionMatch m =
            QRegularExpression(QString(R"(fits at ([0-9.]+) s of its %1 s)").arg(length, 0, 'f', 1))
                .match(over.out);
        ASSERT_TRUE(m.hasMatch()) << over.out.toStdString();
        const double fits = m.captured(1).toDouble();
        EXPECT_GT(fits, c.fitsFrom);
        EXPECT_LT(fits, c.fitsTo);
        EXPECT_GT(QFileInfo(out).size(), mms::ParseByteSize(c.budget));

        const Ran cut = tool({"fit", "--budget", c.budget, "--trim", in, out});
        ASSERT_EQ(cut.status, 0) << cut.out.toStdString() << cut.err.toStdString();
        EXPECT_TRUE(
            cut.out.contains(QString("cut from %1 s to %2 s").arg(length, 0, 'f', 1).arg(fits, 0, 'f', 1)))
            << cut.out.toStdString();
        EXPECT_LE(QFileInfo(out).size(), mms::ParseByteSize(c.budget));
        EXPECT_NEAR(ProbeClip(unpacked(out, c.renamed)).duration, fits, 0.1);
    }
}

// The picture is scaled into the frame as the region's fit says: letterboxed for meet (black
// bars above and below a wide video), cut for slice (the picture to the edges).
TEST_F(MediaFit, RegionFitLetterboxesOrCuts) {
    const QString source = clip("wide.mp4", {"-f", "lavfi", "-i", "color=c=white:size=640x270:rate=15", "-t",
                                             "2", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    for (const auto& [fit, bars] : {std::pair{"meet", true}, std::pair{"slice", false}}) {
        SCOPED_TRACE(fit);
        const QString in = message("in.tms", source, true, {200, 160}, fit);
        ASSERT_EQ(tool({"fit", "--budget", "100K", in, path("out.tms")}).status, 0);
        const QImage frame = Grab(unpacked(path("out.tms"), "wide.3gp"), 1, path("grab.png"));
        ASSERT_EQ(frame.size(), QSize(176, 144));
        EXPECT_GT(qGray(frame.pixel(88, 72)), 200);
        EXPECT_EQ(qGray(frame.pixel(88, 4)) < 40, bars);
        EXPECT_EQ(qGray(frame.pixel(88, 140)) < 40, bars);
    }
}

// Bad input names the file and what is missing, and nothing is written.
TEST_F(MediaFit, BadClipsAreSaidAndNothingIsWritten) {
    WriteFile(path("noise.mp4"), QByteArray(4096, '\x5a'));
    Ffmpeg(kTone + QStringList{"-t", "0", path("empty.wav")});
    const QString mp3 = clip("a.mp3", kTone + QStringList{"-t", "2", "-c:a", "libmp3lame"});
    // A machine without the AMR encoder: GStreamer's plug-ins less the AMR-NB one.
    QDir().mkpath(path("plugins"));
    for (const QFileInfo& plugin : QDir("/usr/lib/x86_64-linux-gnu/gstreamer-1.0").entryInfoList({"*.so"}))
        if (plugin.fileName() != "libgstamrnb.so")
            QFile::link(plugin.absoluteFilePath(), path("plugins/") + plugin.fileName());
    QProcessEnvironment withoutAmr = QProcessEnvironment::systemEnvironment();
    withoutAmr.insert("GST_PLUGIN_SYSTEM_PATH", path("plugins"));
    withoutAmr.insert("GST_REGISTRY", path("registry.bin"));
    const struct {
        const char* name;
        QString file;
        bool video;
        QProcessEnvironment env;
        const char* error;
    } cases[] = {
        {"unreadable", path("noise.mp4"), true, QProcessEnvironment::systemEnvironment(),
         "noise.mp4: cannot be read as video or audio"},
        {"no length", path("empty.wav"), false, QProcessEnvironment::systemEnvironment(),
         "empty.wav: the clip has no length"},
        {"no encoder", mp3, false, withoutAmr,
         "a.mp3: cannot be converted: the GStreamer element amrnbenc is missing (package "
         "gstreamer1.0-plugins-ugly)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = message("in.tms", c.file, c.video);
        const QByteArray before = ReadAll(in);
        WriteFile(path("old.tms"), "old package");
        const Ran r = tool({"fit", "--budget", "100K", in, path("old.tms")}, c.env);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("tmstool: " + QString(c.error))) << r.err.toStdString();
        EXPECT_EQ(ReadAll(path("old.tms")), "old package");
        EXPECT_EQ(ReadAll(in), before);
    }
}

// An animated GIF over the budget stays as it is, every frame, and is named among the files left.
TEST_F(MediaFit, AnimatedGifStaysAnimated) {
    const Ran made = RunTool("convert", {"-delay", "20", "-size", "200x150", "xc:red", "+noise", "Random",
                                         "xc:blue", "+noise", "Random", "-loop", "0", path("anim.gif")});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const QString doc =
        "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
        "<region id=\"I\" left=\"0\" top=\"0\" width=\"176\" height=\"144\"/></layout></head>"
        "<body><par><img src=\"anim.gif\" region=\"I\"/></par></body></smil>";
    WriteFile(path("smil.smil"), doc.toUtf8());
    ASSERT_EQ(tool({"pack", path("in.tms"), path("smil.smil"), path("anim.gif")}).status, 0);
    const Ran fit = tool({"fit", "--budget", "10K", path("in.tms"), path("out.tms")});
    EXPECT_EQ(fit.status, 1);
    EXPECT_TRUE(fit.out.contains("最大的文件: anim.gif")) << fit.out.toStdString();
    EXPECT_EQ(ReadAll(unpacked(path("out.tms"), "anim.gif")), ReadAll(path("anim.gif")));
}

// The H.263 size: the largest inside every region, no larger than the video as shown.
TEST(FrameSize, LargestInsideTheRegionsNoLargerThanShown) {
    using Rooms = std::vector<std::pair<QSize, mms::Fit>>;
    const struct {
        QSize source;
        Rooms rooms;
        QSize size;
    } cases[] = {
        {{1280, 720}, {{{240, 240}, mms::Fit::Meet}}, {176, 144}},
        {{1280, 720}, {{{400, 300}, mms::Fit::Meet}}, {352, 288}},
        {{1280, 720}, {{{400, 300}, mms::Fit::Meet}, {{160, 120}, mms::Fit::Meet}}, {128, 96}},
        {{1280, 720}, {{{100, 80}, mms::Fit::Meet}}, {128, 96}},   // none fits: the smallest
        {{160, 120}, {{{400, 300}, mms::Fit::Meet}}, {176, 144}},  // a small video stays small
        {{120, 90}, {{{400, 300}, mms::Fit::Meet}}, {128, 96}},
        {{640, 480}, {}, {176, 144}},
    };
    for (const auto& c : cases) EXPECT_EQ(media::ChooseFrameSize(c.source, c.rooms), c.size);
}

}  // namespace
