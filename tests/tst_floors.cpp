// Keeps the program's floors: platform never includes program code, core never a
// subsystem or the shell, a subsystem only earlier subsystems, and the shell
// anything below it. Reads the include lines of every source file under src/.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rank of a top folder of src/; platform folders share the lowest rank.
int floorOf(const QString &folder)
{
    static const QStringList order{QStringLiteral("platform"),    QStringLiteral("core"),
                                   QStringLiteral("records"),     QStringLiteral("reportcards"),
                                   QStringLiteral("grades"),      QStringLiteral("lists"),
                                   QStringLiteral("exchange"),    QStringLiteral("app")};
    return int(order.indexOf(folder));
}

// The offending include lines of one file, as "file:line: include".
QStringList violations(const QString &srcDir, const QString &relPath)
{
    const QString own = relPath.section(QLatin1Char('/'), 0, 0);
    const int ownFloor = floorOf(own);
    if (ownFloor < 0)
        return {}; // main.cpp and resources sit above every floor
    QFile file(srcDir + QLatin1Char('/') + relPath);
    if (!file.open(QIODevice::ReadOnly))
        return {relPath + QStringLiteral(": cannot be read")};
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)\")"));
    QStringList found;
    int lineNo = 0;
    while (!file.atEnd()) {
        ++lineNo;
        const QString line = QString::fromUtf8(file.readLine());
        const auto m = include.match(line);
        if (!m.hasMatch())
            continue;
        const QString target = m.captured(1);
        if (!target.contains(QLatin1Char('/')))
            continue; // beside the file
        const int targetFloor = floorOf(target.section(QLatin1Char('/'), 0, 0));
        if (targetFloor < 0)
            continue; // not program code (a generated file, for example)
        const bool bad = own == QLatin1String("platform") ? targetFloor > 0 : targetFloor > ownFloor;
        if (bad)
            found << QStringLiteral("src/%1:%2: #include \"%3\" runs against the floors")
                         .arg(relPath)
                         .arg(lineNo)
                         .arg(target);
    }
    return found;
}

} // namespace

class TestFloors : public QObject {
    Q_OBJECT
private slots:
    void includesKeepTheFloors()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/core")), qPrintable(srcDir));
        QStringList all;
        int files = 0;
        QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(srcDir).relativeFilePath(it.next());
            all += violations(srcDir, rel);
            ++files;
        }
        QVERIFY(files > 100);
        QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    }

    // The rule itself, on made-up lines: a guard that cannot fail guards nothing.
    void ruleCatchesAnUpwardInclude()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("records")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("platform/db")));
        auto write = [&](const QString &rel, const QByteArray &text) {
            QFile f(dir.path() + QLatin1Char('/') + rel);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("records/A.cpp"), "#include \"core/X.h\"\n#include \"app/fmain.h\"\n");
        write(QStringLiteral("platform/db/B.cpp"), "#include \"platform/wp/Y.h\"\n#include \"core/Z.h\"\n");
        QCOMPARE(violations(dir.path(), QStringLiteral("records/A.cpp")),
                 QStringList{QStringLiteral("src/records/A.cpp:2: #include \"app/fmain.h\" runs against the floors")});
        QCOMPARE(violations(dir.path(), QStringLiteral("platform/db/B.cpp")),
                 QStringList{QStringLiteral("src/platform/db/B.cpp:2: #include \"core/Z.h\" runs against the floors")});
    }
};

QTEST_GUILESS_MAIN(TestFloors)
#include "tst_floors.moc"
