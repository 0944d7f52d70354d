// The merge's per-row pictures as a module of tmstool: they are decoded and re-encoded through Qt
// Gui and libjpeg, which a merge of texts alone never loads.
#include "common/picture/picture_file.h"

#include <stdexcept>

// `jpeg` as ReplacementJpeg makes it; false with the reason in `error` when it cannot.
extern "C" Q_DECL_EXPORT bool MergePicture(const QString& path, const QSize& region, int quality,
                                           QByteArray& jpeg, QString& error) {
    try {
        jpeg = ReplacementJpeg(path, region, quality);
        return true;
    } catch (const std::runtime_error& e) {
        error = QString::fromUtf8(e.what());
    } catch (const std::bad_alloc&) {
        error = path + QStringLiteral(": out of memory");
    }
    return false;
}
