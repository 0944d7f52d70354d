// The fit to a size budget as a module of tmstool: it re-encodes pictures through Qt Gui and
// libjpeg, which no other command needs, so tmstool loads them for `fit` only (and GStreamer
// further, when clips are converted).
#include "common/picture/fit.h"

#include <QFile>
#include <QtGlobal>

// Plans the fit as mms::FitToBudget does; false with the reason in `error` for a file that cannot
// be read or converted.
extern "C" Q_DECL_EXPORT bool FitMessageToBudget(const mms::Message& message,
                                                 const mms::MessageSource& source, qint64 packageBytes,
                                                 qint64 budget, const mms::FitOptions& options,
                                                 mms::FitPlan& plan, QString& error) {
    try {
        plan = mms::FitToBudget(message, source, packageBytes, budget, options);
        return true;
    } catch (const mms::MessageError& e) {
        error = e.text();
        return false;
    }
}

// A clip of a merge's row: the file at `path` converted as a clip chosen for an item of `kind` shown
// in `room`, for the content class of `budget` and alone within it (a phone format already within
// it as it is); false with the reason in `error`, naming the file.
extern "C" Q_DECL_EXPORT bool MergeClip(const QString& path, mms::ItemKind kind,
                                        const std::pair<QSize, mms::Fit>& room, qint64 budget,
                                        QByteArray& bytes, QString& error) {
    try {
        bytes = mms::ConvertChosenClip(path, kind, room, budget, {});
        if (!bytes.isEmpty()) return true;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
        bytes = file.readAll();
        return true;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return false;
    }
}
