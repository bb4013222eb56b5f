// corvane: the desktop program.

#include <clocale>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/menus/ToolBarIcons.h"
#include "gui/windows/MainWindow.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tarvento"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(corvane::ApplicationIcon());
    std::setlocale(LC_NUMERIC, "C");  // the meter and our files write "." as the decimal point

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A companion for a laser power and energy meter on a serial port."));
    parser.addHelpOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Start the virtual meter and connect to it."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to <file> and quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption screenshotAfter(QStringLiteral("screenshot-after"),
                                             QStringLiteral("Milliseconds to wait before the picture (default 3000)."),
                                             QStringLiteral("ms"), QStringLiteral("3000"));
    parser.addOptions({simulate, screenshot, screenshotAfter});
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("The serial port to connect to at start (ttyUSB0 or a device path)."));
    parser.process(app);

    corvane::MessageBoxes messages;
    corvane::QtSessionObserver observer(messages);
    std::unique_ptr<corvane::sim::VirtualMeter> meter;
    QString port = parser.positionalArguments().join(QLatin1Char(' '));
    if (parser.isSet(simulate)) {
        corvane::sim::MeterConfig config;
        config.noise = 0.002;
        meter = std::make_unique<corvane::sim::VirtualMeter>(config);
        if (!meter->Start()) {
            std::cerr << "Cannot start the virtual meter: " << meter->ErrorText() << std::endl;
            return 1;
        }
        port = QString::fromStdString(meter->DevicePath());
    }
    corvane::MeterSession session(observer);

    int status = 0;
    {
        corvane::MainWindow frame({session, observer, messages});
        frame.SetCommandLinePort(port);
        frame.show();
        if (!port.isEmpty()) QTimer::singleShot(0, &frame, &corvane::MainWindow::Connect);
        if (parser.isSet(screenshot)) {
            QTimer::singleShot(parser.value(screenshotAfter).toInt(), &frame, [&] {
                frame.grab().save(parser.value(screenshot));
                frame.close();
            });
        }
        status = QApplication::exec();
    }
    return status;
}
