// Every statement on a school's database runs through db::Connection: only there
// does a failure ask the engine whether the transaction still stands, so that a
// transaction the engine ended is never carried on by a statement, a savepoint
// or a commit of its own. Reads every source file under src/ outside the layer
// for the roads around it: a query or database of its own, the engine's handle,
// transaction statements typed as text.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const QRegularExpression &umweg()
{
    static const QRegularExpression re(QStringLiteral(
        R"((QSqlQuery\s+\w+\s*\(|QSqlQuery\s*\(|QSqlDatabase::(database|addDatabase|cloneDatabase)\s*\()"
        R"(|[.>]database\s*\(\s*\)|sqliteHandle\s*\(|sqlite3_(exec|prepare\w*|step)\s*\()"
        R"(|"\s*(BEGIN|COMMIT|END|ROLLBACK|SAVEPOINT|RELEASE)\b))"));
    return re;
}

// The roads around the layer in one file's text, as "line: text".
QStringList umwege(const QString &text)
{
    QStringList found;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("//")))
            continue;
        if (umweg().match(line).hasMatch())
            found << QStringLiteral("%1: %2").arg(i + 1).arg(line);
    }
    return found;
}

// Files that step past the layer for a reason their own text shows: what must
// stand in the file, and what may not.
struct Ausnahme {
    const char *datei;
    const char *grund;
    QStringList muss;
    QStringList darfNicht;
};

const QList<Ausnahme> &ausnahmen()
{
    static const QList<Ausnahme> list{
        {"exchange/ZLDaNiSImport.cpp", "the other program's MySQL database, read only, not a school's database",
         {QStringLiteral("addDatabase(QStringLiteral(\"QMYSQL\")")},
         {QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("db::Transaction")}},
        {"exchange/ZLNotenbuchdatei.cpp",
         "a new grade-book file's script brings its own transaction; a failure rolls it back and throws",
         {QStringLiteral("datei.execScript(script);"), QStringLiteral("datei.exec(QStringLiteral(\"ROLLBACK\"));\n")},
         {QStringLiteral("\"BEGIN"), QStringLiteral("\"COMMIT")}},
    };
    return list;
}

}  // namespace

class TestDbWege : public QObject {
    Q_OBJECT
private slots:
    void jedeAnweisungLaeuftDurchDieVerbindung()
    {
        const QString srcDir = qEnvironmentVariable("KV_SOURCE_DIR") + QStringLiteral("/src");
        QVERIFY2(QFile::exists(srcDir + QStringLiteral("/platform/db/Connection.cpp")), qPrintable(srcDir));
        QStringList offen;
        QStringList ausnahmenGesehen;
        int files = 0;
        QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(srcDir).relativeFilePath(it.next());
            if (rel.startsWith(QLatin1String("platform/db/")))
                continue;
            ++files;
            QFile f(srcDir + QLatin1Char('/') + rel);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            const QStringList found = umwege(text);
            if (found.isEmpty())
                continue;
            const auto a = std::find_if(ausnahmen().cbegin(), ausnahmen().cend(),
                                        [&](const Ausnahme &x) { return rel == QLatin1String(x.datei); });
            if (a == ausnahmen().cend()) {
                for (const QString &line : found)
                    offen << QStringLiteral("src/%1:%2").arg(rel, line);
                continue;
            }
            ausnahmenGesehen << rel;
            for (const QString &m : a->muss)
                QVERIFY2(text.contains(m), qPrintable(rel + QStringLiteral(" (") + QLatin1String(a->grund) +
                                                      QStringLiteral(") no longer holds: ") + m));
            for (const QString &m : a->darfNicht)
                QVERIFY2(!text.contains(m), qPrintable(rel + QStringLiteral(" (") + QLatin1String(a->grund) +
                                                       QStringLiteral(") now holds: ") + m));
        }
        QVERIFY(files > 100);
        QVERIFY2(offen.isEmpty(), qPrintable(offen.join(QLatin1Char('\n'))));
        // An exemption nothing needs any more goes.
        for (const Ausnahme &a : ausnahmen())
            QVERIFY2(ausnahmenGesehen.contains(QLatin1String(a.datei)), a.datei);
    }

    // The rule itself, on made-up lines: a guard that cannot fail guards nothing.
    void regelFindetUmwege_data()
    {
        QTest::addColumn<QString>("zeile");
        QTest::addColumn<bool>("umweg");
        QTest::newRow("own query") << QStringLiteral("QSqlQuery q(c.database());") << true;
        QTest::newRow("temporary query") << QStringLiteral("QSqlQuery(db).exec(x);") << true;
        QTest::newRow("handle") << QStringLiteral("sqlite3_exec(static_cast<sqlite3 *>(c.sqliteHandle()), s)") << true;
        QTest::newRow("commit as text") << QStringLiteral("c.exec(QStringLiteral(\"COMMIT\"));") << true;
        QTest::newRow("savepoint as text") << QStringLiteral("c.exec(QStringLiteral(\"SAVEPOINT x\"));") << true;
        QTest::newRow("the layer's guards") << QStringLiteral("db::Transaction t(c); db::Savepoint sp(c);") << false;
        QTest::newRow("a record") << QStringLiteral("const QSqlRecord r = q.record();") << false;
        QTest::newRow("a comment") << QStringLiteral("// QSqlQuery q(db) would bypass") << false;
    }
    void regelFindetUmwege()
    {
        QFETCH(QString, zeile);
        QFETCH(bool, umweg);
        QCOMPARE(!umwege(zeile).isEmpty(), umweg);
    }
};

QTEST_GUILESS_MAIN(TestDbWege)
#include "tst_dbwege.moc"
