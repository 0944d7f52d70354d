#pragma once
// Parts of the editor built as modules of their own, loaded when first needed so that the editor
// starts without the libraries behind them.

#include <QFunctionPointer>
#include <QString>

// The function `symbol` of the module `name` (a file "modules/<name>.so" beside the program, built
// or installed); nullptr with the reason in `error` when no such module loads. A loaded module stays
// loaded.
QFunctionPointer ResolveModule(const char* name, const char* symbol, QString& error);
