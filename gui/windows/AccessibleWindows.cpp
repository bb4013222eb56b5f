#include "gui/windows/AccessibleWindows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

#include "gui/windows/MainView.h"
#include "gui/windows/ToolWindow.h"

namespace corvane {

namespace {

// The main view as a text that reads its reading.
class MainViewAccessible : public QAccessibleWidget {
public:
    explicit MainViewAccessible(MainView& view) : QAccessibleWidget(&view, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name || kind == QAccessible::Value) {
            return static_cast<const MainView*>(widget())->AccessibleText();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt asks with each class name from the object's own up to QObject.
QAccessibleInterface* WindowInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(ToolWindow::staticMetaObject.className())) {
        if (auto* window = qobject_cast<ToolWindow*>(object)) return new QAccessibleWidget(window, QAccessible::Window);
    } else if (className == QLatin1String(MainView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<MainView*>(object)) return new MainViewAccessible(*view);
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleWindows() {
    // Qt keeps one entry per factory, whatever the number of calls.
    QAccessible::installFactory(WindowInterface);
}

void AnnounceNameAndValue(QWidget& widget, const QString& value) {
    // Without a listener the events would only make interfaces nobody reads.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent nameChanged(&widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleValueChangeEvent valueChanged(&widget, value);
    QAccessible::updateAccessibility(&valueChanged);
}

}  // namespace corvane
