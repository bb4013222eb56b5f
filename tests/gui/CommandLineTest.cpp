// The desktop program run as a user runs it, on the offscreen platform: what
// its command line asks of several meters together.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace corvane {
namespace {

struct Run {
    int exitCode = -1;
    QString errors;
};

// Runs the program to its end with a default layout of its own (none).
Run RunProgram(const QTemporaryDir& folder, const QStringList& arguments) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("CORVANE_LAYOUT_FILE"), folder.filePath(QStringLiteral("no-layout.dat")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CORVANE_PROGRAM_PATH), arguments);
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardError())};
}

QStringList LinesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // Two virtual meters (serial numbers 204711 and 204712), the second's
    // reading in % of the first's: one combined file with both meters'
    // columns and the ratio made of them, and each meter's own data file.
    void RecordsTwoMetersTogetherAndEachAlone() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString combined = folder.filePath(QStringLiteral("all.csv"));
        const QString record = folder.filePath(QStringLiteral("run.dat"));
        const Run run = RunProgram(
            folder, {QStringLiteral("--simulate"), QStringLiteral("2"), QStringLiteral("--derive"),
                     QStringLiteral("percent"), QStringLiteral("--combined"), combined, QStringLiteral("--record"),
                     record, QStringLiteral("--quit-after"), QStringLiteral("4000")});
        QCOMPARE(run.exitCode, 0);

        const QStringList rows = LinesOf(combined);
        QVERIFY2(rows.size() > 3, qPrintable(run.errors));
        QCOMPARE(rows.first(), QStringLiteral("elapsed_s,local_time,204711 (W),204712 (W),204712/204711 %"));
        int withBoth = 0;
        for (const QString& row : rows.mid(1)) {
            const QStringList cells = row.split(QLatin1Char(','));
            QCOMPARE(cells.size(), 5);
            if (cells[2].isEmpty() || cells[3].isEmpty()) continue;
            ++withBoth;
            const double percent = 100.0 * cells[3].toDouble() / cells[2].toDouble();
            QVERIFY2(qAbs(cells[4].toDouble() - percent) < 1e-4 * percent, qPrintable(row));
        }
        QVERIFY(withBoth > 0);

        for (const QString& own : {record, folder.filePath(QStringLiteral("run-204712.dat"))}) {
            QVERIFY2(QFileInfo(own).size() > 0, qPrintable(own));
        }
    }

    // A derived reading the meters cannot give, and a combined file that
    // holds something already: refused with a message before the window.
    void RefusesWhatTheMetersCannotDo() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString used = folder.filePath(QStringLiteral("used.csv"));
        QFile file(used);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("elapsed_s,local_time\n");
        file.close();
        const QStringList two = {QStringLiteral("--simulate"), QStringLiteral("2")};
        const QList<QStringList> refused = {
            two + QStringList{QStringLiteral("--derive"), QStringLiteral("quotient")},
            two + QStringList{QStringLiteral("--derive"), QStringLiteral("db:3/1")},
            {QStringLiteral("--simulate"), QStringLiteral("--derive"), QStringLiteral("ratio")},
            two + QStringList{QStringLiteral("--combined"), used},
        };
        for (const QStringList& arguments : refused) {
            const Run run =
                RunProgram(folder, arguments + QStringList{QStringLiteral("--quit-after"), QStringLiteral("4000")});
            QVERIFY2(run.exitCode == 1, qPrintable(arguments.join(QLatin1Char(' '))));
            QVERIFY2(!run.errors.trimmed().isEmpty(), qPrintable(arguments.join(QLatin1Char(' '))));
        }
        QCOMPARE(LinesOf(used), QStringList{QStringLiteral("elapsed_s,local_time")});
    }
};

}  // namespace corvane

QTEST_GUILESS_MAIN(corvane::CommandLineTest)
#include "CommandLineTest.moc"
