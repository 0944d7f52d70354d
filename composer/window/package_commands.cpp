// TEMPORARY until the package writer lands
#include "UnitFrmMain.h"
#include <stdexcept>
bool TFrmMain::SavePackage(const QString&, bool) { throw std::logic_error("not yet"); }
void TFrmMain::BtnSaveClick() {}
