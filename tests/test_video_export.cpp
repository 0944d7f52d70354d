// The viewer's video export, read back as anyone receiving the video would: ffprobe for its
// streams, ffmpeg for its pictures and its sound.
#include "common/presentation/renderer.h"
#include "tests/support/failing_disk.h"
#include "tests/support/media_tools.h"
#include "tests/support/message_fixture.h"
#include "tests/support/package_entries.h"
#include "tests/support/signal_run.h"
#include "viewer/command_line.h"
#include "viewer/package_source.h"

#include <QDir>
#include <QPainter>

namespace {

class VideoExport : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = MissingVideoTools();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
        ASSERT_TRUE(root_.isValid());
    }
    QString path(const QString& name) const { return root_.path() + "/" + name; }

    int headless(const QStringList& args, QString* err = nullptr) {
        QString o, e;
        QTextStream os(&o), es(&e);
        const int code = RunHeadless(args, os, es, root_.path());
        EXPECT_EQ(o, "");
        if (err) *err = e;
        return code;
    }

    // A clip of `size` in one colour for `seconds`, or two colours a half each, with a tone when
    // `sound`, written as a phone writes them.
    void makeClip(const QString& file, QSize size, QColor first, QColor second, double seconds, bool sound) {
        const QString half = QString::number(seconds / 2);
        auto colour = [&](QColor c) {
            return QString("color=c=0x%1:s=%2x%3:d=%4:r=25")
                .arg(c.name().mid(1))
                .arg(size.width())
                .arg(size.height())
                .arg(half);
        };
        QStringList args{"-f", "lavfi", "-i", colour(first), "-f", "lavfi", "-i", colour(second)};
        if (sound)
            args << "-f"
                 << "lavfi"
                 << "-i" << QString("sine=f=440:d=%1").arg(seconds);
        args << "-filter_complex"
             << "[0][1]concat=n=2:v=1:a=0[v]"
             << "-map"
             << "[v]";
        if (sound)
            args << "-map"
                 << "2:a"
                 << "-c:a"
                 << "aac";
        args << "-c:v"
             << "libx264"
             << "-pix_fmt"
             << "yuv420p"
             << "-f"
             << "3gp" << file;
        Ffmpeg(args);
    }

    // What the middle of frame `index` must look like: `--render` of it, with each video region
    // filled by `video`, the colour its clip shows then.
    QString expected(const QString& package, int index, QColor video) {
        const QString png = path(QString("render %1.png").arg(index));
        EXPECT_EQ(headless({"--render", QString::number(index), png, package}), 0);
        QImage image(png);
        const OpenedPackage opened = OpenPackage(package, root_.path());
        QPainter painter(&image);
        for (const presentation::Item& item : opened.message.frames[index].items)
            if (item.kind == presentation::ItemKind::Video) painter.fillRect(item.region.rect, video);
        painter.end();
        image.save(png);
        return png;
    }

    // Entries of the folder that are neither packages nor videos: left-over temporary files.
    QStringList leftOver() const {
        QStringList out;
        for (const QString& name :
             QDir(root_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!name.endsWith(".tms") && !name.endsWith(".mp4") && !name.endsWith(".png") &&
                !name.endsWith(".3gp") && !name.endsWith(".amr"))
                out << name;
        return out;
    }

private:
    QTemporaryDir root_;
};

// Each of the palette's layouts for its own time; the picture in the middle of each frame is
// what --render draws, videos showing their clips.
TEST_F(VideoExport, TenLayoutsFrameByFrame) {
    const struct {
        const char* layout;
        const char* dur;
        double seconds;
        QSize clip;  // the video region's size
        QColor colour;
    } frames[] = {
        {"ImgText", "1s", 1, {}, {}},         {"ImgImg", "1500ms", 1.5, {}, {}},
        {"ImgTextImg", "700ms", 0.7, {}, {}}, {"ImgImgtext", "1.2s", 1.2, {}, {}},
        {"ImgImgImg", "2s", 2, {}, {}},       {"ImgVideo", "1s", 1, {240, 320}, QColor(255, 128, 0)},
        {"ImgTMT", "900ms", 0.9, {}, {}},     {"ImgMTM", "1s", 1, {}, {}},
        {"ImgTonM", "1.3s", 1.3, {}, {}},     {"ImgVideoText", "1s", 1, {240, 160}, QColor(0, 160, 220)},
    };
    EditorMessage m;
    double total = 0;
    for (const auto& f : frames) {
        const pugi::xml_node par = m.addFrame(f.layout, f.dur);
        for (pugi::xml_node video : par.children("video"))
            makeClip(m.folder() + GetAttrText(video, "src"), f.clip, f.colour, f.colour, 2, false);
        total += f.seconds;
    }
    m.pack(path("m.tms"));

    QString err;
    ASSERT_EQ(headless({"--video", path("m.mp4"), path("m.tms")}, &err), 0) << err.toStdString();
    // Longer than a few seconds: a progress line, and no complaint.
    EXPECT_TRUE(err.endsWith("导出视频: 100% (11.6 / 11.6 秒)\n")) << err.toStdString();
    const VideoFacts facts = Probe(path("m.mp4"));
    EXPECT_NEAR(facts.duration, total, 0.1);
    EXPECT_EQ(facts.size, QSize(240, 320));
    EXPECT_FALSE(facts.sound);

    double start = 0;
    for (int i = 0; i < int(std::size(frames)); ++i) {
        SCOPED_TRACE(frames[i].layout);
        const QString grab = path(QString("grab %1.png").arg(i));
        Grab(path("m.mp4"), start + frames[i].seconds / 2, grab);
        EXPECT_GT(Psnr(grab, expected(path("m.tms"), i, frames[i].colour)), 30);
        start += frames[i].seconds;
    }
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
}

// A video with its own sound, then an audio clip shorter than its frame, then a silent frame:
// pictures and sound where the viewer plays them, each clip cut at its frame's end.
TEST_F(VideoExport, SoundAndVideoInPlace) {
    EditorMessage m;
    const pugi::xml_node first = m.addFrame("ImgVideoText", "2s");
    // Three seconds of clip in a frame of two: red, then blue from 1.5 s, and a tone throughout.
    makeClip(m.folder() + GetAttrText(first.child("video"), "src"), {240, 160}, Qt::red, Qt::blue, 3, true);
    pugi::xml_node second = m.addFrame("ImgTextImg", "3s");
    const Ran sox = RunTool("sox", {"-n", "-r", "8000", "-c", "1", "-t", "amr-nb", m.folder() + "tone.amr",
                                    "synth", "1", "sine", "600"});
    ASSERT_EQ(sox.status, 0) << sox.err.toStdString();
    second.append_child("audio").append_attribute("src") = "tone.amr";
    m.addFrame("ImgImg", "1500ms");
    m.pack(path("av.tms"));

    QString err;
    ASSERT_EQ(headless({"--video", path("av.mp4"), path("av.tms")}, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.endsWith("导出视频: 100% (6.5 / 6.5 秒)\n")) << err.toStdString();
    const VideoFacts facts = Probe(path("av.mp4"));
    EXPECT_NEAR(facts.duration, 6.5, 0.1);
    EXPECT_EQ(facts.size, QSize(240, 320));
    EXPECT_TRUE(facts.sound);

    // The clip's pictures follow its own time.
    const QPoint video(120, 80);
    EXPECT_TRUE(Near(Grab(path("av.mp4"), 0.5, path("g0.png")).pixelColor(video), Qt::red));
    EXPECT_TRUE(Near(Grab(path("av.mp4"), 1.8, path("g1.png")).pixelColor(video), Qt::blue));
    EXPECT_GT(Psnr(path("g0.png"), expected(path("av.tms"), 0, Qt::red)), 30);
    Grab(path("av.mp4"), 3.5, path("g2.png"));
    EXPECT_GT(Psnr(path("g2.png"), expected(path("av.tms"), 1, {})), 30);
    Grab(path("av.mp4"), 5.75, path("g3.png"));
    EXPECT_GT(Psnr(path("g3.png"), expected(path("av.tms"), 2, {})), 30);

    const struct {
        double from, length;
        bool loud;
        const char* what;
    } sound[] = {
        {0.2, 1.5, true, "the video's tone"},
        {2.2, 0.6, true, "the audio clip"},
        {3.3, 1.5, false, "after the audio clip, and the video's tone cut at its frame's end"},
        {5.2, 1.1, false, "the silent frame"},
    };
    for (const auto& s : sound) {
        SCOPED_TRACE(s.what);
        const double volume = MeanVolume(path("av.mp4"), s.from, s.length);
        if (s.loud)
            EXPECT_GT(volume, -35);
        else
            EXPECT_LT(volume, -60);
    }
}

TEST_F(VideoExport, SizeIsTheMessagesTimesTheScaleRoundedUpToEvenSides) {
    const struct {
        QSize message;
        const char* scale;
        QSize video;
    } cases[] = {
        {{201, 151}, nullptr, {202, 152}},
        {{120, 90}, "3", {360, 270}},
        {{121, 91}, "3", {364, 274}},
        {{240, 320}, "4", {960, 1280}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale ? c.scale : "no scale");
        EditorMessage m(c.message);
        m.addFrame("ImgTextImg", "200ms");
        m.pack(path("s.tms"));
        QStringList args{"--video", path("s.mp4")};
        if (c.scale) args << "--scale" << c.scale;
        args << path("s.tms");
        QString err;
        ASSERT_EQ(headless(args, &err), 0) << err.toStdString();
        // Short: no progress line.
        EXPECT_EQ(err, "");
        const VideoFacts facts = Probe(path("s.mp4"));
        EXPECT_EQ(facts.size, c.video);
        EXPECT_NEAR(facts.duration, 0.2, 0.1);
    }
}

// A video no decoder reads shows the placeholder, as in the viewer's window, and is reported.
TEST_F(VideoExport, UndecodableVideoIsAPlaceholderAndSaidSo) {
    EditorMessage m;
    m.addFrame("ImgVideo", "1s");  // "not a video" as its clip
    m.pack(path("bad video.tms"));
    QString err;
    ASSERT_EQ(headless({"--video", path("v.mp4"), path("bad video.tms")}, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.startsWith("第1帧的“id1_video.3gp”无法解码: ")) << err.toStdString();
    const VideoFacts facts = Probe(path("v.mp4"));
    EXPECT_FALSE(facts.sound);
    EXPECT_TRUE(Near(Grab(path("v.mp4"), 0.5, path("v.png")).pixelColor(20, 20),
                     presentation::PlaceholderColor(), 8));
}

TEST_F(VideoExport, BadInputIsAMessageAndLeavesTheOldFile) {
    EditorMessage m;
    m.addFrame("ImgText", "200ms");
    m.pack(path("good.tms"));
    WriteFile(path("bad.tms"), RawEntryBytes("smil.smil", "<smil"));
    WriteFile(path("empty.tms"), RawEntryBytes("smil.smil", "<smil><body/></smil>"));
    EditorMessage endless;
    endless.addFrame("ImgText", "99999999999999999999s");
    endless.pack(path("endless.tms"));
    EditorMessage twoSeconds;
    twoSeconds.addFrame("ImgText", "2s");
    twoSeconds.pack(path("two seconds.tms"));
    WriteFile(path("old.mp4"), "old");
    ASSERT_TRUE(QDir().mkpath(path("a folder.mp4")));
    const struct {
        QStringList args;
        int code;
        QString said;
    } cases[] = {
        {{"--video", path("old.mp4")}, 1, "--video OUT.mp4"},
        {{"--video", path("old.mp4"), path("good.tms"), "--scale", "5"}, 1, "放大倍数“5”不是1到4的整数"},
        {{"--video", path("old.mp4"), "--scale", "x", path("good.tms")}, 1, "放大倍数“x”不是1到4的整数"},
        {{"--video", path("old.mp4"), path("good.tms"), "--scale"}, 1, "放大倍数“”不是1到4的整数"},
        // A duration typed wrong would write a day of video.
        {{"--video", path("old.mp4"), path("endless.tms")}, 1, "超过视频的最大长度600秒 (--max-length 可以放宽)"},
        {{"--video", path("old.mp4"), "--max-length", "1", path("two seconds.tms")},
         1,
         "彩信播放2秒, 超过视频的最大长度1秒"},
        {{"--video", path("old.mp4"), "--max-length", "0", path("good.tms")}, 1, "最大长度“0”不是1到86400的秒数"},
        {{"--video", path("old.mp4"), path("bad.tms")}, 2, "Cannot play “" + path("bad.tms") + "”: "},
        {{"--video", path("old.mp4"), path("gone.tms")}, 2, "Cannot play “" + path("gone.tms") + "”: the file does not exist"},
        {{"--video", path("old.mp4"), path("empty.tms")},
         2,
         "Cannot play “" + path("empty.tms") + "”: the message has no frame to play"},
        {{"--video", path("no folder/x.mp4"), path("good.tms")},
         1,
         "写入文件“" + path("no folder/x.mp4") + "”失败: "},
        {{"--video", path("a folder.mp4"), path("good.tms")},
         1,
         "无法写入“" + path("a folder.mp4") + "”: 这是一个文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString err;
        EXPECT_EQ(headless(c.args, &err), c.code);
        EXPECT_TRUE(err.contains(c.said)) << err.toStdString();
    }
    // The disk fills while the video is written.
    {
        EditorMessage longer;
        for (int i = 0; i < 4; ++i) longer.addFrame("ImgTextImg", "2s");
        longer.pack(path("longer.tms"));
        const FileSizeLimit limit(8 * 1024);
        QString err;
        EXPECT_EQ(headless({"--video", path("old.mp4"), path("longer.tms")}, &err), 1);
        EXPECT_TRUE(err.contains("无法写入“" + path("old.mp4") + "”: ")) << err.toStdString();
    }
    EXPECT_EQ(ReadAll(path("old.mp4")), "old");
    EXPECT_FALSE(QFileInfo::exists(path("no folder")));
    EXPECT_TRUE(QDir(path("a folder.mp4")).isEmpty());
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();

    // The same output written for real replaces the old file whole; a length allowed is written.
    ASSERT_EQ(headless({"--video", path("old.mp4"), "--max-length", "3", path("two seconds.tms")}), 0);
    EXPECT_NEAR(Probe(path("old.mp4")).duration, 2, 0.1);
    ASSERT_EQ(headless({"--video", path("old.mp4"), path("good.tms")}), 0);
    EXPECT_NEAR(Probe(path("old.mp4")).duration, 0.2, 0.1);
    EXPECT_TRUE(QFileInfo(path("old.mp4")).permissions() & QFileDevice::ReadOther);
}

// However the export is ended, nothing is left beside the target and the old video stays.
TEST_F(VideoExport, EndedBySignalLeavesNothingBehind) {
    EditorMessage m;
    // Just under the longest video allowed: long enough to be ended part-way.
    for (int i = 0; i < 29; ++i) m.addFrame("ImgTextImg", "20s");
    m.pack(path("long.tms"));
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        WriteFile(path("out.mp4"), "old");
        QElapsedTimer running;
        running.start();
        EXPECT_TRUE(EndedBySignalPartWay(LUMARET, {"--video", path("out.mp4"), path("long.tms")},
                                         QProcessEnvironment::systemEnvironment(),
                                         [&] { return running.elapsed() > 1000; }, signal));
        EXPECT_EQ(ReadAll(path("out.mp4")), "old");
        EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
    }
}

}  // namespace
