/*
 * Runs the viewer's command-line modes without its window. IsHeadless looks at the first argument
 * to tell whether these modes apply, and RunHeadless picks the handler, which checks its own
 * arguments, opens the package and returns an exit status. Bad arguments and failed output end as
 * status 1 inside the handlers, while a ViewerError passes through them to RunHeadless and becomes
 * 2. The two modes that draw call the optional beforeDrawing hook only after the arguments are
 * accepted and the package is open.
 */
#include "viewer/command_line.h"

#include "common/codepage/escaped_text.h"
#include "common/picture/png_writer.h"
#include "common/presentation/renderer.h"
#include "viewer/frame_media.h"
#include "viewer/package_source.h"
#include "viewer/video_calls.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction and leaves it untranslated; ViewerUsage
// looks it up when called, under the same "Lumaret" context, so the two contexts must stay equal.
const char* const kUsage = QT_TRANSLATE_NOOP(
    "Lumaret",
    "Usage:\n"
    "  Lumaret [PACKAGE.tms]                  plays the message in a window\n"
    "  Lumaret --render N OUT.png PACKAGE.tms writes frame N (from 0) as a PNG picture at the\n"
    "                                         message's own size\n"
    "  Lumaret --info PACKAGE.tms             one line per frame: its duration and items\n"
    "  Lumaret --video OUT.mp4 [--scale N] [--max-length SECONDS] PACKAGE.tms\n"
    "                                         writes the message as it plays as an MP4 video\n"
    "                                         (H.264 and AAC, 25 frames a second); --scale N\n"
    "                                         (1 to 4) makes it N times as large; a message\n"
    "                                         longer than 600 seconds is refused unless\n"
    "                                         --max-length allows it\n"
    "  Lumaret --help | --version             this help | the version\n"
    "Exit status: 0 done; 1 bad arguments or the picture or video cannot be written; 2 the package\n"
    "cannot be played.\n");

// Hands back the code it was given, so a handler can print the help and leave in one return
// statement; the caller picks the stream, out for requested help and err for a mistake.
int Usage(QTextStream& to, int code) {
    to << ViewerUsage();
    to.flush();
    return code;
}

// Needs exactly four arguments, which RunHeadless checks before calling; args[0] is the mode
// itself.
int Render(const QStringList& args, QTextStream& err, const QString& tempParent,
           const std::function<void()>& beforeDrawing) {
    bool ok = false;
    // toInt returns 0 for text that is no number, so without ok a typo would quietly render frame
    // 0.
    const int index = args[1].toInt(&ok);
    if (!ok || index < 0) {
        err << QCoreApplication::translate("Lumaret",
                                           "frame number “%1” is not 0 or a positive whole number\n")
                   .arg(args[1]);
        return Usage(err, 1);
    }
    OpenedPackage package = OpenPackage(args[3], tempParent);
    const int count = int(package.message.frames.size());
    // Also covers a message without frames: count is then 0 and even index 0 is refused.
    if (index >= count) {
        err << QCoreApplication::translate("Lumaret",
                                           "“%1” has no frame %2: it has %3 frames, counted from 0\n")
                   .arg(args[3])
                   .arg(index)
                   .arg(count);
        return 1;
    }
    presentation::MediaCache media(package.source);
    media.decodeAhead(package.message.frames[index]);
    if (beforeDrawing) beforeDrawing();
    // Videos show their first picture, as they do when the frame begins to play.
    mms::Message shown = package.message;
    // Only the copy gets the playable frame, and only for finding the videos' first pictures;
    // RenderFrame below still draws the unchanged message and takes those pictures from live.
    shown.frames[index] = package.playable(index);
    const presentation::LiveMedia live = FirstPicturesOfVideos(shown, index);
    const QImage image = presentation::RenderFrame(package.message, index, media, &live);
    // Encoded in memory before the output is opened, so a failed encoding leaves an existing file
    // at that path untouched.
    const QByteArray png = EncodePng(image);
    if (png.isEmpty()) {
        err << QCoreApplication::translate("Lumaret", "cannot write “%1”: %2\n")
                   .arg(args[2],
                        QCoreApplication::translate("Lumaret", "the picture cannot be encoded as PNG"));
        return 1;
    }
    // A plain write: syncing to disk as a save does would cost more than all the rest.
    QFile file(args[2]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << QCoreApplication::translate("Lumaret", "cannot write “%1”: %2\n")
                   .arg(args[2], file.errorString());
        return 1;
    }
    // QFile buffers writes, so a full disk may show up only at the flush; both results must be
    // good. The error text is read before remove(), which can replace it.
    if (file.write(png) != png.size() || !file.flush()) {
        const QString why = file.errorString();
        file.remove();  // no cut-off picture is left behind
        err << QCoreApplication::translate("Lumaret", "cannot write “%1”: %2\n").arg(args[2], why);
        return 1;
    }
    return 0;
}

// Text taken from the package is escaped before the newline is added, so the line breaks between
// entries are this function's own.
int Info(const QStringList& args, QTextStream& out, const QString& tempParent) {
    const OpenedPackage package = OpenPackage(args[1], tempParent);
    for (int i = 0; i < package.message.frames.size(); ++i)
        out << EscapeControls(mms::DescribeFrame(package.message, i)) << u'\n';
    if (const QString repeats = mms::DescribeRepeats(package.message); !repeats.isEmpty())
        out << EscapeControls(repeats) << u'\n';
    for (const mms::Attachment& a : package.message.attachments)
        out << QCoreApplication::translate("Lumaret", "attachment: %1, not shown by the document\n")
                   .arg(EscapeControls(mms::DescribeAttachment(a)));
    return 0;
}

// Messages longer than this get a progress line, in steps of so many percent.
constexpr qint64 kProgressAfterMs = 5000;
// Integer division rounds down to a step: 37 / 5 * 5 gives 35.
constexpr int kProgressStep = 5;

// Takes each option and its value out of a copy of the arguments, so options may stand in any
// order or after the paths. What is left must be exactly the output and the package; a repeated
// option stays behind, makes the count wrong and brings up the usage text.
int Video(const QStringList& args, QTextStream& err, const QString& tempParent,
          const std::function<void()>& beforeDrawing) {
    QStringList rest = args.mid(1);
    VideoExportOptions options;
    if (const int at = int(rest.indexOf(QStringLiteral("--scale"))); at >= 0) {
        bool ok = false;
        // value() yields an empty string when the option comes last, and that fails the conversion
        // instead of reading past the list.
        options.scale = rest.value(at + 1).toInt(&ok);
        if (!ok || options.scale < 1 || options.scale > kMaxVideoScale) {
            err << QStringLiteral("放大倍数“%1”不是1到%2的整数\n")
                       .arg(rest.value(at + 1))
                       .arg(kMaxVideoScale);
            return Usage(err, 1);
        }
        rest.remove(at, 2);
    }
    if (const int at = int(rest.indexOf(QStringLiteral("--max-length"))); at >= 0) {
        bool ok = false;
        const qint64 seconds = rest.value(at + 1).toLongLong(&ok);
        // A day of video is far beyond any message; the bound keeps the product in range.
        if (!ok || seconds < 1 || seconds > 24 * 3600) {
            err << QStringLiteral("最大长度“%1”不是1到86400的秒数\n").arg(rest.value(at + 1));
            return Usage(err, 1);
        }
        options.maxLengthMs = seconds * 1000;
        rest.remove(at, 2);
    }
    if (rest.size() != 2) return Usage(err, 1);
    const QString& out = rest[0];
    const QString& path = rest[1];
    // Timed as the window plays it: frames without a duration last as long as their clips.
    // A message without a frame is refused there.
    OpenedPackage package = OpenPackage(path, tempParent);
    options.source = package.source;
    // No percentage shown yet; -1 differs from every real step, so a first report of 0% is printed
    // too.
    int shown = -1;
    options.progress = [&](qint64 done, qint64 total) {
        // Besides keeping short messages quiet, this return keeps a total of 0 away from the
        // division below.
        if (total <= kProgressAfterMs) return true;
        const int percent = int(done * 100 / total) / kProgressStep * kProgressStep;
        if (percent != shown) {
            shown = percent;
            // The carriage return rewrites the same line. With 7400 of 20000 ms done, 37 rounds to
            // 35, and nothing more is printed until 40 is reached.
            err << QStringLiteral("\r导出视频: %1% (%2 / %3 秒)")
                       .arg(percent)
                       .arg(double(done) / 1000, 0, 'f', 1)
                       .arg(double(total) / 1000, 0, 'f', 1);
            if (done == total) err << u'\n';
            err.flush();
        }
        return true;
    };
    options.warning = [&](const QString& warning) { err << EscapeControls(warning) << u'\n'; };
    if (beforeDrawing) beforeDrawing();
    try {
        ExportVideoFile(package.playableMessage(), out, options);
    } catch (const VideoExportError& e) {
        // At 100 the progress callback has already ended the line, and at -1 none was begun.
        if (shown >= 0 && shown < 100) err << u'\n';  // ends the progress line
        err << EscapeControls(QString::fromUtf8(e.what())) << u'\n';
        return 1;
    }
    return 0;
}

}  // namespace

// Only the first argument counts. An unknown option is headless too and ends in the usage text
// with status 1, and a package path starting with "-" is taken for an option.
bool IsHeadless(const QStringList& arguments) {
    // Any option but the window's placement: the window takes a package path and nothing else.
    return !arguments.isEmpty() && arguments.first().startsWith(u'-') && arguments.first() != u"--beside";
}

// An empty list gives an empty mode and so the usage text. Render and Info index their arguments
// directly and rely on the size checks here; Video counts its own because its options vary.
int RunHeadless(const QStringList& arguments, QTextStream& out, QTextStream& err, const QString& tempParent,
                const std::function<void()>& beforeDrawing) {
    const QString mode = arguments.value(0);
    int code = 1;
    try {
        if (mode == u"--render" && arguments.size() == 4)
            code = Render(arguments, err, tempParent, beforeDrawing);
        else if (mode == u"--video")
            code = Video(arguments, err, tempParent, beforeDrawing);
        else if (mode == u"--info" && arguments.size() == 2)
            code = Info(arguments, out, tempParent);
        else if (mode == u"--help" || mode == u"-h")
            code = Usage(out, 0);
        else
            code = Usage(err, 1);
    } catch (const ViewerError& e) {
        err << EscapeControls(QString::fromUtf8(e.what())) << u'\n';
        code = 2;
    }
    // Reached after a caught ViewerError as well, so buffered text is out before the caller gets
    // the status.
    out.flush();
    err.flush();
    return code;
}

QString ViewerUsage() { return QCoreApplication::translate("Lumaret", kUsage); }
