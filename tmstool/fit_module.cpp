// The fit to a size budget as a module of tmstool: it re-encodes pictures through Qt Gui and
// libjpeg, which no other command needs, so tmstool loads them for `fit` only (and GStreamer
// further, when clips are converted).
#include "common/picture/fit.h"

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
