#pragma once
// Debian's media tools as the tests use them: ffmpeg and sox make clips; ffprobe and ffmpeg read
// the videos the viewer writes, as anyone receiving one would.

#include "viewer/video_export.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

struct Ran {
    int status = -1;
    QString out, err;
};

inline Ran RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    Ran r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished();
        r.err = p.errorString();
        return r;
    }
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Why videos cannot be written or read here (a missing tool or encoder element); empty when
// they can.
inline QString MissingVideoTools() {
    QStringList missing = MissingVideoElements();
    for (const char* tool : {"ffmpeg", "ffprobe", "sox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) missing << tool;
    return missing.isEmpty() ? QString() : "missing " + missing.join(", ") + " (scripts/deps installs them)";
}

// Runs ffmpeg quietly; fails the test when it fails.
inline void Ffmpeg(const QStringList& arguments) {
    const Ran r = RunTool("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
    EXPECT_EQ(r.status, 0) << arguments.join(' ').toStdString() << "\n" << r.err.toStdString();
}

// What ffprobe tells of a video file.
struct VideoFacts {
    double duration = -1;  // seconds
    QSize size;
    bool sound = false;
};

inline VideoFacts Probe(const QString& file) {
    const Ran r = RunTool("ffprobe",
                          {"-v", "error", "-show_entries",
                           "format=duration:stream=codec_type,codec_name,width,height", "-of", "json", file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    VideoFacts facts;
    facts.duration = json["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& s : json["streams"].toArray()) {
        const QJsonObject stream = s.toObject();
        if (stream["codec_type"] == "video") {
            EXPECT_EQ(stream["codec_name"], "h264");
            facts.size = QSize(stream["width"].toInt(), stream["height"].toInt());
        } else if (stream["codec_type"] == "audio") {
            EXPECT_EQ(stream["codec_name"], "aac");
            facts.sound = true;
        }
    }
    return facts;
}

// The picture the video shows at `seconds`, written to `png` and read back.
inline QImage Grab(const QString& video, double seconds, const QString& png) {
    Ffmpeg({"-ss", QString::number(seconds, 'f', 3), "-i", video, "-frames:v", "1", png});
    return QImage(png);
}

// How alike two pictures of one size are, in dB, as ffmpeg's psnr filter measures them in RGB.
inline double Psnr(const QString& a, const QString& b) {
    const Ran r =
        RunTool("ffmpeg", {"-i", a, "-i", b, "-lavfi", "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr",
                           "-f", "null", "-"});
    const QRegularExpressionMatch m = QRegularExpression(R"(average:(inf|[0-9.]+))").match(r.err);
    EXPECT_TRUE(m.hasMatch()) << r.err.toStdString();
    return m.captured(1) == "inf" ? 1000 : m.captured(1).toDouble();
}

// The mean loudness of the video's sound from `from` for `length` seconds, in dB.
inline double MeanVolume(const QString& video, double from, double length) {
    const Ran r = RunTool("ffmpeg", {"-ss", QString::number(from), "-t", QString::number(length), "-i", video,
                                     "-map", "0:a", "-af", "volumedetect", "-f", "null", "-"});
    const QRegularExpressionMatch m = QRegularExpression(R"(mean_volume: (-?inf|-?[0-9.]+) dB)").match(r.err);
    EXPECT_TRUE(m.hasMatch()) << r.err.toStdString();
    return m.captured(1).endsWith("inf") ? -1000 : m.captured(1).toDouble();
}

// What ffprobe tells of a clip: its container, codecs, sizes and length.
struct ClipFacts {
    QString format;      // ffprobe's format_name
    QStringList codecs;  // in stream order
    QSize size;          // of the video stream
    int sampleRate = 0, channels = 0;
    double duration = -1;  // seconds
};

inline ClipFacts ProbeClip(const QString& file) {
    const Ran r = RunTool(
        "ffprobe",
        {"-v", "error", "-count_packets", "-show_entries",
         "format=format_name,duration:stream=codec_name,width,height,sample_rate,channels,nb_read_packets",
         "-of", "json", file});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(r.out.toUtf8()).object();
    ClipFacts f;
    f.format = json["format"].toObject()["format_name"].toString();
    f.duration = json["format"].toObject()["duration"].toString().toDouble();
    for (const QJsonValue& v : json["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        f.codecs << s["codec_name"].toString();
        if (s.contains("width")) f.size = QSize(s["width"].toInt(), s["height"].toInt());
        if (s.contains("sample_rate"))
            f.sampleRate = s["sample_rate"].toString().toInt(), f.channels = s["channels"].toInt();
    }
    // ffprobe guesses a bare AMR file's length from its bit rate; its frames are 20 ms each.
    if (f.format == "amr") f.duration = json["streams"][0]["nb_read_packets"].toString().toInt() * 0.02;
    return f;
}
