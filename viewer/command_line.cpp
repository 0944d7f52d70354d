#include "viewer/command_line.h"

#include "common/presentation/renderer.h"
#include "viewer/frame_media.h"
#include "viewer/package_source.h"
#include "viewer/video_export.h"

#include <QFile>
#include <QImageWriter>

namespace {

const char* const kUsage =
    "用法:\n"
    "  Lumaret [包.tms]                    在窗口中播放彩信\n"
    "  Lumaret --render N 输出.png 包.tms   把第N帧 (从0数起) 按彩信原尺寸写成PNG图片\n"
    "  Lumaret --info 包.tms               每帧一行: 时长和内容\n"
    "  Lumaret --video 输出.mp4 [--scale N] 包.tms\n"
    "                                      把彩信按播放的样子写成MP4视频 (H.264和AAC, 每秒25帧);\n"
    "                                      --scale N (1到4) 放大N倍\n"
    "  Lumaret --help | --version          本说明 | 版本号\n"
    "退出码: 0 成功; 1 参数错误或无法写出图片或视频; 2 包无法播放\n";

int Usage(QTextStream& to, int code) {
    to << ViewerUsage();
    to.flush();
    return code;
}

int Render(const QStringList& args, QTextStream& err, const QString& tempParent) {
    bool ok = false;
    const int index = args[1].toInt(&ok);
    if (!ok || index < 0) {
        err << QStringLiteral("帧号“%1”不是0或正整数\n").arg(args[1]);
        return Usage(err, 1);
    }
    const OpenedPackage package = OpenPackage(args[3], {}, tempParent);
    const int count = int(package.message.frames.size());
    if (index >= count) {
        err << QStringLiteral("“%1”没有第%2帧: 共%3帧, 从0数起\n").arg(args[3]).arg(index).arg(count);
        return 1;
    }
    presentation::MediaCache media;
    const QImage image = presentation::RenderFrame(package.message, index, media);
    // A plain write: syncing to disk as a save does would cost more than all the rest.
    QFile file(args[2]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << QStringLiteral("无法写入“%1”: %2\n").arg(args[2], file.errorString());
        return 1;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image) || !file.flush()) {
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        file.remove();  // no cut-off picture is left behind
        err << QStringLiteral("无法写入“%1”: %2\n").arg(args[2], why);
        return 1;
    }
    return 0;
}

int Info(const QStringList& args, QTextStream& out, const QString& tempParent) {
    const OpenedPackage package = OpenPackage(args[1], ProbeClipLength, tempParent);
    for (int i = 0; i < package.message.frames.size(); ++i)
        out << presentation::DescribeFrame(package.message, i) << u'\n';
    return 0;
}

// Messages longer than this get a progress line, in steps of so many percent.
constexpr qint64 kProgressAfterMs = 5000;
constexpr int kProgressStep = 5;

int Video(const QStringList& args, QTextStream& err, const QString& tempParent) {
    QStringList rest = args.mid(1);
    VideoExportOptions options;
    if (const int at = int(rest.indexOf(QStringLiteral("--scale"))); at >= 0) {
        bool ok = false;
        options.scale = rest.value(at + 1).toInt(&ok);
        if (!ok || options.scale < 1 || options.scale > kMaxVideoScale) {
            err << QStringLiteral("放大倍数“%1”不是1到%2的整数\n")
                       .arg(rest.value(at + 1))
                       .arg(kMaxVideoScale);
            return Usage(err, 1);
        }
        rest.remove(at, 2);
    }
    if (rest.size() != 2) return Usage(err, 1);
    const QString& out = rest[0];
    const QString& path = rest[1];
    // Timed as the window plays it: frames without a duration last as long as their clips.
    const OpenedPackage package = OpenPackage(path, ProbeClipLength, tempParent);
    if (package.message.frames.isEmpty()) {
        err << QStringLiteral("无法播放“%1”: 彩信没有帧\n").arg(path);
        return 2;
    }
    int shown = -1;
    options.progress = [&](qint64 done, qint64 total) {
        if (total <= kProgressAfterMs) return true;
        const int percent = int(done * 100 / total) / kProgressStep * kProgressStep;
        if (percent != shown) {
            shown = percent;
            err << QStringLiteral("\r导出视频: %1% (%2 / %3 秒)")
                       .arg(percent)
                       .arg(double(done) / 1000, 0, 'f', 1)
                       .arg(double(total) / 1000, 0, 'f', 1);
            if (done == total) err << u'\n';
            err.flush();
        }
        return true;
    };
    options.warning = [&](const QString& warning) { err << warning << u'\n'; };
    try {
        ExportVideo(package.message, out, options);
    } catch (const VideoExportError& e) {
        if (shown >= 0 && shown < 100) err << u'\n';  // ends the progress line
        err << QString::fromUtf8(e.what()) << u'\n';
        return 1;
    }
    return 0;
}

}  // namespace

bool IsHeadless(const QStringList& arguments) {
    // Any option: the window takes a package path and nothing else.
    return !arguments.isEmpty() && arguments.first().startsWith(u'-');
}

int RunHeadless(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& tempParent) {
    const QString mode = arguments.value(0);
    int code = 1;
    try {
        if (mode == u"--render" && arguments.size() == 4)
            code = Render(arguments, err, tempParent);
        else if (mode == u"--video")
            code = Video(arguments, err, tempParent);
        else if (mode == u"--info" && arguments.size() == 2)
            code = Info(arguments, out, tempParent);
        else if (mode == u"--help" || mode == u"-h")
            code = Usage(out, 0);
        else
            code = Usage(err, 1);
    } catch (const ViewerError& e) {
        err << QString::fromUtf8(e.what()) << u'\n';
        code = 2;
    }
    out.flush();
    err.flush();
    return code;
}

QString ViewerUsage() { return QString::fromUtf8(kUsage); }
