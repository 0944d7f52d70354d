#pragma once
// The core's findings and errors are written in English; a program that has loaded the core's
// catalogue (program::InstallTranslations does) shows them in its user's language.

#include <QCoreApplication>

namespace mms {

struct Texts {
    Q_DECLARE_TR_FUNCTIONS(Texts)
};

}  // namespace mms
