#pragma once
// The file-type filters of the "Add Excel Files" dialog: one for each group of formats the
// engines open (see spreadsheet/engine_set.cpp), all of them together, and every file.

#include <QString>
#include <QStringList>

namespace brindlemark::app {

// In the dialog's order: "Excel Files (*.xl*)" first, the one selected when the dialog opens;
// "All Files (*)" last.
QStringList workbookFileFilters();

// The same, joined by ";;" as QFileDialog takes them.
QString workbookFileFilter();

} // namespace brindlemark::app
