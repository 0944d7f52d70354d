#pragma once
// Parts of the programs built as modules of their own, loaded when first needed, so that a program
// starts without the libraries behind them (tmstool list loads neither Qt Gui nor GMime).

#include <QFunctionPointer>
#include <QString>

namespace program {

// The function `symbol` of the module `name` (a file "modules/<name>.so" beside the program, built
// or installed); nullptr with the reason, naming the file, in `error` when no such module loads. A
// loaded module stays loaded.
QFunctionPointer ResolveModule(const char* name, const char* symbol, QString& error);

}  // namespace program
