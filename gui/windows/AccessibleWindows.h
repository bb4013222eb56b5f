#pragma once

class QString;
class QWidget;

namespace corvane {

// What Qt's accessibility tells a screen reader of the program's own
// widgets. A tool window is a window named by its title (Qt takes a plain
// top-level QWidget for a client area, "filler" over AT-SPI); the main view
// is a text whose name and value are its reading (MainView::AccessibleText).
// Installs the interface factory once; ToolWindow and MainView call it in
// their constructors, before Qt can ask for their interfaces. UI thread only.
void InstallAccessibleWindows();

// Tells a screen reader, if one listens, that the widget's accessible name
// and value are now value.
void AnnounceNameAndValue(QWidget& widget, const QString& value);

}  // namespace corvane
